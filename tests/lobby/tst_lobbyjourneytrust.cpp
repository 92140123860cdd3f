/*
 * Both slots share one fixture that initTestCase sets up once. Each slot launches its own lobby
 * with startLobby, drives it through UiDriverClient commands and stops it with endLobby. The
 * secret check runs only after the process has ended, reading its merged console output plus the
 * *.log files in the fixture's binary folder. The stall test swaps in a HostileWeb behaviour on
 * the fixture's service and re-adds the standard endpoints when it finishes.
 */
#include "hostileweb.h"
#include "lobbyfixture.h"
#include "webendpoints.h"
#include "uidriverclient.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>

// Whole journeys of the real lobby against the sandbox, driven through its
// window. Signing in and seeing today's lessons leaves no log (its daily log,
// its console) holding the demo account's token or password, in clear or as
// the digest the service knows. With the update download stalled by a hostile
// service, the window keeps answering clicks.
class TestLobbyJourneyTrust : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }

    void journeyLogsHoldNoSecret()
    {
        UiDriverClient driver;
        QProcess lobby;
        startLobby(lobby, driver);
        QVERIFY(driver.connectWithin(20000));

        const DemoData *data = m_fixture.sandbox().data();
        QVERIFY(driver.clickWhenVisible(QStringLiteral("userField"), 20000));
        QVERIFY(driver.ok(QStringLiteral("type ") + data->account().mobileNo));
        QVERIFY(driver.clickWhenVisible(QStringLiteral("passwordField")));
        QVERIFY(driver.ok(QStringLiteral("type 123456")));
        QVERIFY(driver.clickWhenVisible(QStringLiteral("loginButton")));
        QVERIFY(driver.waitVisible(QStringLiteral("homePageView"), 20000));
        // The schedule and contact requests arriving show the home page ran its after-login loads,
        // so their logging is part of what gets searched.
        QVERIFY(m_fixture.web()->waitForRequests(QStringLiteral("/lesson/getStuLessonSchedule"), 1, 20000));
        QVERIFY(m_fixture.web()->waitForRequests(QStringLiteral("/contract/getLinkMan"), 1, 20000));
        QTest::qWait(500);
        endLobby(lobby);

        QByteArray logs = lobby.readAll();
        // Only *.log files directly in the binary folder are read; subfolders are not searched.
        QDirIterator files(m_fixture.binDir(), {QStringLiteral("*.log")}, QDir::Files);
        int logFiles = 0;
        while (files.hasNext()) {
            logs += LobbyFixture::readFile(files.next());
            ++logFiles;
        }
        // Without these two checks an empty or wrong capture would pass the secret test trivially;
        // the login trace proves the sign-in was logged.
        QVERIFY(logFiles >= 1);
        QVERIFY(logs.contains("ZQAccountManager::login"));
        // Four forms are searched: the token, the typed password, and its digest both as DemoData
        // gives it and upper-cased, each failure naming the string found.
        const QList<QByteArray> secrets{data->account().token.toUtf8(), QByteArrayLiteral("123456"),
                                        data->passwordMd5().toUtf8(), data->passwordMd5().toUpper().toUtf8()};
        for (const QByteArray &secret : secrets)
            QVERIFY2(!logs.contains(secret), secret.constData());
    }

    // A stalled update download never holds the window: clicks are answered
    // at once while it waits (figures in the test's output).
    void clicksAnsweredDuringAStalledUpdate()
    {
        QVERIFY(HostileWeb::install(*m_fixture.web(), QStringLiteral("stall")));
        UiDriverClient driver;
        QProcess lobby;
        startLobby(lobby, driver);
        QVERIFY(driver.connectWithin(20000));
        QVERIFY(driver.clickWhenVisible(QStringLiteral("updateNowButton"), 20000));
        // Waiting for the download request means the stall is holding when the clicks start; the
        // button text then shows the update state.
        QVERIFY(m_fixture.web()->waitForRequests(QStringLiteral("/download/update.exe"), 1, 20000));
        QTest::qWait(300);
        QCOMPARE(driver.value(QStringLiteral("prop updateNowButton text")), QStringLiteral("正在更新"));
        qint64 slowest = 0;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer clock;
            clock.start();
            // Each click at window point 5,5 is timed from send to answer; only the slowest is
            // kept and printed, and no bound is asserted.
            QVERIFY(driver.ok(QStringLiteral("clickat 5 5")));
            slowest = qMax(slowest, clock.elapsed());
        }
        qInfo("10 clicks during the stalled download; the slowest was answered after %lld ms", slowest);
        QCOMPARE(lobby.state(), QProcess::Running);
        endLobby(lobby);
        // Re-adds each standard endpoint row over the hostile one so the fixture's service answers
        // normally again.
        for (const auto &row : standardEndpoints())
            m_fixture.web()->addEndpoint(row);
    }

private:
    void startLobby(QProcess &lobby, const UiDriverClient &driver)
    {
        const QString program = m_fixture.binDir() + QStringLiteral("/lobby");
        // QFile::copy does not overwrite an existing file, so the old copy is removed first.
        QFile::remove(program);
        QVERIFY(QFile::copy(qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/lobby"), program));
        QSettings ini(m_fixture.environmentFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Outside/ipLocation"), QStringLiteral("http://127.0.0.1:1"));
        ini.setValue(QStringLiteral("Outside/httpDns"), QStringLiteral("http://127.0.0.1:1"));
        ini.sync();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_fixture.home());
        // Offscreen platform and software Quick rendering let the window run without a display or
        // GPU.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        driver.addTo(env);
        lobby.setProcessEnvironment(env);
        lobby.setProcessChannelMode(QProcess::MergedChannels);
        lobby.start(program, QStringList());
        QVERIFY(lobby.waitForStarted());
    }
    static void endLobby(QProcess &lobby)
    {
        lobby.terminate();
        if (!lobby.waitForFinished(10000)) {
            lobby.kill();
            lobby.waitForFinished();
        }
    }

    LobbyFixture m_fixture;
};

QTEST_MAIN(TestLobbyJourneyTrust)
#include "tst_lobbyjourneytrust.moc"
