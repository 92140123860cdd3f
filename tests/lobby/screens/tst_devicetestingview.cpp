#include "diagnostics/lobbydiagnostics.h"
#include "diagnostics/zqdevicetesting.h"
#include "lobbyfixture.h"
#include "pingfakerunner.h"
#include "screenharness.h"

// The device test's network page: the local network is scanned and the
// router checked (through a fake ping runner: nothing is really pinged), and
// the network is graded from what they found.
class TestDevicetestingView : public QObject
{
    Q_OBJECT

    LobbyFixture m_fixture;
    FakePingRunner m_pings;

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        PingRunner::setShared(&m_pings);
        LobbyDiagnostics::registerQmlTypes();
        ZQDeviceTesting::registerQmlType();
    }
    void cleanupTestCase() { PingRunner::setShared(nullptr); }

    void theCameraPageShowsThePicture()
    {
        // The sandbox's environment gives the engine its test camera.
        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQDevicetesting.qml"), {}));
        QVERIFY(screen.shown(QStringLiteral("cameraPage")));
        QVERIFY(screen.find(QStringLiteral("cameraBox"))->property("count").toInt() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.root()->property("previewFile").toString().isEmpty(), 30000);
        QQuickItem *preview = screen.find(QStringLiteral("cameraPreview"));
        QTRY_COMPARE(preview->property("status").toInt(), 1); // Image.Ready
        QVERIFY(preview->property("sourceSize").toSize().width() > 0);
        // Later pictures are shown too, though the engine writes them to the same file.
        const QUrl first = preview->property("source").toUrl();
        QTRY_VERIFY_WITH_TIMEOUT(preview->property("source").toUrl() != first, 30000);
        QTRY_COMPARE(preview->property("status").toInt(), 1);
        screen.snapshot(QStringLiteral("device-camera"));

        // Leaving the page stops the camera and drops the picture.
        QVERIFY(screen.click(QStringLiteral("deviceTab_2")));
        QTRY_VERIFY(screen.shown(QStringLiteral("micPage")));
        QVERIFY(screen.root()->property("previewFile").toString().isEmpty());
        screen.snapshot(QStringLiteral("device-mic"));
    }

    void theMicrophonePageShowsTheLevel()
    {
        // The test microphone plays a tone: the level bar moves.
        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQDevicetesting.qml"), {}));
        QVERIFY(screen.click(QStringLiteral("deviceTab_2")));
        QTRY_VERIFY(screen.shown(QStringLiteral("micPage")));
        QVERIFY(screen.root()->property("audioRunning").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(screen.find(QStringLiteral("micLevel"))->property("lit").toInt() > 0, 30000);
        screen.snapshot(QStringLiteral("device-mic-level"));

        // Answering moves on to the network; the echo test stops.
        QVERIFY(screen.click(QStringLiteral("micOkButton")));
        QTRY_VERIFY(screen.shown(QStringLiteral("networkPage")));
        QVERIFY(!screen.root()->property("audioRunning").toBool());
        QCOMPARE(screen.root()->property("results").toList().at(2).toInt(), 1);
    }

    void gradesTheNetwork_data()
    {
        // The sandbox's gateway and service host are both 127.0.0.1.
        QTest::addColumn<int>("routerMs");      // -1: the router does not answer
        QTest::addColumn<bool>("crowded");      // every other address answers
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("quick router, quiet network") << 12 << false << 3 << "网络状况良好";
        QTest::newRow("slower router") << 100 << false << 2 << "网络状况一般";
        QTest::newRow("slow router") << 300 << false << 1 << "网络状况较差，建议";
        QTest::newRow("crowded network") << 12 << true << 2 << "网络状况一般";
        QTest::newRow("crowded network, slow router") << 300 << true << 1 << "网络状况较差，建议";
        QTest::newRow("nothing answers") << -1 << false << 0 << "网络连接异常";
    }
    void gradesTheNetwork()
    {
        QFETCH(int, routerMs);
        QFETCH(bool, crowded);
        QFETCH(int, grade);
        QFETCH(QString, verdict);
        m_pings.clearCalls();
        m_pings.setDefaultAnswer(crowded ? FakePingRunner::summary(3, 3, 5) : FakePingRunner::summary(3, 0, 0));
        m_pings.setAnswer(QStringLiteral("127.0.0.1"),
                          routerMs < 0 ? FakePingRunner::summary(8, 0, 0) : FakePingRunner::summary(8, 8, routerMs));

        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQDevicetesting.qml"), {}));
        QVERIFY(screen.click(QStringLiteral("deviceTab_3")));
        QTRY_VERIFY(screen.shown(QStringLiteral("networkPage")));
        QVERIFY(!screen.shown(QStringLiteral("networkGradeText")));
        QVERIFY(screen.click(QStringLiteral("networkStartButton")));

        QTRY_VERIFY_WITH_TIMEOUT(screen.shown(QStringLiteral("networkGradeText")), 60000);
        QCOMPARE(screen.root()->property("networkGrade").toInt(), grade);
        QVERIFY2(screen.text(QStringLiteral("networkGradeText")).startsWith(verdict),
                 qPrintable(screen.text(QStringLiteral("networkGradeText"))));
        screen.snapshot(QStringLiteral("device-network-") + QString::number(grade));
        // The machine itself counts as one.
        QCOMPARE(screen.root()->property("deviceCount").toInt(), crowded ? 255 : 1);

        // The whole local network was scanned, the router itself was not, and
        // nothing outside loopback was asked.
        const QStringList targets = m_pings.targets();
        QVERIFY(targets.contains(QStringLiteral("127.0.0.2")));
        QVERIFY(targets.contains(QStringLiteral("127.0.0.255")));
        for (const QString &target : targets)
            QVERIFY2(target.startsWith(QLatin1String("127.")), qPrintable(target));
        const QList<FakePingRunner::Call> calls = m_pings.calls();
        const int routerChecks = std::count_if(calls.begin(), calls.end(), [](const FakePingRunner::Call &c) {
            return c.target == QLatin1String("127.0.0.1") && c.count == 8;
        });
        QCOMPARE(routerChecks, 1);
    }
};

QTEST_MAIN(TestDevicetestingView)
#include "tst_devicetestingview.moc"
