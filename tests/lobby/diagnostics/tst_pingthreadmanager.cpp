/*
 * Exercises the ping-based network checks through a FakePingRunner that answers each target with
 * canned summary text, optionally after a delay, and records every call (target, count, waitMs)
 * and every cancellation. Some tests drive a PingThreadManager worker directly: it is started with
 * startPing, a mode and a count, then waited on. Others build a PingThreadManagerAdapter from the
 * settings helper, which pins the addresses to loopback, turns off the environment file and
 * injects the fake. Results are read only from QSignalSpy records and the fake's call log.
 * gradeDelay is tested on its own as a static function.
 */
#include "diagnostics/pingthreadmanager.h"
#include "diagnostics/pingthreadmanageradapter.h"
#include "pingfakerunner.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

// Builds a summary of count pings sent, none received and zero delay. workerReportsByMode shows
// such an answer reported as "count(100%)".
QString noAnswer(int count)
{
    return FakePingRunner::summary(count, 0, 0);
}

} // namespace

// The lobby's network checks with a fake ping runner: grading, the service
// delay, the scan of the local network in blocks and the router check. Every
// address is a loopback one; nothing is really pinged.
class TestPingThreadManager : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the grade boundaries. Delays up to 60 give status 3, 61 to 150 give 2, and 151
    // to 999 give 1. At 1000 gradeDelay returns false. A loss string, the "-1" no-output marker
    // and an empty string are still reported, with status and value 0.
    void grades_data()
    {
        QTest::addColumn<QString>("delay");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("value");
        QTest::newRow("45") << "45" << true << 3 << 45;
        QTest::newRow("60") << "60" << true << 3 << 60;
        QTest::newRow("61") << "61" << true << 2 << 61;
        QTest::newRow("150") << "150" << true << 2 << 150;
        QTest::newRow("151") << "151" << true << 1 << 151;
        QTest::newRow("999") << "999" << true << 1 << 999;
        QTest::newRow("1000 not reported") << "1000" << false << 0 << 0;
        QTest::newRow("no echo") << "10(100%)" << true << 0 << 0;
        QTest::newRow("no output") << "-1" << true << 0 << 0;
        QTest::newRow("not a number") << "" << true << 0 << 0;
    }
    void grades()
    {
        QFETCH(QString, delay);
        QFETCH(bool, reported);
        QFETCH(int, status);
        QFETCH(int, value);
        // Both outputs start at -5, so a row that expects 0 proves gradeDelay wrote the value
        // rather than leaving it untouched.
        int s = -5;
        int v = -5;
        QCOMPARE(PingThreadManagerAdapter::gradeDelay(delay, &s, &v), reported);
        // When gradeDelay returns false, the outputs are not checked at all.
        if (reported) {
            QCOMPARE(s, status);
            QCOMPARE(v, value);
        }
    }

    // Mode 1 is the service check, reported on sigPingInfo, and mode 3 is the router check,
    // reported on sigPingRouting. Each row gives the first argument expected on each signal, and
    // an empty string means that signal must not fire. A service answer of 5 sent with none back
    // reports "5(100%)", and empty runner output reports "-1".
    void workerReportsByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("routing");
        QTest::newRow("service delay") << 1 << FakePingRunner::summary(5, 5, 45) << "45" << QString();
        QTest::newRow("service, no echo") << 1 << noAnswer(5) << "5(100%)" << QString();
        QTest::newRow("service, no output") << 1 << QString() << "-1" << QString();
        QTest::newRow("router delay") << 3 << FakePingRunner::summary(8, 8, 2) << QString() << "2";
        // The router check listens only for its own signal.
        QTest::newRow("router, no output") << 3 << QString() << QString() << "-1";
    }
    void workerReportsByMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, output);
        QFETCH(QString, info);
        QFETCH(QString, routing);
        FakePingRunner fake;
        fake.setDefaultAnswer(output);
        // The worker has no parent, so it is deleted by hand at the end.
        auto *worker = new PingThreadManager(nullptr, &fake);
        QSignalSpy infoSpy(worker, &PingThreadManager::sigPingInfo);
        QSignalSpy routingSpy(worker, &PingThreadManager::sigPingRouting);
        worker->startPing(QStringLiteral("127.0.0.1"), mode, QStringLiteral("5"));
        QVERIFY(worker->wait(10000));
        // Delivers any signal queued to this thread before the spies are read.
        QCoreApplication::processEvents();
        QCOMPARE(infoSpy.isEmpty() ? QString() : infoSpy.first().first().toString(), info);
        QCOMPARE(routingSpy.isEmpty() ? QString() : routingSpy.first().first().toString(), routing);
        // Whatever the mode, the runner is expected to get a 300 ms wait per ping.
        QCOMPARE(fake.calls().first().waitMs, 300);
        delete worker;
    }

    // Nothing is called on the adapter here; the spy waits for it to run the service check on its
    // own, with the 20 ms delay interval given to settings. A 61 ms answer grades to status 2, as
    // in grades_data, and the service host is pinged 5 times.
    void serviceDelayIsGraded()
    {
        FakePingRunner fake;
        fake.setAnswer(QStringLiteral("127.0.0.1"), FakePingRunner::summary(5, 5, 61));
        PingThreadManagerAdapter adapter(settings(&fake, QString(), 20));
        QSignalSpy status(&adapter, &PingThreadManagerAdapter::sigCurrentNetworkStatus);
        QVERIFY(status.wait(10000));
        QCOMPARE(status.first().at(0).toInt(), 2);
        QCOMPARE(status.first().at(1).toInt(), 61);
        QCOMPARE(fake.calls().first().target, QStringLiteral("127.0.0.1"));
        QCOMPARE(fake.calls().first().count, 5);
    }

    // The router's address moves across the range; .1 is below the scanned .2 to .255 anyway, and
    // .255 is the last address scanned.
    void scanCoversTheNetworkWithoutTheRouter_data()
    {
        QTest::addColumn<int>("gateway");
        QTest::newRow("gateway .1") << 1;
        QTest::newRow("gateway .5") << 5;
        // The router ends a block: the scan must still reach the next one.
        QTest::newRow("gateway .20") << 20;
        QTest::newRow("gateway .255") << 255;
    }
    void scanCoversTheNetworkWithoutTheRouter()
    {
        QFETCH(int, gateway);
        const QString router = QStringLiteral("127.0.0.%1").arg(gateway);
        FakePingRunner fake;
        fake.setDefaultAnswer(noAnswer(3));
        // .7 answers all 3 pings and .100 answers 2 of 3, and both count as devices. Every address
        // without its own answer gets noAnswer(3) and is not counted.
        fake.setAnswer(QStringLiteral("127.0.0.7"), FakePingRunner::summary(3, 3, 1));
        fake.setAnswer(QStringLiteral("127.0.0.100"), FakePingRunner::summary(3, 2, 1));
        fake.setAnswer(QStringLiteral("127.0.0.254"), QString());   // no usable output: not counted
        // A 151 ms router answer grades to status 1, checked below on sigCurrentRoutingValue.
        fake.setAnswer(router, FakePingRunner::summary(8, 8, 151));
        PingThreadManagerAdapter adapter(settings(&fake, router));
        QSignalSpy devices(&adapter, &PingThreadManagerAdapter::sigWifiDeviceCount);
        QSignalSpy routing(&adapter, &PingThreadManagerAdapter::sigCurrentRoutingValue);

        adapter.getRoutingDeviceNumber();
        QVERIFY(devices.wait(30000));
        QCOMPARE(devices.first().first().toInt(), 3);   // this machine and two that answered
        // The routing signal may already have come in while the test waited for the device count,
        // so a failed wait still passes if exactly one emission was recorded.
        QVERIFY(routing.wait(10000) || routing.count() == 1);
        QCOMPARE(routing.first().at(0).toInt(), 1);
        QCOMPARE(routing.first().at(1).toInt(), 151);

        const QList<FakePingRunner::Call> calls = fake.calls();
        QStringList scanned;
        // Every call but the last is a 3-ping scan probe; the last is the 8-ping router check.
        for (int i = 0; i < calls.size() - 1; ++i) {
            QCOMPARE(calls.at(i).count, 3);
            scanned << calls.at(i).target;
        }
        QStringList expected;
        // Expected: .2 through .255 without the gateway. For gateway .20 the list still holds .21
        // onward, so the scan went on past the router's block.
        for (int n = 2; n <= 255; ++n)
            if (n != gateway)
                expected << QStringLiteral("127.0.0.%1").arg(n);
        // The scan runs several pings at once, so the calls come in no fixed order. They are
        // sorted numerically by the last octet, because string order would put .100 before .2.
        const auto byNumber = [](const QString &a, const QString &b) {
            return a.section(QLatin1Char('.'), 3).toInt() < b.section(QLatin1Char('.'), 3).toInt();
        };
        std::sort(scanned.begin(), scanned.end(), byNumber);
        QCOMPARE(scanned, expected);
        QCOMPARE(calls.last().target, router);
        QCOMPARE(calls.last().count, 8);
    }

    // With no gateway found, the signals are compared without waiting: one device (this machine),
    // routing status 0, and no ping made.
    void noGatewayPingsNothing()
    {
        FakePingRunner fake;
        PingThreadManagerAdapter::Settings s = settings(&fake, QString());
        // Replaces the loopback lookup from settings(); fixedGateway is empty as well.
        s.gatewayLookup = [] { return QString(); };
        PingThreadManagerAdapter adapter(s);
        QSignalSpy devices(&adapter, &PingThreadManagerAdapter::sigWifiDeviceCount);
        QSignalSpy routing(&adapter, &PingThreadManagerAdapter::sigCurrentRoutingValue);
        adapter.getRoutingDeviceNumber();
        QCOMPARE(devices.count(), 1);
        QCOMPARE(devices.first().first().toInt(), 1);
        QCOMPARE(routing.count(), 1);
        QCOMPARE(routing.first().at(0).toInt(), 0);
        QCOMPARE(fake.callCount(), 0);
    }

    // The interface name alone decides the status: the wireless adapter's name gives 3 and the
    // wired controller's name gives 4.
    void connectionTypeIsReported_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<int>("status");
        QTest::newRow("wireless adapter") << "Intel(R) Wireless-AC 9560 #2" << 3;
        QTest::newRow("cable") << "Realtek PCIe GbE Family Controller" << 4;
    }
    void connectionTypeIsReported()
    {
        QFETCH(QString, interfaceName);
        QFETCH(int, status);
        FakePingRunner fake;
        PingThreadManagerAdapter::Settings s = settings(&fake, QStringLiteral("127.0.0.1"));
        s.interfaceNameLookup = [interfaceName] { return interfaceName; };
        PingThreadManagerAdapter adapter(s);
        QSignalSpy type(&adapter, &PingThreadManagerAdapter::sigCurrentInternetStatus);
        adapter.getCurrentInternetStatus();
        // The signal is counted without waiting, so the report must come during the call.
        QCOMPARE(type.count(), 1);
        QCOMPARE(type.first().first().toInt(), status);
    }

    // The device test closes while its scan pings slow addresses: the
    // adapter goes at once, every running ping is given up.
    void closingDuringAScanGivesUpThePings()
    {
        FakePingRunner fake;
        // Every ping takes 5000 ms to answer, so the first block is still running when the adapter
        // is destroyed.
        fake.setDefaultAnswer(noAnswer(3), 5000);
        auto adapter = std::make_unique<PingThreadManagerAdapter>(settings(&fake, QStringLiteral("127.0.0.1")));
        adapter->getRoutingDeviceNumber();
        // The first block: .2 to .20.
        QTRY_COMPARE(fake.callCount(), 19);
        // Destroying the adapter must cancel each of the 19 running pings; it must not wait 5 s
        // for each of them.
        adapter.reset();
        QCOMPARE(fake.cancelledCount(), 19);
    }

private:
    // Points the service host and the gateway lookup at loopback, fixes the gateway, turns off the
    // environment file and injects the fake. Both intervals default to 600000 ms, so a timer can
    // fire during a test only when the test lowers delayIntervalMs.
    static PingThreadManagerAdapter::Settings settings(FakePingRunner *fake, const QString &gateway,
                                                       int delayIntervalMs = 600000)
    {
        PingThreadManagerAdapter::Settings s;
        s.serviceHost = QStringLiteral("127.0.0.1");
        s.fixedGateway = gateway;
        s.readEnvironmentFile = false;
        s.gatewayLookup = [] { return QStringLiteral("127.0.0.1"); };
        s.runner = fake;
        s.delayIntervalMs = delayIntervalMs;
        s.statusIntervalMs = 600000;
        return s;
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestPingThreadManager)
#include "tst_pingthreadmanager.moc"
