/*
 * Checks the account manager and its adapter against the local sandbox web service that
 * LobbyFixture runs. The areas covered are sign-in messages and the global state a login fills,
 * periodic sign-in checks, the saved login file, the location and device text helpers, the choice
 * of evaluation, account services, log upload and update download. initTestCase prepares the
 * fixture once and init calls freshStart before each test. Tests that need an unreachable service
 * build a second ZQHttpClient from deadEnvironment. Most tests then assert both on what the
 * manager returned or emitted and on the requests the sandbox recorded.
 */
#include "debuglog.h"
#include "lobbyfixture.h"
#include "services/zqaccountmanageradapter.h"

#include <QJsonArray>

class TestZQAccountManager : public QObject
{
    Q_OBJECT

private slots:
    // If the fixture cannot be set up, the whole run fails here before any test starts.
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void init() { m_fixture.freshStart(); }

    // Each row pairs a password and whether the service is reachable with the expected return
    // value of login and the message text carried by the one signal that fires.
    void loginMessages_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("message");
        QTest::newRow("right password") << "123456" << true << true << QStringLiteral("登录成功");
        QTest::newRow("wrong password") << "654321" << true << false << QStringLiteral("账号或密码错误");
        QTest::newRow("no service") << "123456" << false << false << QStringLiteral("登录失败: 网络异常");
    }
    void loginMessages()
    {
        QFETCH(QString, password);
        QFETCH(bool, reachable);
        QFETCH(bool, succeeds);
        QFETCH(QString, message);
        // The dead client is declared before the manager that may point at it, so it outlives the
        // manager whichever client the row picks.
        ZQHttpClient deadClient(deadEnvironment(), 2000);
        ZQAccountManager manager(reachable ? m_fixture.client() : &deadClient);
        QSignalSpy ok(&manager, &ZQAccountManager::loginSucceed);
        QSignalSpy failed(&manager, &ZQAccountManager::loginFailed);
        // login answers synchronously: by the time it returns, its signal has already been
        // emitted, so the spies are read without waiting.
        QCOMPARE(manager.login(QStringLiteral("13800000000"), password), succeeds);
        // Picks the spy that should have fired; the check two lines down makes sure the other one
        // stayed silent.
        QSignalSpy &spy = succeeds ? ok : failed;
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), message);
        QCOMPARE((succeeds ? failed : ok).count(), 0);
        // The typed password is stored on every row, including the wrong password and the network
        // failure.
        QCOMPARE(LobbyGlobals::instance().typedPassword, password);
        if (succeeds) {
            const LobbyGlobals &g = LobbyGlobals::instance();
            const auto account = m_fixture.sandbox().data()->account();
            QCOMPARE(g.token, account.token);
            QCOMPARE(g.userId, account.userId);
            QCOMPARE(g.userName, account.userName);
            QCOMPARE(g.loginName, QStringLiteral("13800000000"));
            // The stored server password is the sandbox's MD5 text, not the typed password.
            QCOMPARE(g.serverPassword, m_fixture.sandbox().data()->passwordMd5());
            // The login sends the MD5 of the password, never the password.
            const auto request = m_fixture.web()->requests(QStringLiteral("/user/login")).last();
            QCOMPARE(request.form.value(QStringLiteral("password")), ZQHttpClient::md5Hex(password));
            // The login form carries neither a token nor an API version, unlike the signed
            // requests made after sign-in.
            QVERIFY(!request.form.contains(QStringLiteral("token")));
            QVERIFY(!request.form.contains(QStringLiteral("apiVersion")));
            // The contact person follows a successful login.
            QCOMPARE(m_fixture.web()->requests(QStringLiteral("/contract/getLinkMan")).size(), 1);
        }
    }

    // The info emitted on a login carries the password stored before that login: empty after
    // resetGlobals, then the first login's typed password on the second emission.
    void firstUserInfoHasAnEmptyPassword()
    {
        ZQAccountManager manager(m_fixture.client());
        QSignalSpy info(&manager, &ZQAccountManager::teacherInfoChanged);
        // Clears the password left by earlier tests, so the first emission really starts from
        // empty.
        LobbyFixture::resetGlobals();
        QVERIFY(manager.login(QStringLiteral("13800000000"), QStringLiteral("123456")));
        QVERIFY(manager.login(QStringLiteral("13800000000"), QStringLiteral("123456")));
        QCOMPARE(info.count(), 2);
        const QJsonObject first = info.at(0).first().toJsonObject();
        QCOMPARE(first.value(QLatin1String("password")).toString(), QString());
        QCOMPARE(first.value(QLatin1String("realName")).toString(), m_fixture.sandbox().data()->account().userName);
        QCOMPARE(first.value(QLatin1String("userId")).toString(), m_fixture.sandbox().data()->account().userId);
        QCOMPARE(info.at(1).first().toJsonObject().value(QLatin1String("password")).toString(), QStringLiteral("123456"));
    }

    // Only a refusal by the service counts as a token failure. A wrong password with the service
    // down emits nothing.
    void signInCheck_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("tokenFails");
        QTest::newRow("still valid") << "123456" << true << 0;
        QTest::newRow("refused") << "000000" << true << 1;
        QTest::newRow("network failure is ignored") << "000000" << false << 0;
    }
    void signInCheck()
    {
        QFETCH(QString, password);
        QFETCH(bool, reachable);
        QFETCH(int, tokenFails);
        ZQHttpClient deadClient(deadEnvironment(), 2000);
        ZQAccountManager manager(reachable ? m_fixture.client() : &deadClient);
        QSignalSpy fails(&manager, &ZQAccountManager::sigTokenFail);
        // The status check is synchronous, so the spy count is final as soon as the call returns.
        manager.getUserLoginStatus(QStringLiteral("13800000000"), password);
        QCOMPARE(fails.count(), tokenFails);
    }

    // After a successful login the adapter keeps repeating the login request as a status check,
    // until a check is refused. It then emits sigTokenFail once and stops checking.
    void adapterChecksTheSignInUntilItFails()
    {
        ZQAccountManager manager(m_fixture.client());
        // The second argument sets how often the checks run. 50 keeps them close enough that the
        // initial login plus two checks reach the service well within the wait.
        ZQAccountManagerAdapter adapter(&manager, 50);
        QSignalSpy succeeded(&adapter, &ZQAccountManagerAdapter::loginSucceed);
        QSignalSpy tokenFail(&adapter, &ZQAccountManagerAdapter::sigTokenFail);
        adapter.login(QStringLiteral("13800000000"), QStringLiteral("123456"));
        QCOMPARE(succeeded.count(), 1);
        QVERIFY(adapter.isCheckingStatus());
        QVERIFY(m_fixture.web()->waitForRequests(QStringLiteral("/user/login"), 3, 20000));
        QCOMPARE(tokenFail.count(), 0);
        // The password changes elsewhere: the next check fails and the checks stop.
        QVERIFY(m_fixture.sandbox().data()->changePassword(m_fixture.sandbox().data()->passwordMd5(),
                                                           ZQHttpClient::md5Hex(QStringLiteral("abcdef"))));
        // QTRY keeps the event loop running, so the adapter's checks go on firing while the test
        // waits for the refusal.
        QTRY_COMPARE_WITH_TIMEOUT(tokenFail.count(), 1, 20000);
        QVERIFY(!adapter.isCheckingStatus());
        // Puts the original password back, so the sandbox is left with the credentials the other
        // tests sign in with.
        QVERIFY(m_fixture.sandbox().data()->changePassword(ZQHttpClient::md5Hex(QStringLiteral("abcdef")),
                                                           ZQHttpClient::md5Hex(QStringLiteral("123456"))));
    }

    // The saved login is seven lines, each ended by CR LF. Each save replaces the whole file, and
    // getUserLoginInfo returns the lines as strings in the same order; a missing file gives an
    // empty array.
    void savedLoginLines()
    {
        ZQAccountManager manager(m_fixture.client());
        QFile::remove(ZQAccountManager::loginInfoPath());
        QCOMPARE(manager.getUserLoginInfo(), QJsonArray());
        manager.saveUserInfo(QStringLiteral("a-very-long-user-name-13800000000"), QStringLiteral("密码123456"), 1, 0, 1, 0, 1);
        manager.saveUserInfo(QStringLiteral("138"), QStringLiteral("pw"), 0, 1, 0, 1, 0);
        // Only the second save remains: name, password, then the five numbers in argument order.
        QCOMPARE(LobbyFixture::readFile(ZQAccountManager::loginInfoPath()), QByteArray("138\r\npw\r\n0\r\n1\r\n0\r\n1\r\n0\r\n"));
        QCOMPARE(manager.getUserLoginInfo(),
                 (QJsonArray{"138", "pw", "0", "1", "0", "1", "0"}));
        // A non-ASCII name and password read back unchanged.
        manager.saveUserInfo(QStringLiteral("李小明"), QStringLiteral("密码"), 1, 1, 1, 1, 1);
        QCOMPARE(manager.getUserLoginInfo().at(0).toString(), QStringLiteral("李小明"));
        QCOMPARE(manager.getUserLoginInfo().at(1).toString(), QStringLiteral("密码"));
    }

    // The saved login holds the typed password: only its owner may read it,
    // and a write replaces it whole, even over a file others could read.
    void savedLoginIsTheOwnersOnly()
    {
        ZQAccountManager manager(m_fixture.client());
        const QString path = ZQAccountManager::loginInfoPath();
        QVERIFY(LobbyFixture::readFile(path).size() >= 0);
        // Pre-creates the file and widens it to group and other read access, so the save must both
        // overwrite it and narrow its permissions.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old\r\n");
        old.close();
        QVERIFY(old.setPermissions(old.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup));
        manager.saveUserInfo(QStringLiteral("13800000000"), QStringLiteral("密码123456"), 1, 0, 1, 0, 1);
        // The user bits are masked out and the owner bits must be exactly read and write. Any
        // group or other bit left over would fail the comparison.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(manager.getUserLoginInfo().at(1).toString(), QStringLiteral("密码123456"));
    }

    // A rectangle is two "lng,lat" corners separated by ';', and the centre is their midpoint to
    // four decimals. For example, 116.0 and 117.0 give 116.5000, in either corner order. Anything
    // other than two numeric corners gives an empty text.
    void locationCentre_data()
    {
        QTest::addColumn<QString>("rectangle");
        QTest::addColumn<QString>("centre");
        QTest::newRow("Beijing") << "116.0,39.0;117.0,40.0" << "116.5000,39.5000";
        QTest::newRow("corners reversed") << "117.0,40.0;116.0,39.0" << "116.5000,39.5000";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one corner") << "116.0,39.0" << "";
        QTest::newRow("not numbers") << "a,b;c,d" << "";
        QTest::newRow("empty list from the service") << "[]" << "";
    }
    void locationCentre()
    {
        QFETCH(QString, rectangle);
        QFETCH(QString, centre);
        QCOMPARE(ZQAccountManager::locationCentre(rectangle), centre);
    }

    // getLocation fills the global location from the /ip answer and the device info with a
    // '|'-joined text, sending the key as a query parameter.
    void locationFromTheService()
    {
        ZQAccountManager manager(m_fixture.client());
        manager.getLocation();
        QCOMPARE(LobbyGlobals::instance().location, QStringLiteral("116.5000,39.5000"));
        const QString deviceInfo = LobbyGlobals::instance().deviceInfo;
        QVERIFY2(deviceInfo.contains(QLatin1Char('|')), qPrintable(deviceInfo));
        const auto request = m_fixture.web()->requests(QStringLiteral("/ip")).last();
        QCOMPARE(request.query.value(QStringLiteral("key")), QStringLiteral("3b8e1f0c6a2d49e7b5c0f1a28d6e4c93"));
        // Without an answer the location stays as it was.
        LobbyFixture::resetGlobals();
        ZQHttpClient deadClient(deadEnvironment(), 2000);
        ZQAccountManager offline(&deadClient);
        offline.getLocation();
        QCOMPARE(LobbyGlobals::instance().location, QStringLiteral("0,0"));
    }

    // The description is manufacturer and SKU joined by '|', with '#', '/', quotes, commas,
    // braces, colons, semicolons and line breaks dropped but spaces kept. For example, "Vendor
    // \"Inc\", {x}" becomes "Vendor Inc x". Two empty inputs still give "|".
    void deviceDescription_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("description");
        QTest::newRow("hash and slash") << "A#B" << "X/Y" << "AB|XY";
        QTest::newRow("JSON breakers") << "Vendor \"Inc\", {x}" << "S:K;U\r\n" << "Vendor Inc x|SKU";
        QTest::newRow("nothing known") << "" << "" << "|";
    }
    void deviceDescription()
    {
        QFETCH(QString, manufacturer);
        QFETCH(QString, sku);
        QFETCH(QString, description);
        QCOMPARE(ZQAccountManager::deviceDescription(manufacturer, sku), description);
    }

    // latestEvaluation picks the entry with the latest createdOn, whatever its status or id. On a
    // tie it keeps the earlier entry in the list, and an empty list gives an empty map.
    void evaluationChoice_data()
    {
        QTest::addColumn<QVariantList>("entries");
        QTest::addColumn<QString>("id");
        const auto entry = [](int id, int status, const char *createdOn) {
            return QVariantMap{{"id", id}, {"status", status}, {"createdOn", createdOn}};
        };
        QTest::newRow("latest wins") << QVariantList{entry(1, 1, "2026-01-01 10:00:00.0"), entry(2, 4, "2026-02-01 10:00:00.0"),
                                                     entry(3, 3, "2026-01-15 10:00:00.0")} << "2";
        QTest::newRow("same time: the first") << QVariantList{entry(5, 1, "2026-01-01 10:00:00.0"), entry(6, 4, "2026-01-01 10:00:00.0")} << "5";
        QTest::newRow("empty") << QVariantList() << "";
    }
    void evaluationChoice()
    {
        QFETCH(QVariantList, entries);
        QFETCH(QString, id);
        const QVariantMap chosen = ZQAccountManager::latestEvaluation(entries);
        // An empty map is turned into an empty id, so the empty row compares like the others.
        QCOMPARE(chosen.isEmpty() ? QString() : chosen.value(QStringLiteral("id")).toString(), id);
    }

    // Runs account calls after a fixture sign-in. It checks the evaluation result, the user id and
    // the leave count, then a leave request that the sandbox stores as "lessonId|reason". Finally,
    // password changes emit only when the old password is right.
    void accountServices()
    {
        QVERIFY(m_fixture.signIn());
        ZQAccountManager *manager = m_fixture.account();
        // The service's latest record (4102, five days old) is the published result.
        QCOMPARE(manager->getValuationResult(), 4);
        QCOMPARE(manager->getUserId(), QStringLiteral("4102"));
        const QJsonObject count = manager->getLeaveLastCount();
        QVERIFY(count.contains(QLatin1String("leaveCount")));
        const DemoData::Lesson future = m_fixture.sandbox().data()->lessons().last();
        QCOMPARE(manager->insertLeave(future.lessonId, QStringLiteral("生病了")), 1);
        QCOMPARE(m_fixture.sandbox().data()->leaveRequests().last(), future.lessonId + QStringLiteral("|生病了"));

        QSignalSpy changed(manager, &ZQAccountManager::updatePasswordChanged);
        manager->updatePassword(QStringLiteral("wrong"), QStringLiteral("abcdef"));
        QCOMPARE(changed.count(), 0);
        manager->updatePassword(QStringLiteral("123456"), QStringLiteral("abcdef"));
        QCOMPARE(changed.count(), 1);
        // Changes the password back so later sign-ins still use 123456.
        manager->updatePassword(QStringLiteral("abcdef"), QStringLiteral("123456"));
        QCOMPARE(changed.count(), 2);
        // Every request made during the test must have been accepted by the sandbox, signatures
        // included.
        for (const auto &r : m_fixture.web()->requests())
            QVERIFY2(r.verdict == QLatin1String("ok"), qPrintable(r.route + QLatin1Char(' ') + r.verdict));
    }

    // Start-up sets the log upload up before anyone signs in; the menu's upload
    // must still carry the token of the student signed in since, and say
    // whether the service took the file.
    void logUploadCarriesTheSignedInToken()
    {
        // The upload settings are captured before sign-in, so the token copied here is whatever
        // the globals held at start-up.
        DebugLog::UploadSettings upload;
        upload.apiHost = m_fixture.client()->getRunUrl(1);
        upload.apiVersion = LobbyGlobals::instance().apiVersion;
        upload.appVersion = LobbyGlobals::instance().appVersion;
        upload.token = LobbyGlobals::instance().token;
        // identifyingName is a callable, so its value is taken when an upload runs rather than
        // when the settings are set.
        upload.identifyingName = [] { return QStringLiteral("0_0"); };
        upload.timeoutMs = 5000;
        DebugLog *log = DebugLog::instance();
        log->setUploadSettings(upload);
        log->init(QStringLiteral("lobby"));
        log->handleMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("a line worth uploading"));

        QVERIFY(m_fixture.signIn());
        ZQAccountManagerAdapter adapter(m_fixture.account(), 60000);
        // Clears the log so only the upload made by the adapter is counted.
        m_fixture.web()->clearRequests();
        QVERIFY(adapter.doUplaodLogFile());
        const auto sent = m_fixture.web()->requests(QStringLiteral("/log/logUpload"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().query.value(QStringLiteral("token")), m_fixture.sandbox().data()->account().token);
        QCOMPARE(sent.first().verdict, QStringLiteral("ok"));

        // A service that refuses the file: the adapter says so.
        m_fixture.web()->setRefused(QStringLiteral("/log/logUpload"), true);
        // With the route refused the adapter reports failure instead of success.
        QVERIFY(!adapter.doUplaodLogFile());
        m_fixture.web()->setRefused(QStringLiteral("/log/logUpload"), false);
    }

    // A directory sitting at the download target makes the adapter emit sigUpdateFailed with a
    // message naming the update, and the directory is left as it was.
    void updateDownloadBlockedByADirectoryFails()
    {
        ZQAccountManager manager(m_fixture.client());
        ZQAccountManagerAdapter adapter(&manager, 60000);
        QSignalSpy failed(&adapter, &ZQAccountManagerAdapter::sigUpdateFailed);
        const QString updatePath = m_fixture.binDir() + QStringLiteral("/update");
        // A directory in the way: the download cannot be written, so nothing is started.
        QDir().mkpath(updatePath);
        adapter.downLoadUpdateExe(m_fixture.client()->baseUrl() + QStringLiteral("/download/update.exe"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("update")));
        QVERIFY(QFileInfo(updatePath).isDir());
        // Removes the directory so it cannot block later downloads.
        QDir(updatePath).removeRecursively();
    }

private:
    // An environment whose API base has nothing listening.
    QString deadEnvironment()
    {
        // The file is written in INI format whatever its extension, and QSettings reads it that
        // way. Both the API base and the location lookup point at port 1 on the loopback address.
        const QString path = m_fixture.binDir() + QStringLiteral("/dead/Dazod.dll");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
        ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("127.0.0.1:1"));
        ini.setValue(QStringLiteral("Outside/ipLocation"), QStringLiteral("http://127.0.0.1:1"));
        // Writes the settings to disk before the path is handed to a client that reads it.
        ini.sync();
        return path;
    }

    LobbyFixture m_fixture;
};

// QTEST_MAIN supplies the application object, whose event loop the timers and signal spies rely
// on.
QTEST_MAIN(TestZQAccountManager)
#include "tst_zqaccountmanager.moc"
