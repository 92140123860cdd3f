/*
 * Checks two things start-up decides: whether an update is offered, and which environment is used.
 * The update decision is tested first through ZQAccountManager::versionFromAnswer with fixed
 * answers, then through a request to the fixture's web service. The other tests write settings
 * files into temporary directories and build their own ZQHttpClient from them. The switch tests
 * give ZQMassgeRemindManager recorders in place of ending programs and leaving the loop, so
 * updateStage can be checked without stopping this process.
 */
#include "lobbyfixture.h"
#include "services/zqmassgeremindmanager.h"

#include <QSettings>

// Versions, the update check and environments: what start-up decides and
// what the hidden environment switch writes.
class TestLobbyEnvironment : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test; client() and web() depend on this setup succeeding.
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    // Runs before each test, so every test starts from the fixture's fresh state rather than
    // whatever the previous test changed.
    void init() { m_fixture.freshStart(); }

    void updateDecision_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("status");
        // The installed code is 40113, so this answer offers no update. Its isForce of 1 still
        // gives status 0, because status follows isForce only when an update is offered.
        QTest::newRow("same version") << QByteArray(R"({"result":"success","message":"SUCCESS","data":{"versionCode":40113,"isForce":1}})") << false << 0;
        QTest::newRow("newer, offered") << QByteArray(R"({"result":"success","message":"SUCCESS","data":{"versionCode":40200,"isForce":0}})") << true << 0;
        // Lower-case "Success"/"success" and a string versionCode still count: 40200 > 40113 with
        // isForce 1 gives update true, status 1.
        QTest::newRow("newer, forced") << QByteArray(R"({"result":"Success","message":"success","data":{"versionCode":"40200","isForce":1}})") << true << 1;
        QTest::newRow("older") << QByteArray(R"({"result":"success","message":"SUCCESS","data":{"versionCode":40000,"isForce":1}})") << false << 0;
        // A message other than SUCCESS means no update, even when the code is newer.
        QTest::newRow("message not SUCCESS") << QByteArray(R"({"result":"success","message":"busy","data":{"versionCode":40200,"isForce":1}})") << false << 0;
        QTest::newRow("failure") << QByteArray(R"({"result":"fail","message":"SUCCESS"})") << false << 0;
        // An empty answer gives no update, but the version name is still reported (checked for
        // every row).
        QTest::newRow("no answer") << QByteArray() << false << 0;
    }
    void updateDecision()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, update);
        QFETCH(int, status);
        // The second argument comes back as "version" unchanged. The third is the installed code
        // that the service's versionCode is compared with.
        const QJsonObject version = ZQAccountManager::versionFromAnswer(answer, QStringLiteral("4.01.13.131"), QStringLiteral("40113"));
        QCOMPARE(version.value(QLatin1String("version")).toString(), QStringLiteral("4.01.13.131"));
        QCOMPARE(version.value(QLatin1String("update")).toBool(), update);
        QCOMPARE(version.value(QLatin1String("status")).toInt(), status);
    }

    void updateCheckAgainstTheService()
    {
        // Derives the installed code from appVersion, so the request below carries 40113.
        LobbyGlobals::instance().versionCode = versionCodeFor(LobbyGlobals::instance().appVersion);
        QCOMPARE(LobbyGlobals::instance().versionCode, QStringLiteral("40113"));
        ZQAccountManager manager(m_fixture.client());
        QCOMPARE(manager.getLatestVersion().value(QLatin1String("update")).toBool(), false);
        m_fixture.web()->setLatestVersion(QStringLiteral("40200"), 1);
        const QJsonObject version = manager.getLatestVersion();
        // Resets the service before the comparisons, since a failing QCOMPARE returns at once and
        // would otherwise leave the newer version for later tests.
        m_fixture.web()->setLatestVersion(QStringLiteral("40113"));
        QCOMPARE(version.value(QLatin1String("update")).toBool(), true);
        QCOMPARE(version.value(QLatin1String("status")).toInt(), 1);
        QVERIFY(manager.updateData().value(QLatin1String("updateUrl")).toString().endsWith(QLatin1String("/download/update.exe")));
        // The last request is the one from the second check. Its form carries no sign or timestamp
        // fields.
        const auto request = m_fixture.web()->requests(QStringLiteral("/version/getLatestVersion")).last();
        QCOMPARE(request.form.value(QStringLiteral("appName")), QStringLiteral("stu_pc"));
        QCOMPARE(request.form.value(QStringLiteral("versionCode")), QStringLiteral("40113"));
        QCOMPARE(request.form.value(QStringLiteral("versionName")), QStringLiteral("4.01.13.131"));
        QVERIFY(!request.form.contains(QStringLiteral("sign")));
        QVERIFY(!request.form.contains(QStringLiteral("timestamp")));
    }

    void unknownTypeUsesTheProductionBase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dazod.dll"));
        {
            // The inner scope destroys the QSettings, so its values are written to the file before
            // the client opens it; the same holds below.
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("EnvironmentType/type"), 2);
            ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("pre-api.example/v2.4"));
            ini.setValue(QStringLiteral("V2.4/stu_SignUp"), QStringLiteral("www.example/signUp"));
        }
        ZQHttpClient client(path);
        QCOMPARE(client.getRunUrl(1), QLatin1String(Environment::kProductionApiBase));
        QCOMPARE(client.environmentTag(), QString());
        QCOMPARE(client.webPageUrl(QStringLiteral("stu_SignUp")), QStringLiteral("http://www.example/signUp"));
        QCOMPARE(LobbyGlobals::instance().isStageEnvironment, false);
    }

    void currentStage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("stage");
        QTest::newRow("production") << 1 << "api.qiro.com/v2.4" << "";
        QTest::newRow("pre") << 0 << "pre-api.qiro.com/v2.4" << "pre-";
        QTest::newRow("dev") << 0 << "dev-api.qiro.com/v2.4" << "dev-";
    }
    void currentStage()
    {
        QFETCH(int, type);
        QFETCH(QString, base);
        QFETCH(QString, stage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dazod.dll"));
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("EnvironmentType/type"), type);
            // Type 1 reads the formal key; type 0 reads the stage key. The stage reported is the
            // part before "api.": "pre-api.qiro.com/v2.4" gives "pre-", and "api.qiro.com/v2.4"
            // gives "".
            ini.setValue(type == 1 ? QStringLiteral("V2.4/formal") : QStringLiteral("V2.4/stage"), base);
        }
        ZQHttpClient client(path);
        ZQMassgeRemindManager reminders(&client, 3600000);
        QSignalSpy info(&reminders, &ZQMassgeRemindManager::sigStageInfo);
        reminders.getCurrentStage();
        // getCurrentStage emits sigStageInfo once, before it returns, carrying the type and the
        // stage.
        QCOMPARE(info.count(), 1);
        QCOMPARE(info.first().at(0).toInt(), type);
        QCOMPARE(info.first().at(1).toString(), stage);
    }

    void switchWritesAndRestarts_data()
    {
        QTest::addColumn<int>("netType");
        QTest::addColumn<QString>("stageInfo");
        QTest::addColumn<int>("writtenType");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("base");
        QTest::newRow("pre") << 0 << "pre-" << 0 << "V2.4/stage" << "pre-api.qiro.com/v2.4";
        QTest::newRow("production") << 1 << "" << 1 << "V2.4/formal" << "api.qiro.com/v2.4";
        // For netType 5 the file keeps the type 7 and address written below. The programs are
        // still ended and the loop still exits, since those checks apply to every row.
        QTest::newRow("unknown type writes nothing") << 5 << "stage-" << 7 << "V2.4/formal" << "127.0.0.1:1";
    }
    void switchWritesAndRestarts()
    {
        QFETCH(int, netType);
        QFETCH(QString, stageInfo);
        QFETCH(int, writtenType);
        QFETCH(QString, key);
        QFETCH(QString, base);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dazod.dll"));
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("EnvironmentType/type"), 7);
            ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("127.0.0.1:1"));
        }
        QStringList ended;
        QList<int> exits;
        ZQMassgeRemindManager::setProgramEnder([&ended](const QString &name) { ended << name; });
        ZQMassgeRemindManager::setLoopExit([&exits](int code) { exits << code; });
        ZQHttpClient client(path);
        ZQMassgeRemindManager reminders(&client, 3600000);
        reminders.updateStage(netType, stageInfo);
        QSettings ini(path, QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("EnvironmentType/type")).toInt(), writtenType);
        QCOMPARE(ini.value(key).toString(), base);
        if (netType == 0 || netType == 1)
            QCOMPARE(ini.value(QStringLiteral("MiniClass/miniUrl")).toString(),
                     QStringLiteral("https://") + stageInfo + QLatin1String(Environment::kMiniClassApiHost) + QStringLiteral("/v1.0.0"));
        // All four programs are ended in this order, followed by exactly one loop exit, with code
        // 773.
        QCOMPARE(ended, (QStringList{"tutorlive", "classroom", "player", "auditlive"}));
        QCOMPARE(exits, QList<int>{773});
    }

    // A file that cannot be written: the student is told, nothing is ended and
    // the lobby does not restart into the old environment.
    void switchThatCannotWriteRestartsNothing()
    {
        QTemporaryDir dir;
        // A plain file named notADirectory becomes the settings file's parent, so the file can
        // never be created.
        QFile blocker(dir.filePath(QStringLiteral("notADirectory")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = blocker.fileName() + QStringLiteral("/Dazod.dll");
        QStringList ended;
        QList<int> exits;
        ZQMassgeRemindManager::setProgramEnder([&ended](const QString &name) { ended << name; });
        ZQMassgeRemindManager::setLoopExit([&exits](int code) { exits << code; });
        ZQHttpClient client(path);
        ZQMassgeRemindManager reminders(&client, 3600000);
        // Expects the failure notice as a debug message containing 配置失败; ignoreMessage also fails
        // the test if that message never appears.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^UserNotice::critical .*配置失败")));
        reminders.updateStage(0, QStringLiteral("stage-"));
        QVERIFY(ended.isEmpty());
        QVERIFY(exits.isEmpty());
    }

private:
    LobbyFixture m_fixture;
};

QTEST_MAIN(TestLobbyEnvironment)
#include "tst_lobbyenvironment.moc"
