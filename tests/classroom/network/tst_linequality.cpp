/*
 * Checks the pure line-quality helpers with table-driven rows. The helpers pull the loss and
 * average delay out of ping output, grade a loss/delay pair and name lines by index. They also
 * decide when a new measurement of the line in use is reported, build the JSON report texts, and
 * read the address list from a server answer. Each data function feeds rows to the slot of the
 * same stem, which calls one static LineQuality function and compares its result, so no instance
 * is built.
 */
#include "network/linequality.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The classroom's line rules: reading a ping text, rating, line names, when
// the line in use is reported, and the report texts.
class TestLineQuality : public QObject
{
    Q_OBJECT

private slots:
    // lost and delay are expected as strings. The first two rows show that lost is the third
    // number after an '=' sign and delay is the last one: 10 sent, 7 back and 3 lost, then
    // 20/31/24, gives lost 3 and delay 24.
    void parsesPingText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lost");
        QTest::addColumn<QString>("delay");
        QTest::newRow("no loss") << "=10=10=0(0%)()=5=6=5" << "0" << "5";
        QTest::newRow("30 % loss") << "=10=7=3(30%)()=20=31=24" << "3" << "24";
        QTest::newRow("windows output, any language")
            << QString::fromUtf8("来自 127.0.0.1 的回复: 字节=32 时间<1ms TTL=128\n127.0.0.1 的 Ping 统计信息:\n"
                                 "    数据包: 已发送 = 10，已接收 = 10，丢失 = 0 (0% 丢失)，\n往返行程的估计时间(以毫秒为单位):\n"
                                 "    最短 = 5ms，最长 = 6ms，平均 = 5ms\n")
            << "0" << "5";
        // A ping error, an empty string and '=' signs before non-numbers all fall back to lost 1
        // and delay 1. Since any loss grades as poor, that fallback is rated poorly.
        QTest::newRow("unparsable") << "ping: nohost: Name or service not known" << "1" << "1";
        QTest::newRow("empty") << "" << "1" << "1";
        // Nothing came back: the loss is the count, the delay the wait limit.
        QTest::newRow("all lost") << "=10=0=10(100%)" << "10" << "1000";
        QTest::newRow("not numbers") << "=a=(=)=x(" << "1" << "1";
    }
    void parsesPingText()
    {
        QFETCH(QString, text);
        QFETCH(QString, lost);
        QFETCH(QString, delay);
        const LineQuality::Measurement m = LineQuality::parsePingText(text);
        QCOMPARE(m.lost, lost);
        QCOMPARE(m.delay, delay);
    }

    // These are the grade boundaries for a loss-free line: a delay up to 30 is 优 (level 1), 31
    // through 100 is 良 (2), and above 100 is 差 (3). The level comes back as text, not as a number.
    void rates_data()
    {
        QTest::addColumn<int>("lost");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("level");
        QTest::newRow("30") << 0 << 30 << "优" << "1";
        QTest::newRow("31") << 0 << 31 << "良" << "2";
        QTest::newRow("100") << 0 << 100 << "良" << "2";
        QTest::newRow("101") << 0 << 101 << "差" << "3";
        // Any loss gives 差 whatever the delay, so the 1/1 fallback of an unreadable ping rates
        // poorly.
        QTest::newRow("loss with a short delay") << 1 << 5 << "差" << "3";
        QTest::newRow("unparsable reads as loss") << 1 << 1 << "差" << "3";
    }
    void rates()
    {
        QFETCH(int, lost);
        QFETCH(int, delay);
        QFETCH(QString, text);
        QFETCH(QString, level);
        const LineQuality::Rating r = LineQuality::rate(lost, delay);
        QCOMPARE(r.text, text);
        QCOMPARE(r.level, level);
    }

    // The named list has 28 entries and ends at index 27. Indices past it fall back to digits with
    // the index plus one, so 28 gives 线路29: and 40 gives 线路41:.
    void namesLines()
    {
        QCOMPARE(LineQuality::lineNames().size(), 28);
        QCOMPARE(LineQuality::lineName(0), QStringLiteral("线路一:"));
        QCOMPARE(LineQuality::lineName(20), QStringLiteral("线路二十二:"));
        QCOMPARE(LineQuality::lineName(27), QStringLiteral("线路三十:"));
        QCOMPARE(LineQuality::lineName(28), QStringLiteral("线路29:"));
        QCOMPARE(LineQuality::lineName(40), QStringLiteral("线路41:"));
    }

    // Measurements of the line in use in a row: which are reported.
    void currentLineSendRule_data()
    {
        QTest::addColumn<QList<int>>("lost");
        QTest::addColumn<QList<int>>("delay");
        QTest::addColumn<QList<bool>>("sent");
        // On a loss-free line, a delay is reported when it is 20 or more away from the last
        // reported one. Here 40 is sent, 55 (15 away) is not, and 60 (20 away from 40) is. In the
        // last row, 59 and 21 are each 19 away and stay silent. In the second row each lossy
        // measurement is sent, and so is the first loss-free one after them (41), while 45 is only
        // 4 away from 41.
        QTest::newRow("40, 55, 60") << QList<int>{0, 0, 0} << QList<int>{40, 55, 60} << QList<bool>{true, false, true};
        QTest::newRow("a loss always, then recovery")
            << QList<int>{0, 1, 1, 0, 0} << QList<int>{40, 40, 40, 41, 45} << QList<bool>{true, true, true, true, false};
        QTest::newRow("small moves never") << QList<int>{0, 0, 0, 0} << QList<int>{40, 59, 21, 40}
                                           << QList<bool>{true, false, false, false};
    }
    void currentLineSendRule()
    {
        QFETCH(QList<int>, lost);
        QFETCH(QList<int>, delay);
        QFETCH(QList<bool>, sent);
        // -100 stands for nothing reported yet. It is far from any real delay, so the first
        // measurement of each row is sent.
        int lastDelay = -100;
        int lastLost = -100;
        for (int i = 0; i < lost.size(); ++i) {
            const bool report = LineQuality::shouldReportCurrent(lastDelay, lastLost, lost.at(i), delay.at(i));
            QVERIFY2(report == sent.at(i), qPrintable(QStringLiteral("measurement %1").arg(i)));
            // Only a reported measurement becomes the new reference, so silent ones never shift
            // the baseline. The helper receives the last values as arguments, so this bookkeeping
            // is the caller's.
            if (report) {
                lastDelay = delay.at(i);
                lastLost = lost.at(i);
            }
        }
    }

    void reportTexts()
    {
        LineQuality::ResultMap results;
        results.insert(QStringLiteral("127.0.0.2"), qMakePair(QStringLiteral("0"), QStringLiteral("45")));
        results.insert(QStringLiteral("127.0.0.1"), qMakePair(QStringLiteral("0"), QStringLiteral("3")));
        // The texts are compared exactly, so key order matters: the server report has its keys in
        // alphabetical order, while the current-line report puts domain before command and
        // content. Each server entry also carries the grade from the rating, with 3 giving 优 and
        // 45 giving 良.
        QCOMPARE(LineQuality::serverDelayReport(results),
                 QStringLiteral("{\"command\":\"serverDelay\",\"content\":["
                                "{\"delay\":\"3\",\"lost\":\"0\",\"result\":\"优\",\"serverIp\":\"127.0.0.1\"},"
                                "{\"delay\":\"45\",\"lost\":\"0\",\"result\":\"良\",\"serverIp\":\"127.0.0.2\"}],"
                                "\"domain\":\"system\"}"));
        QCOMPARE(LineQuality::currentDelayReport(QStringLiteral("127.0.0.1"), QStringLiteral("2"), QStringLiteral("60")),
                 QStringLiteral("{\"domain\":\"system\",\"command\":\"currentDelay\",\"content\":{\"delay\":\"60\",\"lost\":\"2\",\"serverIp\":\"127.0.0.1\"}}"));
        const QJsonArray list = QJsonDocument::fromJson(LineQuality::uploadTestList(results).toUtf8()).array();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).toObject(), (QJsonObject{{"testIp", "127.0.0.2"}, {"pingTime", "45"},
                                                      {"packetLoss", "0"}, {"pingResult", "良"}}));
    }

    // A body is usable when it is a JSON object with a data array, even an empty one. An element
    // adds an address only if it is an object with a non-empty ip; other fields such as port are
    // ignored.
    void parsesAddressList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("entries") << QByteArray(R"({"result":"success","data":[{"ip":"127.0.0.1","port":"5122"},{"ip":"127.0.0.2"}]})")
                                 << true << QStringList{"127.0.0.1", "127.0.0.2"};
        // A repeated address would keep the sweep from ever completing.
        QTest::newRow("duplicates once") << QByteArray(R"({"data":[{"ip":"127.0.0.1"},{"ip":"127.0.0.1"}]})")
                                         << true << QStringList{"127.0.0.1"};
        QTest::newRow("entries without address") << QByteArray(R"({"data":[{"port":1},5,{"ip":""}]})") << true << QStringList();
        QTest::newRow("empty data") << QByteArray(R"({"data":[]})") << true << QStringList();
        // Without a data array, or when the body is not an object or not JSON, the call returns
        // false and leaves the list empty.
        QTest::newRow("no data") << QByteArray(R"({"result":"fail"})") << false << QStringList();
        QTest::newRow("not an object") << QByteArray("[1,2]") << false << QStringList();
        QTest::newRow("not json") << QByteArray("<html>") << false << QStringList();
    }
    void parsesAddressList()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QStringList, addresses);
        QStringList parsed;
        QCOMPARE(LineQuality::parseAddressList(body, &parsed), ok);
        QCOMPARE(parsed, addresses);
    }
};

// No application object is created, because every call here is a plain function that needs no
// event loop.
QTEST_APPLESS_MAIN(TestLineQuality)
#include "tst_linequality.moc"
