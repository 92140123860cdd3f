#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Byte-level coding of the classroom link: scrambling, TCP lines, UDP
// datagrams and the id suffix every outgoing message gets. Pure functions, so
// the transport only moves bytes and the rules can be checked in isolation.
namespace LinkCodec {

// The 8-character key shared with the classroom server.
QByteArray defaultKey();

// XOR-s every byte with each key character in turn. Applying it twice gives
// back the input (XOR commutes), so the same call unscrambles.
QByteArray scramble(const QByteArray &bytes, const QByteArray &key = defaultKey());
void scrambleInPlace(QByteArray &bytes, const QByteArray &key = defaultKey());
inline QByteArray unscramble(const QByteArray &bytes, const QByteArray &key = defaultKey())
{
    return scramble(bytes, key);
}

// "AES" + Base64(scrambled UTF-8 message) + line feed.
QByteArray encodeTcpFrame(const QString &message, const QByteArray &key = defaultKey());
// One received line (without its line feed): Base64-decoded, unscrambled,
// UTF-8 decoded. *ok is false when the line is not valid Base64; the text is
// then whatever the tolerant decoder produced.
QString decodeTcpLine(const QByteArray &line, bool *ok = nullptr, const QByteArray &key = defaultKey());

// Removes every complete line from buffer and returns them in order (without
// line feeds); the unfinished rest stays in buffer.
QList<QByteArray> takeLines(QByteArray &buffer);

// Client datagram: length (2 bytes LE, whole datagram), teacher id and lesson
// id (6 bytes LE each), the message; all scrambled except the length, which
// is written afterwards, then one plain line feed.
QByteArray encodeUdpDatagram(const QString &message, quint64 teacherId, quint64 lessonId,
                             const QByteArray &key = defaultKey());

// Server datagram: records of 2 bytes length (LE, whole record), the
// scrambled message and a line feed. Parsing stops at the first bad record;
// the records before it are kept.
struct UdpRecords
{
    QStringList messages;
    bool complete = true;   // false when a bad record ended the parsing
    QString error;          // why it ended
};
UdpRecords decodeUdpDatagram(const QByteArray &datagram, const QByteArray &key = defaultKey());
// The server side of the same format (used by stand-ins and benchmarks).
QByteArray encodeUdpRecord(const QString &message, const QByteArray &key = defaultKey());

// The message as it goes on the wire before framing: "viz__viz" appended,
// every "}viz__viz" removed, then the "userId"/"lessonId" keys appended.
QString appendIdSuffix(const QString &message, const QString &userId, const QString &lessonId);
// The enter request gets "flag", "logTime", "plat" and "userName" at the start
// of its first "content" object; other messages are returned unchanged. The
// platform letter is "T" for the teacher's seat, "S" for a student's account.
QString rewriteEnterRoom(const QString &message, const QString &flag, const QString &logTime,
                         const QString &userName, const QString &plat = QStringLiteral("T"));

} // namespace LinkCodec
