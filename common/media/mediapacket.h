#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The datagrams between a media engine and the media relay (UDP).
//
//   offset  size  field
//   0       2     magic "QM"
//   2       1     version (1)
//   3       1     type (Type below)
//   4       4     uid, big-endian
//   8       1     room name length n (1..64), then n bytes of room name (UTF-8)
//   9+n     ...   body:
//                   Media:        kind (1 byte, 'a' audio / 'v' video), then one RTP packet
//                   Probe, ProbeReply: sequence (4 bytes BE), send time in µs (8 bytes BE),
//                                 padding up to the probe size
//                   other types:  nothing (extra bytes are ignored)
//
// A member joins a room with Join (the relay answers JoinAck and tells the
// other members with Join notices, and the newcomer about each member),
// repeats KeepAlive every second, and leaves with Leave (the relay tells the
// others). Media is forwarded unchanged to the other members of the room.
// Probes are answered with ProbeReply carrying the same body.
namespace MediaPacket {

enum class Type : uint8_t {
    Join = 'J',
    JoinAck = 'A',
    Leave = 'L',
    KeepAlive = 'K',
    Media = 'M',
    Probe = 'P',
    ProbeReply = 'R',
};

enum class Kind : uint8_t { Audio = 'a', Video = 'v' };

inline constexpr int kMaxRoomLength = 64;
inline constexpr int kMaxDatagram = 1500;

struct Packet
{
    Type type = Type::KeepAlive;
    uint32_t uid = 0;
    QByteArray room;
    Kind kind = Kind::Audio;  // Media only
    QByteArray payload;       // Media: the RTP packet
    uint32_t sequence = 0;    // Probe / ProbeReply
    int64_t sendTimeUs = 0;   // Probe / ProbeReply
};

QByteArray encode(const Packet &packet, int probeSize = 0);
// Header of a Media datagram, so a sender can prepend it without copying twice.
QByteArray mediaHeader(uint32_t uid, const QByteArray &room, Kind kind);
// Parses one datagram; nullopt for anything malformed (wrong magic, version,
// type, room length, truncated body). error (optional) says why.
std::optional<Packet> decode(const char *data, int size, QString *error = nullptr);
inline std::optional<Packet> decode(const QByteArray &bytes, QString *error = nullptr)
{
    return decode(bytes.constData(), bytes.size(), error);
}

} // namespace MediaPacket
