#pragma once

// End-to-end journeys of the lobby: the real `sandbox` program (web service
// and classroom server on loopback), and the real `lobby` copied into a
// temporary program directory beside the environment file the sandbox writes,
// with a temporary home (so Documents/Qiro is ours). The test drives the lobby
// through its window driver, like a student with mouse and keys.
//
// Programs the lobby starts are either real copies from QIRO_BIN_DIR
// ("classroom") or stand-in scripts that record their arguments, one per
// line, in "<program>.args" beside themselves ("player", "tutorlive").
//
// With QIRO_JOURNEY_SHOTS naming a directory, shot() saves pictures of the
// window there, and the programs keep the platform of the environment (run
// under Xvfb to see them); otherwise they run offscreen.

#include "standinprogram.h"
#include "uidriverclient.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

class LobbyJourney
{
public:
    struct Options
    {
        QStringList sandboxArguments;               // e.g. {"--refuse", "/log/logUpload"}
        QStringList realPrograms;                   // copied from QIRO_BIN_DIR, e.g. "classroom"
        QStringList standIns;                       // scripts recording their arguments, e.g. "player"
        QMap<QString, QString> lobbyEnvironment;    // extra variables for the lobby
    };

    // The demo account of the sandbox.
    static QString mobileNo() { return QStringLiteral("13800000000"); }
    static QString password() { return QStringLiteral("123456"); }

    ~LobbyJourney() { stop(); }

