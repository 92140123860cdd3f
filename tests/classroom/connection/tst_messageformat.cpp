/*
 * Checks the text side of the classroom protocol. Incoming lines of the form
 * sequence#{sender:time}#body are split into their parts, and bodies are parsed into a status plus
 * domain and command. Fixed system messages and the enter-room request are compared character for
 * character. The last check decides which incoming messages need a UDP acknowledgement. Each
 * data-driven slot gets its rows from the _data function of the same name.
 */
#include "connection/messageformat.h"

#include <QtTest>

// Texts of the classroom protocol: envelopes, bodies and the system messages.
class TstMessageFormat : public QObject
{
    Q_OBJECT

private slots:
    void splitEnvelope_data();
    void splitEnvelope();
    void parseBody_data();
    void parseBody();
    void systemTexts();
    void enterRequestFields();
    void enterRequestKeepsPercentSigns();
    void udpAcknowledgementRule_data();
    void udpAcknowledgementRule();
};

void TstMessageFormat::splitEnvelope_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("timeStamp");
    QTest::addColumn<QString>("body");

    QTest::newRow("server message")
        << QStringLiteral("16#{10002487:1522720677947}#{\"domain\":\"server\",\"command\":\"synchronize\"}") << true
        << "16" << "10002487" << "1522720677947" << QStringLiteral("{\"domain\":\"server\",\"command\":\"synchronize\"}");
    QTest::newRow("local re-login notice")
        << QStringLiteral("0#{null:1540127389}#{\"domain\":\"server\",\"command\":\"reLogin\"}") << true << "0"
        << "null" << "1540127389" << QStringLiteral("{\"domain\":\"server\",\"command\":\"reLogin\"}");
    // Only the first two '#' signs split the envelope, so a body containing '#' and ':' stays
    // whole.
    QTest::newRow("body with # and :")
        << QStringLiteral("3#{5:6}#{\"url\":\"http://a/#b\"}") << true << "3" << "5" << "6"
        << QStringLiteral("{\"url\":\"http://a/#b\"}");
    // Without a second '#' the text is invalid, even though sequence, sender and time are present.
    QTest::newRow("no second #") << QStringLiteral("3#{5:6}{}") << false << "" << "" << "" << "";
    QTest::newRow("no # at all") << QStringLiteral("garbage") << false << "" << "" << "" << "";
}

void TstMessageFormat::splitEnvelope()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const MessageFormat::Envelope envelope = MessageFormat::splitEnvelope(text);
    QCOMPARE(envelope.valid, valid);
    // The other fields are compared only for valid envelopes; their values are not checked when
    // splitting fails.
    if (!valid)
        return;
    QTEST(envelope.sequence, "sequence");
    QTEST(envelope.sender, "sender");
    QTEST(envelope.timeStamp, "timeStamp");
    QTEST(envelope.body, "body");
}

void TstMessageFormat::parseBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("command");

    QTest::newRow("object") << QStringLiteral("{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{}}")
                            << int(MessageFormat::Body::Object) << "draw" << "trail";
    QTest::newRow("array is not an object") << QStringLiteral("[1,2]") << int(MessageFormat::Body::NotObject) << ""
                                            << "";
    QTest::newRow("lone brace is invalid") << QStringLiteral("{") << int(MessageFormat::Body::Invalid) << "" << "";
    // A domain that is not a string reads as empty, while the object itself and its command are
    // still accepted.
    QTest::newRow("non-text domain is ignored") << QStringLiteral("{\"domain\":5,\"command\":\"x\"}")
                                                << int(MessageFormat::Body::Object) << "" << "x";
}

void TstMessageFormat::parseBody()
{
    QFETCH(QString, body);
    QFETCH(int, status);
    const MessageFormat::Body parsed = MessageFormat::parseBody(body);
    // status is compared as an int, because the data columns store the enum values that way.
    QCOMPARE(int(parsed.status), status);
    QTEST(parsed.domain, "domain");
    QTEST(parsed.command, "command");
}

