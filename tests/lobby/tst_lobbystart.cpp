/*
 * Four checks on the lobby's start-up code. One slot compares version strings with the numeric
 * code versionCodeFor builds from them. Another checks the log name lobbyLogIdentifyingName
 * derives from a stutemp.ini in a given folder. The last two run the built lobby binary after
 * copying it into a temporary folder; start sets HOME and XDG_DATA_HOME inside that folder and
 * merges the console channels, so readAll sees every message.
 */
#include "lobbyglobals.h"
#include "lobbylog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestLobbyStart : public QObject
{
    Q_OBJECT

private slots:
    void versionCode_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("code");
        QTest::newRow("shipped version") << "4.01.13.131" << "40113";
        QTest::newRow("single digits padded") << "4.1.3.0" << "40103";
        QTest::newRow("two-digit major") << "12.10.99" << "121099";
    }
    void versionCode()
    {
        QFETCH(QString, version);
        QFETCH(QString, code);
        QCOMPARE(versionCodeFor(version), code);
    }

    void logNameFromLiveLessonFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("prefix"); // empty: time-stamp fallback
        // The part before ### is JSON whose data.lessonId names the log, giving
        // 299914_13800000000; a missing id, text that is not JSON or an empty file falls back to
        // the time stamp.
        QTest::newRow("lesson id") << QByteArray("{\n \"data\": {\"lessonId\": 299914}\n}###{\"id\":\"1\"}") << "299914";
        QTest::newRow("no data") << QByteArray("{}###{}") << QString();
        QTest::newRow("not json") << QByteArray("garbage") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
    }
    void logNameFromLiveLessonFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, prefix);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("stutemp.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const QString name = lobbyLogIdentifyingName(dir.path(), QStringLiteral("13800000000"));
        QVERIFY(name.endsWith(QStringLiteral("_13800000000")));
        if (prefix.isEmpty())
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}_\\d\\d_\\d\\d_\\d{6}_13800000000$")).match(name).hasMatch(), qPrintable(name));
        else
            QCOMPARE(name, prefix + QStringLiteral("_13800000000"));
    }

    void missingEnvironmentFileEndsWithCodeOne()
    {
        // The fresh temporary folder holds no Dazod.dll, so the lobby must stop with code 1 and
        // print that message.
        QTemporaryDir root;
        const QString program = copyProgram(root);
        QProcess lobby;
        start(lobby, program, root);
        QVERIFY(lobby.waitForFinished(20000));
        QCOMPARE(lobby.exitCode(), 1);
        QVERIFY(lobby.readAll().contains("Dazod.dll, 不存在, 程序将退出."));
    }

    void secondCopyEndsQuietly()
    {
        QTemporaryDir root;
        const QString program = copyProgram(root);
        QSettings ini(root.filePath(QStringLiteral("Dazod.dll")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
        ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("127.0.0.1:1"));
        // The location look-up at start-up stays on loopback too.
        ini.setValue(QStringLiteral("Outside/ipLocation"), QStringLiteral("http://127.0.0.1:1"));
        ini.setValue(QStringLiteral("Outside/httpDns"), QStringLiteral("http://127.0.0.1:1"));
        ini.sync();

        QProcess first;
        start(first, program, root);
        // The daily log appearing shows the first copy is past start-up before the second begins,
        // so the second meets a running copy.
        const QString log = root.filePath(QStringLiteral("lobby_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 20000);

        QProcess second;
        start(second, program, root);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().contains("lobby has already been running"));
        // The second copy exits with 0 and leaves the first running; the first is then killed
        // here, as nothing else ends it.
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }

private:
    static QString copyProgram(const QTemporaryDir &root)
    {
        const QString program = root.filePath(QStringLiteral("lobby"));
        QFile::copy(qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/lobby"), program);
        return program;
    }

    static void start(QProcess &process, const QString &program, const QTemporaryDir &root)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, QStringList());
        process.waitForStarted();
    }
};

QTEST_GUILESS_MAIN(TestLobbyStart)
#include "tst_lobbystart.moc"
