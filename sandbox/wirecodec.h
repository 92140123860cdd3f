#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The classroom link's wire format as the server sees it: byte scrambling,
// Base64 lines over TCP, length-prefixed records over UDP, and the text
// envelopes ("sequence#sender#body") around every JSON command. Pure
// functions, shared by the classroom server and the scripted student bot.
namespace WireCodec {

inline constexpr const char *kScrambleKey = "Kp7tRw2Q";

// XOR every byte with each key character in turn. Its own inverse.
QByteArray scramble(const QByteArray &bytes, const QByteArray &key = QByteArray(kScrambleKey));

// --- TCP ---------------------------------------------------------------
// Client to server: "AES" + Base64(scrambled UTF-8) + "\n".
QByteArray encodeClientLine(const QString &message);
// Server to client: Base64(scrambled UTF-8) + "\n".
QByteArray encodeServerLine(const QString &message);

struct DecodedLine
{
    bool ok = false;
    QString message;
    QString error;
};
// One line without its line feed. A client line must carry the "AES" prefix
// and valid Base64; anything else is reported, never guessed at.
DecodedLine decodeClientLine(const QByteArray &line);
DecodedLine decodeServerLine(const QByteArray &line);

// Collects a TCP byte stream and hands out complete lines (without "\n");
// a line split across reads comes out once, after its line feed.
class LineSplitter
{
public:
    QList<QByteArray> append(const QByteArray &bytes);
    const QByteArray &pending() const { return m_pending; }
    void clear() { m_pending.clear(); }

private:
    QByteArray m_pending;
};

// --- UDP ---------------------------------------------------------------
// Client datagram: 2-byte LE total length, 6-byte LE user id, 6-byte LE lesson
// id, UTF-8 message (all scrambled, then the length written over bytes 0-1),
// then one unscrambled "\n".
QByteArray encodeClientDatagram(quint64 userId, quint64 lessonId, const QString &message);

struct ClientDatagram
{
    bool ok = false;
    QString error;
    quint64 userId = 0;
    quint64 lessonId = 0;
    QString message;
};
ClientDatagram decodeClientDatagram(const QByteArray &datagram);

// Server record: 2-byte LE length of the whole record, scrambled message, "\n".
QByteArray encodeServerRecord(const QString &message);
QByteArray encodeServerDatagram(const QStringList &messages);

struct ServerDatagram
{
    QStringList messages;
    bool complete = true; // false when parsing stopped at a bad record
};
// Records are taken while at least 4 bytes remain, the declared length fits
// and the record ends in "\n"; parsing stops at the first bad one.
ServerDatagram decodeServerDatagram(const QByteArray &datagram);

// --- Envelopes ---------------------------------------------------------
struct Envelope
{
    bool valid = false;
    QString sequence;   // "0" = not acknowledged
    QString sender;     // server envelopes only
    QString timestamp;  // server envelopes only
    bool system = false;// client envelopes: body was prefixed with "SYSTEM"
    QString body;       // the JSON text
};

// "seq#{sender:timestamp}#body"; split at the first and second "#", the
// sender between "{" and the first ":", the time stamp up to the first "}".
Envelope splitServerEnvelope(const QString &text);
QString buildServerEnvelope(const QString &sequence, const QString &sender, qint64 timestamp,
                            const QString &body);

// "seq#SYSTEM{...}" or "seq#{...}".
Envelope splitClientEnvelope(const QString &text);
QString buildClientEnvelope(const QString &sequence, const QString &body, bool system);

// The client transport's id suffix: "}" at the very end is replaced by
// ",\"userId\":\"U\",\"lessonId\":\"L\"}"; text without a closing brace keeps
// the marker "viz__viz" and gets the keys behind it.
QString appendIds(const QString &message, const QString &userId, const QString &lessonId);

} // namespace WireCodec
