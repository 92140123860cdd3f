/*
 * Tests the UDP media relay core without sockets. The helpers build datagrams with
 * MediaPacket::encode and hand them to MediaRelayCore::handle together with a source endpoint and
 * a clock value. Each test then checks what the relay returns: a list of Outgoing datagrams, each
 * with a destination and bytes. The tests also read room membership, per-sender media counts and
 * the malformed counter. Every test builds its own relay, so no membership or counter carries from
 * one test to the next.
 */
#include "mediapacket.h"
#include "mediarelaycore.h"

#include <QtTest>

using MediaPacket::Packet;
using MediaPacket::Type;
using Endpoint = MediaRelayCore::Endpoint;

namespace {

// Three sources on one host that differ only by port. The tests tell sockets apart by port alone,
// for example kC rejoining as uid 1.
const Endpoint kA{0x7f000001u, 40001};
const Endpoint kB{0x7f000001u, 40002};
const Endpoint kC{0x7f000001u, 40003};

// Builds a control datagram with only type, uid and room set, as used for Join, Leave and
// KeepAlive. Every other field keeps the Packet default.
QByteArray control(Type type, quint32 uid, const QByteArray &room)
{
    Packet p;
    p.type = type;
    p.uid = uid;
    p.room = room;
    return MediaPacket::encode(p);
}

// A video media datagram from the given uid and room. The relay should forward these exact bytes,
// and the routing test compares the output with them.
QByteArray media(quint32 uid, const QByteArray &room)
{
    Packet p;
    p.type = Type::Media;
    p.uid = uid;
    p.room = room;
    p.kind = MediaPacket::Kind::Video;
    p.payload = QByteArray(12, '\x80') + "frame";
    return MediaPacket::encode(p);
}

// Passes raw bytes, the claimed source and the time to handle(). The time is in the units expire()
// takes: milliseconds, going by the 10 s check. Tests set the clock themselves instead of waiting;
// now defaults to 0.
QVector<MediaRelayCore::Outgoing> feed(MediaRelayCore &relay, const QByteArray &bytes, const Endpoint &from, qint64 now = 0)
{
    return relay.handle(bytes.constData(), bytes.size(), from, now);
}

} // namespace

class TstMediaRelayCore : public QObject
{
    Q_OBJECT
private slots:
    // The first join is only acknowledged to its sender. The second produces three datagrams in a
    // fixed order, so each side learns the other's uid.
    void joinIsAcknowledgedAndAnnounced()
    {
        MediaRelayCore relay;
        auto out = feed(relay, control(Type::Join, 1, "room"), kA);
        QCOMPARE(out.size(), 1);
        QCOMPARE(MediaPacket::decode(out.first().data)->type, Type::JoinAck);
        QVERIFY(out.first().to == kA);
        out = feed(relay, control(Type::Join, 2, "room"), kB);
        QCOMPARE(out.size(), 3); // ack, the newcomer to A, A to the newcomer
        QCOMPARE(MediaPacket::decode(out.at(1).data)->uid, 2u);
        QVERIFY(out.at(1).to == kA);
        QCOMPARE(MediaPacket::decode(out.at(2).data)->uid, 1u);
        QVERIFY(out.at(2).to == kB);
        // members() lists uids in join order.
        QCOMPARE(relay.members("room"), (QList<quint32>{1, 2}));
    }

    // uid 3 sits in "other", so a frame from uid 1 in "room" reaches kB alone. The sender never
    // gets its own frame back.
    void mediaGoesToTheOtherMembersOfTheRoomOnly()
    {
        MediaRelayCore relay;
        feed(relay, control(Type::Join, 1, "room"), kA);
        feed(relay, control(Type::Join, 2, "room"), kB);
        feed(relay, control(Type::Join, 3, "other"), kC);
        const QByteArray frame = media(1, "room");
        const auto out = feed(relay, frame, kA);
        QCOMPARE(out.size(), 1);
        QVERIFY(out.first().to == kB);
        QCOMPARE(out.first().data, frame);
        // not a member, or claiming another room or uid: dropped
        QVERIFY(feed(relay, media(1, "room"), Endpoint{0x7f000001u, 40009}).isEmpty());
        // kC joined as uid 3 in "other", so it cannot send as a member of "room".
        QVERIFY(feed(relay, media(3, "room"), kC).isEmpty());
        // kA is a member as uid 1, so the same endpoint claiming uid 9 is dropped.
        QVERIFY(feed(relay, media(9, "room"), kA).isEmpty());
    }

    void mediaIsCountedBySender()
    {
        MediaRelayCore relay;
        feed(relay, control(Type::Join, 1, "room"), kA);
        feed(relay, control(Type::Join, 2, "room"), kB);
        feed(relay, media(1, "room"), kA);
        feed(relay, media(1, "room"), kA);
        // A sender outside the room is counted too: it did send.
        feed(relay, media(3, "room"), kC);
        // A KeepAlive is not media, so uid 2 stays at 0.
        feed(relay, control(Type::KeepAlive, 2, "room"), kB);
        QCOMPARE(relay.mediaFrom(1), quint64(2));
        QCOMPARE(relay.mediaFrom(2), quint64(0));
        QCOMPARE(relay.mediaFrom(3), quint64(1));
    }

