#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Starts the real classroom program from a copy in a temporary folder with a
// temporary HOME, so its launch directory, environment file and log are ours.
class TestClassroomProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QString source = qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/classroom");
        QVERIFY2(QFile::exists(source), qPrintable(source));
        QDir().mkpath(binDir());
        QVERIFY(QFile::copy(source, program()));
        // Nothing listens on port 1: every request fails at once.
        QSettings ini(binDir() + QStringLiteral("/Dazod.dll"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
        ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("127.0.0.1:1"));
    }

    void earlyExits_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no directory") << "none" << "does not existed";
        QTest::newRow("no launch file") << "dir" << "courware.ini does not existed";
        QTest::newRow("empty launch file") << "empty" << "backData.length() < 1";
    }
    void earlyExits()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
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
        QVERIFY(!QFile::exists(logPath()));
    }

    void runsOnceAndRecoversFromAKill()
    {
        QDir().mkpath(tempDir());
        writeLaunchFile(launchText());

        QProcess first;
        start(first);
        QTRY_COMPARE_WITH_TIMEOUT(beginLines(), 1, 20000);

        QProcess second;
        start(second);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().contains("classroom has already been running"));
        QCOMPARE(first.state(), QProcess::Running);

        first.kill(); // no clean-up at all
        QVERIFY(first.waitForFinished(10000));

        QProcess third;
        start(third);
        QTRY_COMPARE_WITH_TIMEOUT(beginLines(), 2, 20000);
        third.terminate();
        if (!third.waitForFinished(5000)) {
            third.kill();
            third.waitForFinished();
        }
    }

private:
    QString binDir() const { return m_root.filePath(QStringLiteral("bin")); }
    QString program() const { return binDir() + QStringLiteral("/classroom"); }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString tempDir() const { return home() + QStringLiteral("/Documents/Qiro/temp"); }
    QString logPath() const
    {
        return binDir() + QStringLiteral("/classroom_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }

    int beginLines() const
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readAll().count("============================================= Begin to run classroom.");
    }

    void start(QProcess &process)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(), QStringList());
        QVERIFY(process.waitForStarted());
    }

    void writeLaunchFile(const QByteArray &content)
    {
        QFile file(tempDir() + QStringLiteral("/courware.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    static QByteArray launchText()
    {
        return R"({"data":{"lessonId":299914,"socketFlag":1,"startTime":"2026-12-12 10:00:00",)"
               R"("endTime":"2026-12-12 10:45:00","title_short":"299914 Demo 10:00-10:45",)"
               R"("teacher":{"teacherId":1001,"realName":"T"},"student":[{"id":2002,"realName":"S","type":"A"}]}})"
               "###"
               R"({"address":"127.0.0.1","port":"1","udpPort":"1","id":"2002","userName":"u","token":"t"})";
    }

    QTemporaryDir m_root;
};

QTEST_GUILESS_MAIN(TestClassroomProcess)
#include "tst_classroomprocess.moc"
