#pragma once

#include "uidriverclient.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// End-to-end journeys of the classroom: the real `sandbox` program (web
// service, classroom server, media relay and the demo teacher) and real
// `classroom` processes, each with a temporary HOME, driven through their
// windows. Nothing of the programs is replaced.
//
//   ClassroomJourney j;
//   QVERIFY(j.startSandbox());
//   auto *student = j.startClassroom();   // the launch file the sandbox wrote
//   QVERIFY(student && student->ui.waitVisible("classroomWindow"));
//   j.control("start-class");             // the teacher starts the lesson
//
// The sandbox takes orders on its standard input (sandbox/sandboxcontrol.h).
class ClassroomJourney
{
public:
    struct Classroom
    {
        QProcess process;
        UiDriverClient ui;
        QString home;
        QString output() { return m_output += QString::fromUtf8(process.readAll()); }
        QString m_output;
    };

    ClassroomJourney()
    {
        QDir().mkpath(binDir());
        // A link, so the program's own folder (environment file, log) is ours.
        QFile::link(qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/classroom"), program());
    }

    ~ClassroomJourney()
    {
        for (const auto &c : m_classrooms)
            stop(c->process);
        stop(m_sandbox);
    }

    QString binDir() const { return m_root.filePath(QStringLiteral("bin")); }
    QString program() const { return binDir() + QStringLiteral("/classroom"); }
    QString homeOf(int index) const { return m_root.filePath(QStringLiteral("home%1").arg(index)); }
    static QString tempDirIn(const QString &home) { return home + QStringLiteral("/Documents/Qiro/temp"); }
    QString logPath() const
    {
        return binDir() + QStringLiteral("/classroom_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }
    QString log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Starts the sandbox; it writes the environment file beside the program
    // and the launch file into the first home. extraArgs: more sandbox options.
    bool startSandbox(const QStringList &extraArgs = {})
    {
        const QString sandbox = qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/sandbox");
        QStringList args{QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--tcp-port"), QStringLiteral("0"),
                         QStringLiteral("--udp-port"), QStringLiteral("0"),
                         QStringLiteral("--write-environment"), binDir() + QStringLiteral("/Dazod.dll"),
                         QStringLiteral("--write-launch"), tempDirIn(homeOf(0)), QStringLiteral("--control")};
        args << extraArgs;
        m_sandbox.setProcessChannelMode(QProcess::SeparateChannels);
        m_sandbox.start(sandbox, args);
        if (!m_sandbox.waitForStarted(5000))
            return false;
        return waitForSandbox(QStringLiteral("SANDBOX READY"), 15000);
    }

    // Everything the sandbox wrote so far (its record of requests and room messages).
    QString sandboxOutput()
    {
        m_sandboxOut += QString::fromUtf8(m_sandbox.readAllStandardOutput());
        return m_sandboxOut;
    }
    bool waitForSandbox(const QString &fragment, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return sandboxOutput().contains(fragment); }, ms);
    }
    // A room message line ("ROOM …") that holds every fragment, after the given output position.
    bool waitForRoom(const QStringList &fragments, int ms = 10000, int from = 0)
    {
        return QTest::qWaitFor([&] {
            const QStringList lines = sandboxOutput().mid(from).split(QLatin1Char('\n'));
            for (const QString &line : lines) {
                if (!line.startsWith(QLatin1String("ROOM ")))
                    continue;
                bool all = true;
                for (const QString &f : fragments)
                    all = all && line.contains(f);
                if (all)
                    return true;
            }
            return false;
        }, ms);
    }

    // One order to the sandbox; its answer (the text after "CONTROL <order> "),
    // or a null string when none comes.
    QString control(const QString &order, int ms = 5000)
    {
        const int from = sandboxOutput().size();
        m_sandbox.write(order.toUtf8() + '\n');
        const QString prefix = QStringLiteral("CONTROL ") + order.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
        QString answer;
        QTest::qWaitFor([&] {
            QStringList lines = sandboxOutput().mid(from).split(QLatin1Char('\n'));
            lines.removeLast(); // not yet complete
            for (const QString &line : qAsConst(lines)) {
                if (line.startsWith(prefix)) {
                    answer = line.mid(prefix.size());
                    return true;
                }
            }
            return false;
        }, ms);
        return answer;
    }
    QJsonArray controlArray(const QString &order) { return QJsonDocument::fromJson(control(order).toUtf8()).array(); }
    QJsonObject controlObject(const QString &order) { return QJsonDocument::fromJson(control(order).toUtf8()).object(); }

    // Media relay members of every room except the demo teacher's uid.
    QStringList relayMembersBesides(const QString &teacherUid)
    {
        QStringList members;
        const QJsonObject rooms = controlObject(QStringLiteral("relay"));
        for (auto it = rooms.begin(); it != rooms.end(); ++it)
            for (const QJsonValue &uid : it.value().toArray())
                if (uid.toString() != teacherUid)
                    members << it.key() + QLatin1Char(':') + uid.toString();
        return members;
    }

    // Starts a classroom with its own HOME (index 0 holds the sandbox's launch
    // file; another index gets a copy of it) and connects its window driver.
    Classroom *startClassroom(int index = 0)
    {
        const QString home = homeOf(index);
        if (index != 0) {
            QDir().mkpath(tempDirIn(home));
            QFile::copy(tempDirIn(homeOf(0)) + QStringLiteral("/courware.ini"), tempDirIn(home) + QStringLiteral("/courware.ini"));
        }
        QDir().mkpath(home + QStringLiteral("/tmp"));
        auto c = std::make_unique<Classroom>();
        c->home = home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        // Each copy's single-instance key lives in its own temporary folder.
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        // Offscreen by default; QIRO_JOURNEY_DISPLAY (an X display such as
        // Xvfb's ":99") shows the windows there instead.
        const QString display = qEnvironmentVariable("QIRO_JOURNEY_DISPLAY");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // The driver's socket by its full path: the program's temporary folder is another.
        env.insert(QStringLiteral("QIRO_UI_DRIVER"), QDir::tempPath() + QLatin1Char('/') + c->ui.name());
        c->process.setProcessEnvironment(env);
        c->process.setProcessChannelMode(QProcess::MergedChannels);
        c->process.start(program(), QStringList());
        if (!c->process.waitForStarted(5000) || !c->ui.connectWithin(20000))
            return nullptr;
        m_classrooms.push_back(std::move(c));
        return m_classrooms.back().get();
    }

    // The student id and the teacher id of the sandbox's launch file.
    QString launchValue(const QString &key) const
    {
        QFile file(tempDirIn(homeOf(0)) + QStringLiteral("/courware.ini"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QStringList parts = QString::fromUtf8(file.readAll()).split(QStringLiteral("###"));
        const QJsonObject lesson = QJsonDocument::fromJson(parts.value(0).toUtf8()).object().value(QLatin1String("data")).toObject();
        if (key == QLatin1String("teacherId"))
            return QString::number(lesson.value(QLatin1String("teacher")).toObject().value(QLatin1String("teacherId")).toVariant().toLongLong());
        if (key == QLatin1String("lessonId"))
            return lesson.value(QLatin1String("lessonId")).toVariant().toString();
        return QJsonDocument::fromJson(parts.value(1).toUtf8()).object().value(key).toString();
    }

    // With QIRO_JOURNEY_SCREENSHOTS naming a folder, saves the classroom's
    // window there as <test function>-<step>.png; otherwise nothing.
    static void screenshot(Classroom *c, const QString &step)
    {
        const QString folder = qEnvironmentVariable("QIRO_JOURNEY_SCREENSHOTS");
        if (folder.isEmpty() || !c)
            return;
        QDir().mkpath(folder);
        const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, QString::fromLatin1(QTest::currentTestFunction()), step);
        c->ui.call(QStringLiteral("grab ") + file + QStringLiteral(" topBar"));
    }

    // Replaces a text of the sandbox's launch file (before a classroom starts); false when it is not there.
    bool rewriteLaunch(const QByteArray &from, const QByteArray &to) const
    {
        QFile file(tempDirIn(homeOf(0)) + QStringLiteral("/courware.ini"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray text = file.readAll();
        file.close();
        if (!text.contains(from))
            return false;
        text.replace(from, to);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }

    // The part of a window picture an item covers ("find" gives its rectangle).
    static QImage itemPicture(Classroom *c, const QString &item, const QString &file)
    {
        const QStringList box = c->ui.value(QStringLiteral("find ") + item).split(QLatin1Char(' '));
        if (box.size() < 4)
            return {};
        const QString grabbed = c->ui.call(QStringLiteral("grab ") + file + QLatin1Char(' ') + item);
        const QImage window(file);
        if (window.isNull())
            qWarning().noquote() << "ClassroomJourney: no picture of" << item << grabbed;
        return window.copy(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()), qRound(box.at(2).toDouble()),
                           qRound(box.at(3).toDouble()));
    }
    // How many distinct colours a picture holds (a live picture has many, an empty tile one or two).
    static int colourCount(const QImage &picture)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                colours.insert(picture.pixel(x, y));
        return colours.size();
    }

    static bool waitForExit(QProcess &process, int ms)
    {
        return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
    }

    QString tempFile(const QString &name) const { return m_root.filePath(name); }

    // Another program called `classroom` that no journey started as a
    // classroom (a copy of sleep in a folder of its own): leaving must not end it.
    // The process object's owner ends it.
    bool startOtherCopy(QProcess &other)
    {
        const QString dir = m_root.filePath(QStringLiteral("other"));
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/classroom");
        if (!QFile::exists(path) && !QFile::copy(QStringLiteral("/bin/sleep"), path))
            return false;
        other.start(path, {QStringLiteral("60")});
        return other.waitForStarted();
    }

    // Asks a process to end, and ends it after 3 s if it does not.
    static void stop(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

private:

    QTemporaryDir m_root;
    QProcess m_sandbox;
    QString m_sandboxOut;
    std::vector<std::unique_ptr<Classroom>> m_classrooms;
};