    bool start(const Options &options = Options())
    {
        if (!m_root.isValid())
            return fail(QStringLiteral("no temporary directory"));
        QDir().mkpath(binDir());
        QDir().mkpath(home());
        const QString from = qEnvironmentVariable("QIRO_BIN_DIR");
        // The courseware launch file names the installation's classroom server
        // with the fixed ports 5122/5120: a loopback address of this journey's
        // own carries them, so that journeys and demos running at the same
        // time do not meet.
        m_classroomServer = QStringLiteral("127.0.%1.%2").arg(100 + QRandomGenerator::global()->bounded(100))
                                .arg(2 + QRandomGenerator::global()->bounded(250));
        for (const QString &program : QStringList{QStringLiteral("lobby")} + options.realPrograms) {
            if (!QFile::copy(from + QLatin1Char('/') + program, binDir() + QLatin1Char('/') + program))
                return fail(QStringLiteral("cannot copy %1 from %2").arg(program, from));
        }
        for (const QString &program : options.standIns)
            if (!StandInProgram::write(binDir() + QLatin1Char('/') + program))
                return fail(QStringLiteral("cannot write the stand-in %1").arg(program));

        m_sandbox.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_sandbox, &QProcess::readyRead, [this] { m_sandboxOutput += m_sandbox.readAll(); });
        QProcessEnvironment sandboxEnv = QProcessEnvironment::systemEnvironment();
        sandboxEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_sandbox.setProcessEnvironment(sandboxEnv);
        m_sandbox.start(from + QStringLiteral("/sandbox"),
                        QStringList{QStringLiteral("--no-teacher-media"), QStringLiteral("--write-environment"),
                                    binDir() + QStringLiteral("/Dazod.dll"), QStringLiteral("--extra-address"),
                                    m_classroomServer + QStringLiteral(":5122:5120")}
                            + options.sandboxArguments);
        if (!m_sandbox.waitForStarted(10000))
            return fail(QStringLiteral("the sandbox did not start"));
        if (!QTest::qWaitFor([this] { return m_sandboxOutput.contains("SANDBOX READY"); }, 20000))
            return fail(QStringLiteral("the sandbox is not ready: ") + QString::fromUtf8(m_sandboxOutput));
        const int at = m_sandboxOutput.indexOf("SANDBOX READY http=") + 19;
        m_httpPort = m_sandboxOutput.mid(at, m_sandboxOutput.indexOf(' ', at) - at).toInt();
        {
            QSettings ini(binDir() + QStringLiteral("/Dazod.dll"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Outside/classroomServer"), m_classroomServer);
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        if (shotDirectory().isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("QIRO_LOOPBACK_ONLY"), QStringLiteral("1"));
        for (auto it = options.lobbyEnvironment.cbegin(); it != options.lobbyEnvironment.cend(); ++it)
            env.insert(it.key(), it.value());
        m_ui.addTo(env);
        m_lobby.setProcessEnvironment(env);
        m_lobby.setWorkingDirectory(binDir());
        m_lobby.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_lobby, &QProcess::readyRead, [this] { m_lobbyOutput += m_lobby.readAll(); });
        m_lobby.start(binDir() + QStringLiteral("/lobby"), QStringList());
        if (!m_lobby.waitForStarted(10000))
            return fail(QStringLiteral("the lobby did not start"));
        if (!m_ui.connectWithin(30000))
            return fail(QStringLiteral("no window driver in the lobby: ") + QString::fromUtf8(m_lobbyOutput));
        if (!m_ui.waitVisible(QStringLiteral("loginView"), 30000))
            return fail(QStringLiteral("no login screen"));
        return true;
    }

    // Types the demo account into the login screen and signs in; true once the main screen shows.
    bool signIn()
    {
        return m_ui.clickWhenVisible(QStringLiteral("userField")) && m_ui.ok(QStringLiteral("type ") + mobileNo())
               && m_ui.ok(QStringLiteral("click passwordField")) && m_ui.ok(QStringLiteral("type ") + password())
               && m_ui.ok(QStringLiteral("click loginButton")) && m_ui.waitVisible(QStringLiteral("mainScreen"), 30000);
    }

    // Waits until the item's property reads value.
    bool waitProperty(const QString &item, const QString &property, const QString &value, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return m_ui.value(QStringLiteral("prop %1 %2").arg(item, property)) == value; }, ms);
    }

    // The sandbox's log lines of one API route ("HTTP POST /v2.4/log/logUpload?… -> 200 sign ok …").
    QStringList sandboxRequests(const QString &route)
    {
        m_sandboxOutput += m_sandbox.readAll();
        QStringList lines;
        for (const QByteArray &line : m_sandboxOutput.split('\n')) {
            const QString text = QString::fromUtf8(line);
            const QString path = text.section(QLatin1Char(' '), 2, 2).section(QLatin1Char('?'), 0, 0);
            if (text.startsWith(QLatin1String("HTTP ")) && path.endsWith(route))
                lines << text;
        }
        return lines;
    }

    // Sends a request to the sandbox (a test's control route); true on a success answer.
    bool callSandbox(const QString &pathAndQuery)
    {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(pathAndQuery))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const bool ok = reply->isFinished() && reply->readAll().contains("\"result\":\"success\"");
        reply->deleteLater();
        return ok;
    }

    // Process ids of the copies of a program of our program directory that are still running.
    QList<qint64> running(const QString &program) const
    {
        QList<qint64> pids;
        const QString path = QFileInfo(binDir() + QLatin1Char('/') + program).canonicalFilePath();
        const auto entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            if (!isPid || QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() != path)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
            const int close = text.lastIndexOf(')');
            if (close > 0 && text.mid(close + 2, 1) != "Z")
                pids << pid;
        }
        return pids;
    }

    // The arguments a stand-in was started with (empty until it ran).
    QStringList standInArguments(const QString &program) const
    {
        return StandInProgram::arguments(binDir() + QLatin1Char('/') + program);
    }

    // Saves a picture of the lobby's window when QIRO_JOURNEY_SHOTS names a directory.
    void shot(const QString &name)
    {
        if (!shotDirectory().isEmpty())
            m_ui.ok(QStringLiteral("grab %1/%2.png").arg(shotDirectory(), name));
    }

    // Ends the lobby, every program it started from our directory, and the sandbox.
    void stop()
    {
        endProcess(m_lobby);
        for (const QString &program : {QStringLiteral("classroom"), QStringLiteral("player")})
            for (qint64 pid : running(program))
                ::kill(pid_t(pid), SIGKILL);
        endProcess(m_sandbox);
    }

    // For a failure message: the ends of the lobby's daily log and of the sandbox's request log.
    QByteArray describe()
    {
        QByteArray log;
        const auto logs = QDir(binDir()).entryInfoList({QStringLiteral("lobby_*.log")}, QDir::Files);
        for (const QFileInfo &info : logs) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                log += file.readAll();
        }
        m_sandboxOutput += m_sandbox.readAll();
        return "lobby log:\n" + log.right(2500) + "\nsandbox:\n" + m_sandboxOutput.right(2500);
    }

    UiDriverClient &ui() { return m_ui; }
    QString binDir() const { return m_root.filePath(QStringLiteral("bin")); }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString documents() const { return home() + QStringLiteral("/Documents"); }
    QString error() const { return m_error; }
    QByteArray lobbyOutput() { return m_lobbyOutput += m_lobby.readAll(); }

private:
    static QString shotDirectory() { return qEnvironmentVariable("QIRO_JOURNEY_SHOTS"); }

    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    static void endProcess(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QTemporaryDir m_root;
    QProcess m_sandbox;
    QProcess m_lobby;
    QByteArray m_sandboxOutput;
    QByteArray m_lobbyOutput;
    int m_httpPort = 0;
    QString m_classroomServer;
    UiDriverClient m_ui;
    QString m_error;
};
