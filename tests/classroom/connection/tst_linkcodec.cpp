/*
 * Checks LinkCodec's byte-level work without sockets. It covers the XOR scramble and its inverse,
 * and TCP frames that wrap scrambled UTF-8 in Base64 between a three-byte prefix and a line feed.
 * It also covers cutting complete lines out of a read buffer, and UDP datagrams that carry a
 * little-endian length, two six-byte ids and the scrambled text. The last group is the text
 * rewrites that add ids or enter-room fields. Each slot stands alone; QtTest runs each _data
 * function first and feeds its rows one by one to the slot of the same name.
 */
#include "connection/linkcodec.h"

#include <QtEndian>
#include <QtTest>

// Byte-level rules of the classroom link, checked without sockets.
class TstLinkCodec : public QObject
{
    Q_OBJECT

private slots:
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void scrambleAppliesEveryKeyCharacter();
    void tcpFrame();
    void tcpLineRejectsBadBase64();
    void tcpCodecMatchesComposedSteps();
    void takeLines_data();
    void takeLines();
    void udpDatagramLayout();
    void udpRecords_data();
    void udpRecords();
    void idSuffix_data();
    void idSuffix();
    void enterRoomRewrite_data();
    void enterRoomRewrite();
};

void TstLinkCodec::scrambleRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii json") << QByteArray("16#{1:2}#{\"domain\":\"draw\"}");
    QTest::newRow("utf-8") << QStringLiteral("掉线重连 ✓").toUtf8();
    // Builds one string of all 256 byte values in order, so that the round trip is also checked on
    // bytes that are not valid UTF-8.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QTest::newRow("every byte value") << all;
}

void TstLinkCodec::scrambleRoundTrip()
{
    QFETCH(QByteArray, bytes);
    const QByteArray scrambled = LinkCodec::scramble(bytes);
    // An empty input is exempt because there is nothing to change; for every other row the
    // scrambled bytes must differ from the input.
    if (!bytes.isEmpty())
        QVERIFY(scrambled != bytes);
    QCOMPARE(LinkCodec::unscramble(scrambled), bytes);
}

void TstLinkCodec::scrambleAppliesEveryKeyCharacter()
{
    // The key is applied one character after the other over every byte.
    const QByteArray key = LinkCodec::defaultKey();
    // The loop below assumes the default key has eight characters.
    QCOMPARE(key.size(), 8);
    QByteArray expected("hello");
    // Reference result: each key character in turn is XORed into every byte of the text. Since XOR
    // composes, this equals XORing each byte with the XOR of all eight key characters.
    for (char k : key) {
        for (char &c : expected)
            c = char(c ^ k);
    }
    QCOMPARE(LinkCodec::scramble("hello"), expected);
}

void TstLinkCodec::tcpFrame()
{
    const QString message = QStringLiteral("0#{\"command\":\"heartBeat\",\"domain\":\"system\"}");
    const QByteArray frame = LinkCodec::encodeTcpFrame(message);
    QVERIFY(frame.startsWith("AES"));
    QVERIFY(frame.endsWith('\n'));
    QCOMPARE(frame.count('\n'), 1);
    // Strips the three-byte prefix and the final line feed. A frame of N bytes leaves N - 4 bytes
    // of Base64, which must decode and unscramble back to the UTF-8 of the message.
    const QByteArray base64 = frame.mid(3, frame.size() - 4);
    QCOMPARE(LinkCodec::unscramble(QByteArray::fromBase64(base64)), message.toUtf8());

    // The server's lines carry no prefix; the receiver strips none.
    bool ok = false;
    QCOMPARE(LinkCodec::decodeTcpLine(base64, &ok), message);
    QVERIFY(ok);
    // A trailing carriage return, as left by CRLF line endings, must give the same text.
    QCOMPARE(LinkCodec::decodeTcpLine(base64 + '\r', &ok), message);
}

