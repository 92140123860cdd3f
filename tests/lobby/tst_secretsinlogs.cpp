/*
 * One slot runs the whole check inline. It copies a fresh lobby into the fixture's folder, points
 * the location look-ups at loopback and starts it off-screen with the UI driver's settings. It
 * then signs in through named window items and waits for two after-login requests. Once the
 * process is stopped, it searches the console output and the *.log files in that folder.
 */
#include "lobbyfixture.h"
#include "uidriverclient.h"

#include <QDirIterator>
#include <QProcess>

// A whole journey of the real lobby against the sandbox: start, sign in
// through the window, see today's lessons. Afterwards no log it wrote (its
// daily log, its console) holds the demo account's token or password, in
// clear or as the digest the service knows.
class TestSecretsInLogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }

    void journeyLogsHoldNoSecret()
    {
        const QString program = m_fixture.binDir() + QStringLiteral("/lobby");
        // The previous copy is removed because QFile::copy refuses to overwrite an existing file.
        QFile::remove(program);
        QVERIFY(QFile::copy(qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/lobby"), program));
        QSettings ini(m_fixture.environmentFile(), QSettings::IniFormat);
        // Port 1 on loopback keeps the start-up location and DNS look-ups from leaving the
        // machine.
        ini.setValue(QStringLiteral("Outside/ipLocation"), QStringLiteral("http://127.0.0.1:1"));
        ini.setValue(QStringLiteral("Outside/httpDns"), QStringLiteral("http://127.0.0.1:1"));
        ini.sync();

        UiDriverClient driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_fixture.home());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        driver.addTo(env);
        QProcess lobby;
        lobby.setProcessEnvironment(env);
        lobby.setProcessChannelMode(QProcess::MergedChannels);
        lobby.start(program, QStringList());
        QVERIFY(lobby.waitForStarted());
        QVERIFY(driver.connectWithin(20000));

        const DemoData *data = m_fixture.sandbox().data();
        QVERIFY(driver.clickWhenVisible(QStringLiteral("userField"), 20000));
        QVERIFY(driver.ok(QStringLiteral("type ") + data->account().mobileNo));
        QVERIFY(driver.clickWhenVisible(QStringLiteral("passwordField")));
        QVERIFY(driver.ok(QStringLiteral("type 123456")));
        QVERIFY(driver.clickWhenVisible(QStringLiteral("loginButton")));
        QVERIFY(driver.waitVisible(QStringLiteral("homePageView"), 20000));
        QVERIFY(m_fixture.web()->waitForRequests(QStringLiteral("/lesson/getStuLessonSchedule"), 1, 20000));
        QVERIFY(m_fixture.web()->waitForRequests(QStringLiteral("/contract/getLinkMan"), 1, 20000));
        QTest::qWait(500);
        // Terminate first with ten seconds to end, killing only if it does not; readAll afterwards
        // gets everything the merged channels collected.
        lobby.terminate();
        if (!lobby.waitForFinished(10000)) {
            lobby.kill();
            lobby.waitForFinished();
        }

        QByteArray logs = lobby.readAll();
        QDirIterator files(m_fixture.binDir(), {QStringLiteral("*.log")}, QDir::Files);
        int logFiles = 0;
        while (files.hasNext()) {
            logs += LobbyFixture::readFile(files.next());
            ++logFiles;
        }
        // A found log and the login trace show the capture is real, so the absence checks below
        // cannot pass on empty input.
        QVERIFY(logFiles >= 1);
        QVERIFY(logs.contains("ZQAccountManager::login"));
        // Token, typed password and digest in both cases are searched; a hit fails naming the
        // leaked string.
        const QList<QByteArray> secrets{data->account().token.toUtf8(), QByteArrayLiteral("123456"),
                                        data->passwordMd5().toUtf8(), data->passwordMd5().toUpper().toUtf8()};
        for (const QByteArray &secret : secrets)
            QVERIFY2(!logs.contains(secret), secret.constData());
    }

private:
    LobbyFixture m_fixture;
};

QTEST_MAIN(TestSecretsInLogs)
#include "tst_secretsinlogs.moc"
