/*
 * Runs the real classroom program, installed by ClassroomProgram into a temporary location, and
 * checks how its process behaves. initTestCase installs the program and points its environment
 * file at an address where requests fail immediately. earlyExits builds each broken launch setup
 * and expects a clean exit with a known message and no log. runsOnceAndRecoversFromAKill counts
 * the begin lines in the log to see when a copy has started. It checks that a second copy refuses
 * to run, and that a new copy starts after the first is killed.
 */
#include "classroomprogram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QtTest>

// Starts the real classroom program from a copy in a temporary folder with a
// temporary HOME, so its launch directory, environment file and log are ours.
class TestClassroomProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every later test depends on the installed copy. On failure, the message shows the source
        // path.
        QVERIFY2(m_program.install(), qPrintable(ClassroomProgram::source()));
        // Nothing listens on port 1: every request fails at once.
        QSettings ini(m_program.environmentFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
        ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("127.0.0.1:1"));
    }

    void earlyExits_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // Each message is matched as a substring of the process output, exactly as the program
        // prints it.
        QTest::newRow("no directory") << "none" << "does not existed";
        QTest::newRow("no launch file") << "dir" << "courware.ini does not existed";
        QTest::newRow("empty launch file") << "empty" << "backData.length() < 1";
    }
    void earlyExits()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        // The directory is removed first so that each row starts from the state it names.
        QDir(tempDir()).removeRecursively();
        if (setup != QLatin1String("none"))
            QDir().mkpath(tempDir());
        if (setup == QLatin1String("empty"))
            writeLaunchFile(QByteArray());

        QProcess process;
        start(process);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(process.readAll().contains(message.toUtf8()), qPrintable(message));
        // The log file must not exist, so these exits happen before logging begins.
        QVERIFY(!QFile::exists(logPath()));
    }

    void runsOnceAndRecoversFromAKill()
    {
        QDir().mkpath(tempDir());
        writeLaunchFile(launchText());

        QProcess first;
        start(first);
        // One begin line means the first copy has started.
        QTRY_COMPARE_WITH_TIMEOUT(beginLines(), 1, 20000);

        QProcess second;
        start(second);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        // The second copy exits normally with this message while the first keeps running.
        QVERIFY(second.readAll().contains("classroom has already been running"));
        QCOMPARE(first.state(), QProcess::Running);

        first.kill(); // no clean-up at all
        QVERIFY(first.waitForFinished(10000));

        QProcess third;
        start(third);
        // A second begin line shows the killed copy left nothing behind that stops a new start.
        QTRY_COMPARE_WITH_TIMEOUT(beginLines(), 2, 20000);
        ClassroomProgram::stop(third);
    }

private:
    QString tempDir() const { return m_program.tempDir(); }
    QString logPath() const { return m_program.logPath(); }

    // Returns 0 while the log does not exist yet.
    int beginLines() const
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readAll().count("============================================= Begin to run classroom.");
    }

    void start(QProcess &process) { QVERIFY(m_program.start(process)); }

    void writeLaunchFile(const QByteArray &content)
    {
        QFile file(tempDir() + QStringLiteral("/courware.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // A minimal launch text with a single student and ports "1", so connection attempts fail at
    // once.
    static QByteArray launchText()
    {
        return R"({"data":{"lessonId":299914,"socketFlag":1,"startTime":"2026-12-12 10:00:00",)"
               R"("endTime":"2026-12-12 10:45:00","title_short":"299914 Demo 10:00-10:45",)"
               R"("teacher":{"teacherId":1001,"realName":"T"},"student":[{"id":2002,"realName":"S","type":"A"}]}})"
               "###"
               R"({"address":"127.0.0.1","port":"1","udpPort":"1","id":"2002","userName":"u","token":"t"})";
    }

    ClassroomProgram m_program;
};

QTEST_GUILESS_MAIN(TestClassroomProcess)
#include "tst_classroomprocess.moc"