void TstLinkCodec::tcpLineRejectsBadBase64()
{
    bool ok = true;
    // The line holds characters outside the Base64 alphabet, so ok must be switched from true to
    // false.
    LinkCodec::decodeTcpLine("not*base64!", &ok);
    QVERIFY(!ok);
}

// The one-pass codec gives exactly what UTF-8, XOR and Qt's Base64 give one
// after the other, for any text, key and received line (damaged ones included).
void TstLinkCodec::tcpCodecMatchesComposedSteps()
{
    // A fixed seed keeps the 2000 random rounds the same on every run, so a failure can be
    // reproduced.
    QRandomGenerator random(14);
    const QString pieces[] = {QStringLiteral("a"), QStringLiteral("{\"k\":1}"), QStringLiteral("掉线"),
                              QStringLiteral("✓"), QString(QChar(0x7f)), QString(QChar(0x80)),
                              QString(QChar(0xd83d)) + QChar(0xde00), QString(QChar(0xd800))};
    for (int round = 0; round < 2000; ++round) {
        // Key length is 1 to 9 bytes, because bounded(9) yields 0..8; each byte is any value.
        QByteArray key(1 + random.bounded(9), Qt::Uninitialized);
        for (char &k : key)
            k = char(random.bounded(256));
        QString message;
        // Even rounds build plain ASCII text, including control characters; odd rounds join random
        // pieces from the eight above.
        const bool ascii = round % 2 == 0;
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i)
            message += ascii ? QString(QChar(random.bounded(128))) : pieces[random.bounded(8)];

        // The reference is built step by step: UTF-8, then XOR with the key, then Qt's Base64.
        const QByteArray base64 = LinkCodec::scramble(message.toUtf8(), key).toBase64();
        QCOMPARE(LinkCodec::encodeTcpFrame(message, key), QByteArray("AES" + base64 + '\n'));

        QByteArray line = base64;
        // The round number picks the damage. Remainder 0 leaves the line intact, 1 overwrites a
        // random byte, 2 deletes one, 3 inserts a stray '=' and 4 strips the padding.
        switch (round % 5) {
        case 1:
            if (!line.isEmpty())
                line[random.bounded(line.size())] = char(random.bounded(256));
            break;
        case 2:
            if (!line.isEmpty())
                line.remove(random.bounded(line.size()), 1);
            break;
        case 3:
            line.insert(random.bounded(line.size() + 1), '=');
            break;
        case 4:
            while (line.endsWith('='))
                line.chop(1);
            break;
        }
        // The strict decode returns nothing on any Base64 error. The expected text then falls back
        // to Qt's lenient decode, so damaged lines must still give the lenient result.
        const auto strict = QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
        const QString expected = QString::fromUtf8(
            LinkCodec::unscramble(strict ? *strict : QByteArray::fromBase64(line), key));
        // ok starts as the opposite of the expected flag, so the comparison below proves that
        // decodeTcpLine writes it.
        bool ok = !strict;
        QCOMPARE(LinkCodec::decodeTcpLine(line, &ok, key), expected);
        QCOMPARE(ok, bool(strict));
        // Appending a carriage return must not change the decoded text, even for damaged lines.
        QCOMPARE(LinkCodec::decodeTcpLine(line + '\r', &ok, key), expected);
    }
}

void TstLinkCodec::takeLines_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("no line feed") << QByteArray("abc") << QList<QByteArray>{} << QByteArray("abc");
    QTest::newRow("one line") << QByteArray("abc\n") << QList<QByteArray>{"abc"} << QByteArray();
    QTest::newRow("two lines in one read") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"} << QByteArray();
    QTest::newRow("line and a half") << QByteArray("a\nbc") << QList<QByteArray>{"a"} << QByteArray("bc");
    // A line feed at the very start yields an empty line. The line feeds themselves are never part
    // of the returned lines.
    QTest::newRow("empty line") << QByteArray("\nx\n") << QList<QByteArray>{"", "x"} << QByteArray();
}

