#pragma once

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// A copy of the real classroom program in a temporary folder, started with a
// temporary HOME, so its launch folder, environment file ("Dazod.dll" beside
// the program) and log are the test's own. For tests that run one classroom
// against an in-process sandbox or none; journeys against the sandbox program
// use ClassroomJourney.
class ClassroomProgram
{
public:
    // The program the build made.
    static QString source() { return qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/classroom"); }

    // Copies the program into the temporary folder; call once, from initTestCase().
    bool install()
    {
        return m_root.isValid() && QFile::exists(source()) && QDir().mkpath(binDir())
            && QFile::copy(source(), program());
    }

    QString binDir() const { return m_root.filePath(QStringLiteral("bin")); }
    QString program() const { return binDir() + QStringLiteral("/classroom"); }
    QString environmentFile() const { return binDir() + QStringLiteral("/Dazod.dll"); }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    // Where the lobby leaves the launch file.
    QString tempDir() const { return home() + QStringLiteral("/Documents/Qiro/temp"); }
    QString filePath(const QString &name) const { return m_root.filePath(name); }
    QString logPath() const
    {
        return binDir() + QStringLiteral("/classroom_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }
    QByteArray log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The test's environment with the temporary HOME, offscreen.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        return env;
    }

    // Starts the copy with the environment (environment() by default).
    bool start(QProcess &process, const QProcessEnvironment &env = {},
               QProcess::ProcessChannelMode channels = QProcess::MergedChannels) const
    {
        process.setProcessEnvironment(env.isEmpty() ? environment() : env);
        process.setProcessChannelMode(channels);
        process.start(program(), QStringList());
        return process.waitForStarted();
    }

    // Ends a started copy: politely first, then for good.
    static void stop(QProcess &process, int ms = 5000)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished();
        }
    }

private:
    QTemporaryDir m_root;
};
