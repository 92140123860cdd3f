/*
 * Unit tests for the WireCodec helpers, through round trips between each encoder and its decoder
 * and through hand-damaged inputs that must be rejected. The helpers cover the XOR scramble,
 * base64 client lines, the line splitter, the length-prefixed client and server datagrams, the
 * client and server envelopes, and id appending. Data-driven cases pair a `_data` slot, which
 * builds the rows, with a slot of the same name, which fetches and checks each row. No test shares
 * state with another.
 */
#include "wirecodec.h"

#include <QtTest>

using namespace WireCodec;

class TstWireCodec : public QObject
{
    Q_OBJECT
private slots:
    void scrambleXorsWithEveryKeyCharacter()
    {
        // Applying the eight key characters one after another is one XOR with their combination.
        const QByteArray key = kScrambleKey;
        // Starting from zero, XOR-ing every key byte gives the one byte that scrambling should
        // apply to each input byte.
        char combined = 0;
        for (char k : key)
            combined = static_cast<char>(combined ^ k);
        const QByteArray plain("{\"a\":1}");
        const QByteArray scrambled = scramble(plain);
        for (int i = 0; i < plain.size(); ++i)
            QCOMPARE(scrambled.at(i), static_cast<char>(plain.at(i) ^ combined));
        // Scrambling is its own inverse, so the datagram test below can unscramble a header by
        // scrambling it again.
        QCOMPARE(scramble(scrambled), plain);
    }