void TstLinkCodec::takeLines()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, rest);
    // takeLines takes the buffer by reference: it returns each complete line and leaves only the
    // unfinished tail behind.
    QCOMPARE(LinkCodec::takeLines(buffer), lines);
    QCOMPARE(buffer, rest);
}

void TstLinkCodec::udpDatagramLayout()
{
    const QString message = QStringLiteral("1#SYSTEM{\"a\":\"b\"}");
    const quint64 teacher = 10002487;
    const quint64 lesson = 0x0000123456789aULL;
    const QByteArray datagram = LinkCodec::encodeUdpDatagram(message, teacher, lesson);

    // The layout is 2 length bytes, then 6 bytes of teacher id and 6 of lesson id, then the UTF-8
    // text and 1 line feed. The message here is all ASCII, so the total is 14 + 19 + 1 = 34.
    const int expectedSize = 14 + message.toUtf8().size() + 1;
    QCOMPARE(datagram.size(), expectedSize);
    // The leading length is little-endian and counts the whole datagram, its own two bytes
    // included.
    QCOMPARE(int(qFromLittleEndian<quint16>(datagram.constData())), expectedSize);
    QCOMPARE(datagram.at(datagram.size() - 1), '\n');   // the line feed is not scrambled

    // Skips the two length bytes and the final line feed; only the bytes between them are
    // scrambled.
    const QByteArray body = LinkCodec::unscramble(datagram.mid(2, datagram.size() - 3));
    quint64 id = 0;
    quint64 lessonId = 0;
    // Each id is six little-endian bytes. Reading from index 5 down to 0 shifts in the most
    // significant byte first, and the lesson id starts at offset 6.
    for (int i = 5; i >= 0; --i) {
        id = (id << 8) | quint8(body.at(i));
        lessonId = (lessonId << 8) | quint8(body.at(6 + i));
    }
    QCOMPARE(id, teacher);
    QCOMPARE(lessonId, lesson);
    // The text follows the twelve id bytes.
    QCOMPARE(QString::fromUtf8(body.mid(12)), message);
}

void TstLinkCodec::udpRecords_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("complete");

    const QByteArray a = LinkCodec::encodeUdpRecord(QStringLiteral("1#{0:1}#{\"x\":1}"));
    const QByteArray b = LinkCodec::encodeUdpRecord(QStringLiteral("0#{0:2}#{\"y\":2}"));
    const QStringList both{QStringLiteral("1#{0:1}#{\"x\":1}"), QStringLiteral("0#{0:2}#{\"y\":2}")};

    QTest::newRow("one record") << a << QStringList(both.mid(0, 1)) << true;
    QTest::newRow("two records") << a + b << both << true;
    QTest::newRow("empty datagram") << QByteArray() << QStringList() << true;
    // The tail declares a length of 5 but holds only 3 bytes. The first record is still returned
    // and the datagram is reported incomplete.
    QTest::newRow("short tail after a record") << a + QByteArray("\x05\x00\n", 3) << QStringList(both.mid(0, 1)) << false;

    QByteArray tooLong = b;
    // Overwrites the second record's length so that it runs ten bytes past the end of the
    // datagram.
    qToLittleEndian<quint16>(quint16(b.size() + 10), tooLong.data());
    QTest::newRow("declared length beyond the datagram") << a + tooLong << QStringList(both.mid(0, 1)) << false;

    QByteArray zero = b;
    // A declared length of zero also ends parsing after the good first record.
    qToLittleEndian<quint16>(0, zero.data());
    QTest::newRow("zero length") << a + zero << QStringList(both.mid(0, 1)) << false;

    QByteArray noLineFeed = b;
    // Replacing the record's final line feed stops parsing there, so the third record, which is
    // whole, is not read.
    noLineFeed[noLineFeed.size() - 1] = 'x';
    QTest::newRow("record without line feed stops parsing") << a + noLineFeed + a << QStringList(both.mid(0, 1)) << false;
}

