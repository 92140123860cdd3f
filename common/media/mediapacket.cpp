/*
 * Builds and parses relay datagrams. header() writes the magic, version, type, big-endian uid and
 * length-prefixed room name, and encode() adds the body for the type. decode() checks the same
 * fields in the same order and rejects at the first mismatch. For example, a Join for uid 1 in
 * room "r1" is 2+1+1+4+1+2 = 11 bytes.
 */
#include "mediapacket.h"

namespace MediaPacket {

namespace {

constexpr char kMagic0 = 'Q';
constexpr char kMagic1 = 'M';
constexpr uint8_t kVersion = 1;

// Most significant byte first, so 0x01020304 becomes the bytes 01 02 03 04.
void putU32(QByteArray &out, uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

void putU64(QByteArray &out, uint64_t v)
{
    // The high half goes first, which makes the 64-bit value big-endian too.
    putU32(out, uint32_t(v >> 32));
    putU32(out, uint32_t(v));
}

uint32_t getU32(const uchar *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Any byte that is not one of the seven enumerators falls out of the switch to false, so decode
// rejects a type such as 'X'.
bool knownType(uint8_t t)
{
    switch (Type(t)) {
    case Type::Join: case Type::JoinAck: case Type::Leave: case Type::KeepAlive:
    case Type::Media: case Type::Probe: case Type::ProbeReply:
        return true;
    }
    return false;
}

QByteArray header(Type type, uint32_t uid, const QByteArray &room)
{
    // The name is cut to 64 bytes so its length fits the length byte and decode's limit. An empty
    // room writes length 0, which decode does not accept.
    const QByteArray name = room.left(kMaxRoomLength);
    QByteArray out;
    out.reserve(9 + name.size() + 16);
    out.append(kMagic0).append(kMagic1).append(char(kVersion)).append(char(type));
    putU32(out, uid);
    out.append(char(name.size()));
    out.append(name);
    return out;
}

} // namespace

// Same bytes as encode() gives for a Media packet without its payload, so the caller appends the
// RTP packet itself.
QByteArray mediaHeader(uint32_t uid, const QByteArray &room, Kind kind)
{
    QByteArray out = header(Type::Media, uid, room);
    out.append(char(kind));
    return out;
}

QByteArray encode(const Packet &packet, int probeSize)
{
    QByteArray out = header(packet.type, packet.uid, packet.room);
    switch (packet.type) {
    case Type::Media:
        out.append(char(packet.kind));
        out.append(packet.payload);
        break;
    case Type::Probe:
    case Type::ProbeReply:
        putU32(out, packet.sequence);
        putU64(out, uint64_t(packet.sendTimeUs));
        // Zero padding up to probeSize, capped at 1500. A probe in room "r1" is 9+2+12 = 23 bytes,
        // and probeSize 200 adds 177 zero bytes. A probeSize no larger than the packet adds
        // nothing.
        if (probeSize > out.size())
            out.append(QByteArray(qMin(probeSize, kMaxDatagram) - out.size(), '\0'));
        break;
    // Join, JoinAck, Leave and KeepAlive carry no body.
    default:
        break;
    }
    return out;
}

std::optional<Packet> decode(const char *data, int size, QString *error)
{
    const auto fail = [error](const char *why) -> std::optional<Packet> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    // 9 bytes is the fixed part before the room name: magic 2, version 1, type 1, uid 4 and the
    // length byte 1.
    if (!data || size < 9)
        return fail("too short");
    const auto *p = reinterpret_cast<const uchar *>(data);
    if (p[0] != uchar(kMagic0) || p[1] != uchar(kMagic1))
        return fail("bad magic");
    if (p[2] != kVersion)
        return fail("unknown version");
    if (!knownType(p[3]))
        return fail("unknown type");
    Packet packet;
    packet.type = Type(p[3]);
    packet.uid = getU32(p + 4);
    const int roomLength = p[8];
    if (roomLength < 1 || roomLength > kMaxRoomLength)
        return fail("bad room length");
    if (size < 9 + roomLength)
        return fail("truncated room");
    packet.room = QByteArray(data + 9, roomLength);
    int at = 9 + roomLength;
    switch (packet.type) {
    case Type::Media:
        if (size < at + 1)
            return fail("missing media kind");
        if (p[at] != uchar(Kind::Audio) && p[at] != uchar(Kind::Video))
            return fail("unknown media kind");
        packet.kind = Kind(p[at]);
        ++at;
        // 12 bytes is the size of a fixed RTP header.
        if (size - at < 12) // an RTP header at least
            return fail("media without RTP header");
        packet.payload = QByteArray(data + at, size - at);
        break;
    case Type::Probe:
    case Type::ProbeReply:
        // The probe body is a 4-byte sequence plus an 8-byte time. Any padding after it is
        // ignored.
        if (size < at + 12)
            return fail("truncated probe");
        packet.sequence = getU32(p + at);
        // Joins the two big-endian halves and reinterprets the 64 bits as signed.
        packet.sendTimeUs = int64_t((uint64_t(getU32(p + at + 4)) << 32) | getU32(p + at + 8));
        break;
    default:
        break;
    }
    return packet;
}

} // namespace MediaPacket