void TstMessageFormat::systemTexts()
{
    // Every system text starts with sequence 0 and the SYSTEM marker, and this expected text must
    // match exactly, key spelling included.
    QCOMPARE(MessageFormat::acknowledgement(QStringLiteral("16")),
             QStringLiteral("0#SYSTEM{\"doamin\":\"system\",\"command\":\"response\",\"content\":{\"currentIndex\":\"16\"}}"));
    QCOMPARE(MessageFormat::synchronizeRequest(2, QStringLiteral("0"), QStringLiteral("1")),
             QStringLiteral("2#SYSTEM{\"command\":\"synchronize\",\"content\":{\"currentIndex\":\"0\",\"includeSelfMsg\":\"1\"},\"domain\":\"system\"}"));
    QCOMPARE(MessageFormat::onlineStateRequest(4),
             QStringLiteral("4#SYSTEM{\"command\":\"onlineState\",\"domain\":\"system\"}"));
    QCOMPARE(MessageFormat::tcpHeartbeat(), QStringLiteral("0#{\"command\":\"heartBeat\",\"domain\":\"system\"}"));
    QCOMPARE(MessageFormat::udpHeartbeat(), QStringLiteral("0#SYSTEM{\"domain\":\"system\",\"command\":\"heartBeat\"}"));
    QCOMPARE(MessageFormat::udpAcknowledgement(),
             QStringLiteral("0#SYSTEM{\"domain\":\"system\",\"command\":\"response\",\"content\":{\"currentIndex\":\"0\"}}"));
    QCOMPARE(MessageFormat::exitRoom(), QStringLiteral("0#SYSTEM{\"domain\":\"system\",\"command\":\"exitRoom\"}"));
    // The seven values fill userId, delay, lost, quality, bitrate, supplier and videoType, in the
    // order the expected text lists them.
    MessageFormat::AudioQuality report{"7", "40", "2", "1", "500", "2", "1"};
    QCOMPARE(MessageFormat::audioQuality(report),
             QStringLiteral("0#SYSTEM{\"command\":\"audioQuality\",\"content\":{\"userId\":\"7\",\"delay\":\"40\","
                            "\"lost\":\"2\",\"quality\":\"1\",\"bitrate\":\"500\",\"supplier\":\"2\",\"videoType\":\"1\"},"
                            "\"domain\":\"system\"}"));
}

void TstMessageFormat::enterRequestFields()
{
    // The ten values appear in the request as appVersion, MD5Pwd, userId, sysInfo, phone,
    // lessonId, deviceInfo, lat, lng and netType. The other version fields and appSource are fixed
    // text, and userType, left unset here, comes out as teacher.
    const MessageFormat::EnterFields fields{"4.1", "md5", "10002487", "Linux", "138", "55", "x86", "1.5", "2.5", "4"};
    QCOMPARE(MessageFormat::enterRequest(fields),
             QStringLiteral("1#SYSTEM{\"command\":\"enterRoom\",\"content\":{\"qqvoiceVersion\":\"1.8.2\",\"appVersion\":\"4.1\","
                            "\"recordVersion\":\"2.3.2\",\"MD5Pwd\":\"md5\",\"agoraVersion\":\"1.8\",\"userId\":\"10002487\","
                            "\"userType\":\"teacher\",\"sysInfo\":\"Linux\",\"phone\":\"138\",\"lessonId\":\"55\","
                            "\"deviceInfo\":\"x86\",\"lat\":\"1.5\",\"lng\":\"2.5\",\"netType\":\"4\",\"appSource\":\"QIRO\"},"
                            "\"domain\":\"system\"}"));

    // The student's seat names the student's type instead.
    MessageFormat::EnterFields student = fields;
    student.userType = QStringLiteral("A");
    const QString text = MessageFormat::enterRequest(student);
    // The trailing comma in the check pins the value as the whole field.
    QVERIFY(text.contains(QLatin1String("\"userType\":\"A\",")));
    QVERIFY(!text.contains(QLatin1String("teacher")));
}

void TstMessageFormat::enterRequestKeepsPercentSigns()
{
    // Launch values are free text (URL-encoded device names are common); a
    // "%2C" in one of them must reach the server as it is and must not take
    // the place of a later field.
    const MessageFormat::EnterFields fields{"4.1", "md5", "7", "Win%2010", "1", "55", "Intel%2CCore%1", "1.5", "2.5", "3"};
    const QString text = MessageFormat::enterRequest(fields);
    QVERIFY2(text.contains(QStringLiteral("\"sysInfo\":\"Win%2010\",")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\"deviceInfo\":\"Intel%2CCore%1\",")), qPrintable(text));
    // Each field after the ones with '%' must still carry its own value in its own place.
    QVERIFY2(text.contains(QStringLiteral("\"lat\":\"1.5\",\"lng\":\"2.5\",\"netType\":\"3\",")), qPrintable(text));
}

void TstMessageFormat::udpAcknowledgementRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("needed");
    // In these rows only an unnumbered (sequence 0) message needs an acknowledgement. Heartbeats
    // and responses are exempt, and so is any numbered message.
    QTest::newRow("unnumbered command") << QStringLiteral("0#{1:2}#{\"command\":\"cursor\"}") << true;
    QTest::newRow("numbered command") << QStringLiteral("5#{1:2}#{\"command\":\"trail\"}") << false;
    QTest::newRow("heartbeat") << QStringLiteral("0#{1:2}#{\"command\":\"heartBeat\"}") << false;
    QTest::newRow("response") << QStringLiteral("0#{1:2}#{\"command\":\"response\"}") << false;
}

void TstMessageFormat::udpAcknowledgementRule()
{
    QFETCH(QString, message);
    QFETCH(bool, needed);
    QCOMPARE(MessageFormat::needsUdpAcknowledgement(message), needed);
}

QTEST_APPLESS_MAIN(TstMessageFormat)
#include "tst_messageformat.moc"
