/*
 * Tests the ping pieces. PingOutput turns iputils and busybox output in several languages into a
 * summary "=sent=received=lost(loss%)()=min=max=avg". Figures are rounded, and the part from "()"
 * on is dropped when no times came back. keptCharacters filters text down to the characters the
 * summary uses. SystemPingRunner runs the real ping with a time limit and refuses targets that
 * look like options. LoopbackGuard is switched by QIRO_LOOPBACK_ONLY, and FakePingRunner answers
 * from a table. Gateways are read from /proc/net/route and route print text.
 */
#include "pingfakerunner.h"
#include "pingoutput.h"
#include "pingplatform.h"
#include "pingrunner.h"

#include <QtTest>

// Ping statistics read from iputils output in any language, written in the
// summary form the line rules read; the loop-back guard; the gateway rules.
class TestPingOutput : public QObject
{
    Q_OBJECT

private slots:
    void normalises_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("summary");

        // min 4.512, avg 5.481 and max 6.020 round to 5, 5 and 6, written in min, max, avg order
        // as "=5=6=5".
        QTest::newRow("english, all answered")
            << QByteArray("PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
                          "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=4.6 ms\n\n"
                          "--- 127.0.0.1 ping statistics ---\n"
                          "10 packets transmitted, 10 received, 0% packet loss, time 1811ms\n"
                          "rtt min/avg/max/mdev = 4.512/5.481/6.020/0.391 ms\n")
            << "=10=10=0(0%)()=5=6=5";
        QTest::newRow("english, 30 % lost")
            << QByteArray("--- 127.0.0.9 ping statistics ---\n"
                          "10 packets transmitted, 7 received, 30% packet loss, time 1822ms\n"
                          "rtt min/avg/max/mdev = 20.1/24.4/31.0/3.2 ms\n")
            << "=10=7=3(30%)()=20=31=24";
        // Lost is sent minus received (3 - 2 = 1), and 33.3333% rounds down to 33%.
        QTest::newRow("errors and a fractional loss")
            << QByteArray("--- 127.0.0.9 ping statistics ---\n"
                          "3 packets transmitted, 2 received, +1 errors, 33.3333% packet loss, time 2003ms\n"
                          "rtt min/avg/max/mdev = 0.040/0.050/0.060/0.010 ms\n")
            << "=3=2=1(33%)()=0=0=0";
        // With no rtt line the summary ends after the loss: "=10=0=10(100%)".
        QTest::newRow("nothing came back")
            << QByteArray("--- 127.0.0.9 ping statistics ---\n"
                          "10 packets transmitted, 0 received, 100% packet loss, time 9213ms\n")
            << "=10=0=10(100%)";
        // Comma decimals are read too: "4,512" rounds to 5 just like "4.512".
        QTest::newRow("german")
            << QByteArray("--- 127.0.0.1 Ping-Statistiken ---\n"
                          "10 Pakete übertragen, 10 empfangen, 0% Paketverlust, Zeit 1811ms\n"
                          "rtt min/avg/max/mdev = 4,512/5,481/6,020/0,391 ms\n")
            << "=10=10=0(0%)()=5=6=5";
        QTest::newRow("chinese")
            << QString::fromUtf8("--- 127.0.0.1 ping 统计 ---\n"
                                 "已发送 10 个包， 已接收 8 个包, 20% packet loss, 时间 1811ms\n"
                                 "rtt min/avg/max/mdev = 1.2/40.6/80.1/3.0 ms\n").toUtf8()
            << "=10=8=2(20%)()=1=80=41";
        QTest::newRow("busybox")
            << QByteArray("--- 127.0.0.1 ping statistics ---\n"
                          "3 packets transmitted, 3 packets received, 0% packet loss\n"
                          "round-trip min/avg/max = 0.061/0.075/0.090 ms\n")
            << "=3=3=0(0%)()=0=0=0";
        // Output without statistics, including a ping killed early, gives an empty string.
        QTest::newRow("unknown host") << QByteArray("ping: nohost.invalid: Name or service not known\n") << QString();
        QTest::newRow("killed before the summary")
            << QByteArray("PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.1 ms\n")
            << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void normalises()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, summary);
        QCOMPARE(PingOutput::normaliseIputils(output), summary);
        // The summary is made only of the characters the rules keep.
        QCOMPARE(PingOutput::keptCharacters(summary), summary);
    }

    void keepsOnlyRuleCharacters()
    {
        // From this line only '=', digits, '(', ')' and '%' remain.
        QCOMPARE(PingOutput::keptCharacters(QStringLiteral("数据包: 已发送 = 10，已接收 = 10，丢失 = 0 (0% 丢失)，")),
                 QStringLiteral("=10=10=0(0%)"));
    }

    // Runs the system ping on loopback with 3 echoes and a 1000 ms wait, expecting none lost.
    void realPingOfLoopback()
    {
        SystemPingRunner runner;
        const QString text = runner.ping(QStringLiteral("127.0.0.1"), 3, 1000);
        QVERIFY2(text.startsWith(QStringLiteral("=3=3=0(0%)()=")), qPrintable(text));
    }

    // A ping that runs past its time limit is ended and gives no statistics.
    void overrunningPingIsKilled()
    {
        SystemPingRunner runner(-58000);   // limit: 60 x 1000 + 1000 - 58000 = 3 s
        QCOMPARE(runner.timeLimitMs(60, 1000), 3000);
        // Sixty echoes one second apart cannot finish in 3 s, so the process is ended before
        // printing its summary and the result is empty.
        QCOMPARE(runner.ping(QStringLiteral("127.0.0.1"), 60, 1000), QString());
    }

    void optionLikeTargetIsRefused()
    {
        SystemPingRunner runner;
        // A target beginning with '-' could be read as a ping option, so it is refused like an
        // empty one.
        QCOMPARE(runner.ping(QStringLiteral("-f"), 1, 100), QString());
        QCOMPARE(runner.ping(QString(), 1, 100), QString());
    }

    void loopbackGuard_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("127.255.0.3") << "127.255.0.3" << true;
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("private range") << "192.168.1.1" << false;
        QTest::newRow("host name") << "api.qiro.com" << false;
        QTest::newRow("128.0.0.1") << "128.0.0.1" << false;
        QTest::newRow("ipv6 loopback") << "::1" << false;
    }
    void loopbackGuard()
    {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        QCOMPARE(LoopbackGuard::isLoopbackHost(host), loopback);
        // With "1" only loopback hosts are allowed and with "0" every host is; the test leaves it
        // at "1" afterward.
        qputenv("QIRO_LOOPBACK_ONLY", "1");
        QCOMPARE(LoopbackGuard::allows(host), loopback);
        qputenv("QIRO_LOOPBACK_ONLY", "0");
        QVERIFY(LoopbackGuard::allows(host));
        qputenv("QIRO_LOOPBACK_ONLY", "1");
    }

    // summary(10, 10, 12) gives all three times as 12; an unlisted target answers empty but still
    // shows up in targets() and calls(), in call order.
    void fakeAnswersFromItsTable()
    {
        FakePingRunner fake;
        fake.setAnswer(QStringLiteral("127.0.0.2"), FakePingRunner::summary(10, 10, 12));
        QCOMPARE(fake.ping(QStringLiteral("127.0.0.2"), 10, 1000), QStringLiteral("=10=10=0(0%)()=12=12=12"));
        QCOMPARE(fake.ping(QStringLiteral("127.0.0.3"), 3, 300), QString());
        QCOMPARE(fake.targets(), (QStringList{"127.0.0.2", "127.0.0.3"}));
        QCOMPARE(fake.calls().last().waitMs, 300);
    }

    // /proc/net/route stores addresses as little-endian hex: in the row whose Destination is
    // 00000000, gateway 0101A8C0 reads as bytes C0 A8 01 01, that is 192.168.1.1.
    void gatewayFromProcNetRoute_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("gateway");
        const QString header = QStringLiteral("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n");
        QTest::newRow("default route")
            << header + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
            << "192.168.1.1";
        QTest::newRow("no default route")
            << header + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n" << QString();
        // Text without a valid header and route rows, or no text at all, gives an empty string.
        QTest::newRow("garbage") << QStringLiteral("x\ny z\n00000000 00000000 zz") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void gatewayFromProcNetRoute()
    {
        QFETCH(QString, table);
        QFETCH(QString, gateway);
        QCOMPARE(PingPlatform::gatewayFromProcNetRoute(table), gateway);
    }

    void gatewayFromRoutePrint()
    {
        const QString text = QStringLiteral("IPv4 路由表\n活动路由:\n网络目标        网络掩码          网关       接口   跃点数\n"
                                            "          0.0.0.0          0.0.0.0      192.168.1.1    192.168.1.100     35\n");
        QCOMPARE(PingPlatform::gatewayFromRoutePrint(text), QStringLiteral("192.168.1.1"));
        QCOMPARE(PingPlatform::gatewayFromRoutePrint(QStringLiteral("nothing")), QString());
    }
};

// SystemPingRunner needs an event-loop application object but no GUI.
QTEST_GUILESS_MAIN(TestPingOutput)
#include "tst_pingoutput.moc"