    void clientLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // The non-ASCII character checks that UTF-8 text survives the encode and decode round
        // trip.
        QTest::newRow("framed message") << encodeClientLine(QStringLiteral("1#SYSTEM{\"x\":\"李\"}")).chopped(1) << true
                                        << QStringLiteral("1#SYSTEM{\"x\":\"李\"}");
        // A trailing carriage return after the encoded text must still decode to the same message.
        QTest::newRow("carriage return tolerated") << encodeClientLine(QStringLiteral("0#{}")).chopped(1) + '\r' << true
                                                   << QStringLiteral("0#{}");
        // A line from the server encoder lacks the AES prefix that client lines carry, so
        // decodeClientLine must reject it.
        QTest::newRow("server line lacks AES") << encodeServerLine(QStringLiteral("0#{}")).chopped(1) << false << QString();
        // The prefix is present but the rest is not valid base64, so decoding fails.
        QTest::newRow("not base64") << QByteArray("AES%%%%") << false << QString();
    }
    void clientLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        const auto decoded = decodeClientLine(line);
        QCOMPARE(decoded.ok, ok);
        QCOMPARE(decoded.message, message);
        // An error text is set exactly when decoding fails.
        QCOMPARE(decoded.error.isEmpty(), ok);
    }

    void lineSplitterJoinsSplitLines()
    {
        // Two messages in one read come out in order; a split line comes out once, after its line feed.
        LineSplitter splitter;
        // After this read, "gh" stays pending because no line feed follows it.
        QCOMPARE(splitter.append("abc\ndef\ngh"), (QList<QByteArray>{"abc", "def"}));
        // "ghi" still has no line feed, so nothing is returned yet.
        QVERIFY(splitter.append("i").isEmpty());
        QCOMPARE(splitter.append("j\n"), QList<QByteArray>{"ghij"});
        QVERIFY(splitter.pending().isEmpty());
    }

    void clientDatagramLayout()
    {
        const QString message = QStringLiteral("0#SYSTEM{\"command\":\"heartBeat\"}");
        const QByteArray d = encodeClientDatagram(20001, 300104, message);
        // The size is a 14-byte header, then the UTF-8 message, then one line feed.
        QCOMPARE(d.size(), 14 + message.toUtf8().size() + 1);
        // The first two bytes hold the whole datagram's length, low byte first, counting those two
        // bytes as well.
        QCOMPARE(static_cast<quint8>(d.at(0)) | (static_cast<quint8>(d.at(1)) << 8), d.size());
        QCOMPARE(d.right(1), QByteArray("\n"));
        // Bytes 2 to 13 are the scrambled part of the header; its first two bytes carry the user
        // id, low byte first (20001 fits in 16 bits).
        const QByteArray header = scramble(d.mid(2, 12));
        QCOMPARE(static_cast<quint8>(header.at(0)) | (static_cast<quint8>(header.at(1)) << 8), 20001);
        const auto decoded = decodeClientDatagram(d);
        QVERIFY(decoded.ok);
        QCOMPARE(decoded.userId, 20001ULL);
        QCOMPARE(decoded.lessonId, 300104ULL);
        QCOMPARE(decoded.message, message);
    }

    void badClientDatagrams_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        const QByteArray good = encodeClientDatagram(1, 2, QStringLiteral("0#{}"));
        QByteArray wrongLength = good;
        // Raising the low length byte by one makes the length field claim one byte more than the
        // datagram has.
        wrongLength[0] = static_cast<char>(wrongLength.at(0) + 1);
        QByteArray noFeed = good;
        noFeed[noFeed.size() - 1] = 'x';
        // Ten bytes is shorter than the 14-byte header.
        QTest::newRow("short") << good.left(10);
        QTest::newRow("length counts a byte too many") << wrongLength;
        QTest::newRow("no line feed") << noFeed;
    }
    void badClientDatagrams()
    {
        QFETCH(QByteArray, datagram);
        const auto decoded = decodeClientDatagram(datagram);
        QVERIFY(!decoded.ok);
        QVERIFY(!decoded.error.isEmpty());
    }

    void serverDatagrams_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("complete");
        // A server message is the sequence, then the sender and timestamp in braces, then the
        // body, separated by '#'.
        const QString a = QStringLiteral("0#{0:1}#{\"a\":1}");
        const QString b = QStringLiteral("3#{0:1}#{\"b\":\"中\"}");
        QByteArray badTail = encodeServerRecord(b);
        badTail[badTail.size() - 1] = 'x';
        QTest::newRow("two records") << encodeServerDatagram({a, b}) << QStringList{a, b} << true;
        // Decoding keeps the records read before the damaged one and reports the datagram as
        // incomplete.
        QTest::newRow("bad second record keeps the first") << encodeServerRecord(a) + badTail << QStringList{a} << false;
        // Three trailing bytes too few for a record are treated like a damaged record: the first
        // message is kept and complete is false.
        QTest::newRow("three stray bytes") << encodeServerRecord(a) + QByteArray("\x05\x00\n", 3) << QStringList{a} << false;
    }
    void serverDatagrams()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, messages);
        QFETCH(bool, complete);
        const auto decoded = decodeServerDatagram(datagram);
        QCOMPARE(decoded.messages, messages);
        QCOMPARE(decoded.complete, complete);
    }

    void serverEnvelopes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("body");
        QTest::newRow("sync") << QStringLiteral("16#{10002487:1522720677947}#{\"domain\":\"server\"}") << true << "16"
                              << "10002487" << "1522720677947" << "{\"domain\":\"server\"}";
        // The sender may be the literal text null.
        QTest::newRow("relogin notice") << QStringLiteral("0#{null:1540127389}#{\"command\":\"reLogin\"}") << true << "0"
                                        << "null" << "1540127389" << "{\"command\":\"reLogin\"}";
        // Only the first two '#' split the text, so a '#' inside the body stays where it is.
        QTest::newRow("body keeps its own #") << QStringLiteral("2#{5:6}#{\"t\":\"a#b\"}") << true << "2" << "5" << "6"
                                              << "{\"t\":\"a#b\"}";
        QTest::newRow("one #") << QStringLiteral("2#{5:6}") << false << "" << "" << "" << "";
        // The middle part must be a braced sender:timestamp block.
        QTest::newRow("no sender block") << QStringLiteral("2#x#{}") << false << "" << "" << "" << "";
    }
    void serverEnvelopes()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto e = splitServerEnvelope(text);
        QCOMPARE(e.valid, valid);
        if (!valid)
            return;
        QTEST(e.sequence, "sequence");
        QTEST(e.sender, "sender");
        QTEST(e.timestamp, "timestamp");
        QTEST(e.body, "body");
        // Rebuilding from the parts must give back the exact text; the timestamp goes in as a
        // 64-bit number because 1522720677947 does not fit in 32 bits.
        QCOMPARE(buildServerEnvelope(e.sequence, e.sender, e.timestamp.toLongLong(), e.body), text);
    }

    void clientEnvelopes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("body");
        // SYSTEM follows the '#' directly, with no separator before the body.
        QTest::newRow("system") << QStringLiteral("1#SYSTEM{\"a\":1}") << true << "1" << true << "{\"a\":1}";
        QTest::newRow("command") << QStringLiteral("12#{\"a\":1}") << true << "12" << false << "{\"a\":1}";
        QTest::newRow("heartbeat") << QStringLiteral("0#{\"command\":\"heartBeat\"}") << true << "0" << false
                                   << "{\"command\":\"heartBeat\"}";
        // The sequence must be numeric.
        QTest::newRow("no number") << QStringLiteral("x#{}") << false << "" << false << "";
        QTest::newRow("no #") << QStringLiteral("{}") << false << "" << false << "";
    }
    void clientEnvelopes()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto e = splitClientEnvelope(text);
        QCOMPARE(e.valid, valid);
        if (!valid)
            return;
        QTEST(e.sequence, "sequence");
        QTEST(e.system, "system");
        QTEST(e.body, "body");
        // Rebuilding from the split parts must reproduce the original text.
        QCOMPARE(buildClientEnvelope(e.sequence, e.body, e.system), text);
    }

    void appendIds_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // The ids are added as string values, just before the object's closing brace.
        QTest::newRow("object gains two keys") << QStringLiteral("0#{\"a\":\"1\"}")
                                               << QStringLiteral("0#{\"a\":\"1\",\"userId\":\"7\",\"lessonId\":\"9\"}");
        // Without a closing brace, the text is kept whole and followed by the literal marker, the
        // two keys and a closing brace.
        QTest::newRow("no closing brace keeps the marker") << QStringLiteral("abc")
                                                           << QStringLiteral("abcviz__viz,\"userId\":\"7\",\"lessonId\":\"9\"}");
    }
    void appendIds()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(WireCodec::appendIds(message, QStringLiteral("7"), QStringLiteral("9")), expected);
    }
};

// The tests need no application object, so an appless main runs them.
QTEST_APPLESS_MAIN(TstWireCodec)
#include "tst_wirecodec.moc"