    void leaveAndExpiryTellTheOthers()
    {
        MediaRelayCore relay;
        feed(relay, control(Type::Join, 1, "room"), kA, 0);
        feed(relay, control(Type::Join, 2, "room"), kB, 0);
        // The Leave goes out again as a Leave to the one remaining member, A.
        auto out = feed(relay, control(Type::Leave, 2, "room"), kB, 100);
        QCOMPARE(out.size(), 1);
        QCOMPARE(MediaPacket::decode(out.first().data)->type, Type::Leave);
        QVERIFY(out.first().to == kA);
        feed(relay, control(Type::Join, 2, "room"), kB, 100);
        feed(relay, control(Type::KeepAlive, 1, "room"), kA, 9000);
        // Trace: A was last heard at 9000, 1200 before; B rejoined at 100, 10100 before. Only B is
        // past the limit, and the single output names uid 2.
        out = relay.expire(10200); // B silent for more than 10 s
        QCOMPARE(out.size(), 1);
        QCOMPARE(MediaPacket::decode(out.first().data)->uid, 2u);
        QCOMPARE(relay.members("room"), QList<quint32>{1});
    }

    // A second Join for uid 1 from kC replaces the kA entry instead of adding a member. B's media
    // then reaches kC and not kA.
    void sameUserFromAnotherSocketReplacesTheOld()
    {
        MediaRelayCore relay;
        feed(relay, control(Type::Join, 1, "room"), kA);
        feed(relay, control(Type::Join, 2, "room"), kB);
        feed(relay, control(Type::Join, 1, "room"), kC);
        QCOMPARE(relay.members("room"), (QList<quint32>{1, 2}));
        const auto out = feed(relay, media(2, "room"), kB);
        QCOMPARE(out.size(), 1);
        QVERIFY(out.first().to == kC);
    }

    // Of 20 probes, the answered count is exact: 0 % loss answers 20, 30 % answers 14 (6 dropped),
    // 100 % answers none. The dropping is deterministic, not random.
    void probesAreAnsweredAndLossIsSpread_data()
    {
        QTest::addColumn<int>("loss");
        QTest::addColumn<int>("answered");
        QTest::newRow("none") << 0 << 20;
        QTest::newRow("30 %") << 30 << 14;
        QTest::newRow("all") << 100 << 0;
    }
    void probesAreAnsweredAndLossIsSpread()
    {
        QFETCH(int, loss);
        QFETCH(int, answered);
        MediaRelayCore relay;
        relay.setProbeLossPercent(loss);
        int replies = 0;
        for (quint32 i = 0; i < 20; ++i) {
            Packet p;
            p.type = Type::Probe;
            p.room = "lastmile";
            p.sequence = i;
            p.sendTimeUs = 1000 + i;
            // The second argument to encode sets the datagram size. A reply must come back at the
            // same 200 bytes and carry the probe's sequence.
            const auto out = feed(relay, MediaPacket::encode(p, 200), kA);
            for (const auto &o : out) {
                const auto reply = MediaPacket::decode(o.data);
                QCOMPARE(reply->type, Type::ProbeReply);
                QCOMPARE(reply->sequence, i);
                QCOMPARE(o.data.size(), 200);
                ++replies;
            }
        }
        QCOMPARE(replies, answered);
    }

    // Each row spoils one part of a valid Join: an empty datagram, a truncation, the first two
    // bytes, the third byte, the fourth byte, or a room length with too many bytes after it.
    void malformedDatagramsAreCountedAndDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = control(Type::Join, 1, "room");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short") << good.left(8);
        QTest::newRow("bad magic") << QByteArray("XM") + good.mid(2);
        QTest::newRow("bad version") << good.left(2) + '\x02' + good.mid(3);
        QTest::newRow("unknown type") << good.left(3) + 'Z' + good.mid(4);
        QTest::newRow("room too long") << good.left(8) + char(65) + QByteArray(65, 'r');
        QTest::newRow("room cut") << good.left(good.size() - 1);
        QTest::newRow("media without RTP") << media(1, "room").left(9 + 4 + 1 + 5);
        // A KeepAlive header whose type byte is rewritten to Probe, followed by only four more
        // bytes.
        QByteArray probeHeader = control(Type::KeepAlive, 1, "room");
        probeHeader[3] = char(Type::Probe);
        QTest::newRow("probe cut") << probeHeader + "1234";
    }
    void malformedDatagramsAreCountedAndDropped()
    {
        QFETCH(QByteArray, bytes);
        MediaRelayCore relay;
        // Declares the debug message as expected. QtTest fails the test if it is never printed.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("MediaRelay: dropped a malformed datagram"));
        QVERIFY(feed(relay, bytes, kA).isEmpty());
        QCOMPARE(relay.counters().malformed, 1u);
        // Even rows that started as a Join must create no room.
        QVERIFY(relay.rooms().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstMediaRelayCore)
#include "tst_mediarelaycore.moc"
