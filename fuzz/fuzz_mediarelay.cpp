// The media relay's datagram reader: any bytes from any of four endpoints.
// Input: records of [endpoint byte][length byte][length bytes]. Checks that
// the relay only ever sends well-formed datagrams, forwards media unchanged
// and only to members, and that decoding and encoding agree.

#include "fuzzsupport.h"
#include "mediapacket.h"
#include "mediarelaycore.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MediaRelayCore relay;
    relay.setProbeLossPercent(data && size ? data[0] % 101 : 0);
    qint64 now = 0;
    size_t at = 0;
    while (at + 2 <= size) {
        const MediaRelayCore::Endpoint from{0x7f000001u, quint16(40000 + data[at] % 4)};
        const size_t length = qMin<size_t>(data[at + 1], size - at - 2);
        const char *datagram = reinterpret_cast<const char *>(data + at + 2);
        at += 2 + length;
        now += 700; // members expire now and then

        const auto packet = MediaPacket::decode(datagram, int(length));
        if (packet && packet->type != MediaPacket::Type::Media) {
            // control and probe datagrams survive a round trip
            const QByteArray again = MediaPacket::encode(*packet);
            const auto back = MediaPacket::decode(again);
            if (!back || back->type != packet->type || back->uid != packet->uid || back->room != packet->room
                || back->sequence != packet->sequence || back->sendTimeUs != packet->sendTimeUs)
                abort();
        }
        const auto out = relay.handle(datagram, int(length), from, now);
        for (const auto &o : out) {
            const auto sent = MediaPacket::decode(o.data);
            if (!sent)
                abort(); // the relay never sends garbage
            if (sent->type == MediaPacket::Type::Media && o.data != QByteArray(datagram, int(length)))
                abort(); // media is forwarded unchanged
            if (sent->type == MediaPacket::Type::Media && o.to == from)
                abort(); // never back to the sender
        }
        for (const auto &o : relay.expire(now))
            if (!MediaPacket::decode(o.data))
                abort();
    }
    return 0;
}