void TstLinkCodec::udpRecords()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, messages);
    QFETCH(bool, complete);
    const LinkCodec::UdpRecords records = LinkCodec::decodeUdpDatagram(datagram);
    QCOMPARE(records.messages, messages);
    QCOMPARE(records.complete, complete);
    // An error text is present exactly when the datagram was not parsed to its end.
    QCOMPARE(records.error.isEmpty(), complete);
}

void TstLinkCodec::idSuffix_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one-key object") << QStringLiteral("{\"a\":\"b\"}")
                                    << QStringLiteral("{\"a\":\"b\",\"userId\":\"7\",\"lessonId\":\"99\"}");
    QTest::newRow("numbered system message")
        << QStringLiteral("0#SYSTEM{\"domain\":\"system\",\"command\":\"heartBeat\"}")
        << QStringLiteral("0#SYSTEM{\"domain\":\"system\",\"command\":\"heartBeat\",\"userId\":\"7\",\"lessonId\":\"99\"}");
    QTest::newRow("nested object: keys go to the outermost")
        << QStringLiteral("2#{\"content\":{\"page\":\"1\"}}")
        << QStringLiteral("2#{\"content\":{\"page\":\"1\"},\"userId\":\"7\",\"lessonId\":\"99\"}");
    QTest::newRow("no closing brace keeps the marker")
        << QStringLiteral("plain") << QStringLiteral("plainviz__viz,\"userId\":\"7\",\"lessonId\":\"99\"}");
}

void TstLinkCodec::idSuffix()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(LinkCodec::appendIdSuffix(message, QStringLiteral("7"), QStringLiteral("99")), expected);
}

void TstLinkCodec::enterRoomRewrite_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("plat");
    QTest::addColumn<QString>("expected");
    QTest::newRow("enter request")
        << QStringLiteral("1#SYSTEM{\"command\":\"enterRoom\",\"content\":{\"a\":\"1\"},\"domain\":\"system\"}") << "T"
        << QStringLiteral("1#SYSTEM{\"command\":\"enterRoom\",\"content\":{\"flag\":\"R\",\"logTime\":\"t\","
                          "\"plat\":\"T\",\"userName\":\"Ann\",\"a\":\"1\"},\"domain\":\"system\"}");
    QTest::newRow("a student's account")
        << QStringLiteral("1#SYSTEM{\"command\":\"enterRoom\",\"content\":{\"a\":\"1\"},\"domain\":\"system\"}") << "S"
        << QStringLiteral("1#SYSTEM{\"command\":\"enterRoom\",\"content\":{\"flag\":\"R\",\"logTime\":\"t\","
                          "\"plat\":\"S\",\"userName\":\"Ann\",\"a\":\"1\"},\"domain\":\"system\"}");
    // Only the first "content" key receives the four fields; the nested "content" is left alone.
    QTest::newRow("only the first content")
        << QStringLiteral("{\"command\":\"enterRoom\",\"content\":{\"content\":{}}}") << "T"
        << QStringLiteral("{\"command\":\"enterRoom\",\"content\":{\"flag\":\"R\",\"logTime\":\"t\","
                          "\"plat\":\"T\",\"userName\":\"Ann\",\"content\":{}}}");
    // Commands other than enterRoom pass through unchanged, whatever plat is given.
    QTest::newRow("other commands untouched") << QStringLiteral("{\"command\":\"trail\",\"content\":{}}") << "S"
                                              << QStringLiteral("{\"command\":\"trail\",\"content\":{}}");
}

void TstLinkCodec::enterRoomRewrite()
{
    QFETCH(QString, message);
    QFETCH(QString, plat);
    QFETCH(QString, expected);
    // The same flag, logTime and userName are used for every row; only plat varies. The four
    // fields are inserted ahead of the keys already in content.
    QCOMPARE(LinkCodec::rewriteEnterRoom(message, QStringLiteral("R"), QStringLiteral("t"), QStringLiteral("Ann"), plat),
             expected);
}

QTEST_APPLESS_MAIN(TstLinkCodec)
#include "tst_linkcodec.moc"
