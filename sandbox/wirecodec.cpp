/*
 * Turns classroom messages into wire bytes and back, all built on the byte-wise XOR in scramble.
 * TCP lines carry Base64 of the scrambled UTF-8 and end in a line feed, and LineSplitter cuts a
 * stream into such lines. UDP datagrams put a clear two-byte little-endian length in front.
 * Envelopes are split after decoding and built before encoding.
 */
#include "wirecodec.h"

namespace WireCodec {

namespace {

// Assembles count bytes from offset, last byte first so it ends up most significant: bytes 0x11
// 0x00 with count 2 give 17.
quint64 readLittleEndian(const QByteArray &bytes, int offset, int count)
{
    quint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes.at(offset + i));
    return value;
}

// Writes the low count bytes of value, lowest first; bits above count*8 are dropped, so two bytes
// hold at most 65535.
void writeLittleEndian(QByteArray &bytes, int offset, quint64 value, int count)
{
    for (int i = 0; i < count; ++i) {
        bytes[offset + i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

DecodedLine decodeBase64Message(const QByteArray &base64)
{
    DecodedLine result;
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        result.error = QStringLiteral("not Base64");
        return result;
    }
    result.ok = true;
    result.message = QString::fromUtf8(scramble(*decoded));
    return result;
}

} // namespace

QByteArray scramble(const QByteArray &bytes, const QByteArray &key)
{
    // XOR-ing with every key character in turn is XOR-ing with their combined value.
    char combined = 0;
    for (char k : key)
        combined = static_cast<char>(combined ^ k);
    QByteArray out = bytes;
    for (char &c : out)
        c = static_cast<char>(c ^ combined);
    return out;
}

QByteArray encodeClientLine(const QString &message)
{
    return QByteArrayLiteral("AES") + scramble(message.toUtf8()).toBase64() + '\n';
}

QByteArray encodeServerLine(const QString &message)
{
    return scramble(message.toUtf8()).toBase64() + '\n';
}

DecodedLine decodeClientLine(const QByteArray &line)
{
    QByteArray text = line;
    // A CRLF ending leaves the CR on the line, and the CR would fail the Base64 check.
    if (text.endsWith('\r'))
        text.chop(1);
    if (!text.startsWith("AES")) {
        DecodedLine result;
        result.error = QStringLiteral("missing AES prefix");
        return result;
    }
    return decodeBase64Message(text.mid(3));
}

DecodedLine decodeServerLine(const QByteArray &line)
{
    return decodeBase64Message(line);
}

QList<QByteArray> LineSplitter::append(const QByteArray &bytes)
{
    m_pending += bytes;
    QList<QByteArray> lines;
    int start = 0;
    // Each pass takes the text up to the next line feed, and empty lines come out as empty
    // entries. For "ab\ncd" then "e\n", the first call returns "ab" and keeps "cd", and the second
    // returns "cde".
    for (int end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
        lines << m_pending.mid(start, end - start);
        start = end + 1;
    }
    m_pending.remove(0, start);
    return lines;
}

QByteArray encodeClientDatagram(quint64 userId, quint64 lessonId, const QString &message)
{
    QByteArray plain(14, '\0');
    writeLittleEndian(plain, 2, userId, 6);
    writeLittleEndian(plain, 8, lessonId, 6);
    plain += message.toUtf8();
    QByteArray datagram = scramble(plain) + '\n';
    // The length is written after scrambling, so it stays in clear and counts the line feed:
    // message "hi" gives 14+2+1 = 17 bytes, stored as 0x11 0x00.
    writeLittleEndian(datagram, 0, static_cast<quint64>(datagram.size()), 2);
    return datagram;
}

ClientDatagram decodeClientDatagram(const QByteArray &datagram)
{
    ClientDatagram result;
    if (datagram.size() < 15) {
        result.error = QStringLiteral("datagram of %1 bytes is shorter than its header").arg(datagram.size());
        return result;
    }
    const auto declared = readLittleEndian(datagram, 0, 2);
    if (declared != static_cast<quint64>(datagram.size())) {
        result.error = QStringLiteral("declared length %1, datagram has %2 bytes").arg(declared).arg(datagram.size());
        return result;
    }
    if (!datagram.endsWith('\n')) {
        result.error = QStringLiteral("datagram does not end in a line feed");
        return result;
    }
    // Cutting the clear length and the final line feed leaves the scrambled header and message;
    // because scramble works byte by byte, the user id now starts at offset 0.
    const QByteArray plain = scramble(datagram.mid(2, datagram.size() - 3));
    result.userId = readLittleEndian(plain, 0, 6);
    result.lessonId = readLittleEndian(plain, 6, 6);
    result.message = QString::fromUtf8(plain.mid(12));
    result.ok = true;
    return result;
}

QByteArray encodeServerRecord(const QString &message)
{
    QByteArray record = QByteArray(2, '\0') + scramble(message.toUtf8()) + '\n';
    writeLittleEndian(record, 0, static_cast<quint64>(record.size()), 2);
    return record;
}

QByteArray encodeServerDatagram(const QStringList &messages)
{
    QByteArray datagram;
    for (const auto &m : messages)
        datagram += encodeServerRecord(m);
    return datagram;
}

ServerDatagram decodeServerDatagram(const QByteArray &datagram)
{
    ServerDatagram result;
    int offset = 0;
    while (offset < datagram.size()) {
        const int remaining = datagram.size() - offset;
        if (remaining < 4) {
            result.complete = false;
            break;
        }
        const int length = static_cast<int>(readLittleEndian(datagram, offset, 2));
        // A length below 3 cannot hold its prefix and line feed, and a length of zero would leave
        // the loop stuck. A bad record stops parsing, but the messages already taken are kept.
        if (length < 3 || length > remaining || datagram.at(offset + length - 1) != '\n') {
            result.complete = false;
            break;
        }
        // With records of 5 and 7 bytes, the offsets go 0, 5, then 12, where the loop ends.
        result.messages << QString::fromUtf8(scramble(datagram.mid(offset + 2, length - 3)));
        offset += length;
    }
    return result;
}

Envelope splitServerEnvelope(const QString &text)
{
    Envelope e;
    const int first = text.indexOf(QLatin1Char('#'));
    const int second = first < 0 ? -1 : text.indexOf(QLatin1Char('#'), first + 1);
    if (second < 0)
        return e;
    const QString senderBlock = text.mid(first + 1, second - first - 1);
    const int colon = senderBlock.indexOf(QLatin1Char(':'));
    const int close = senderBlock.indexOf(QLatin1Char('}'));
    // The first '}' may not come before the first ':'. "7#{1001:123}#{...}" gives sequence 7,
    // sender 1001, time stamp 123. A body may hold more '#'.
    if (!senderBlock.startsWith(QLatin1Char('{')) || colon < 0 || close < colon)
        return e;
    e.sequence = text.left(first);
    e.sender = senderBlock.mid(1, colon - 1);
    e.timestamp = senderBlock.mid(colon + 1, close - colon - 1);
    e.body = text.mid(second + 1);
    e.valid = true;
    return e;
}

QString buildServerEnvelope(const QString &sequence, const QString &sender, qint64 timestamp,
                            const QString &body)
{
    return sequence + QStringLiteral("#{") + sender + QLatin1Char(':') + QString::number(timestamp)
        + QStringLiteral("}#") + body;
}

Envelope splitClientEnvelope(const QString &text)
{
    Envelope e;
    const int first = text.indexOf(QLatin1Char('#'));
    // Rejects text without '#' and text whose sequence would be empty.
    if (first <= 0)
        return e;
    e.sequence = text.left(first);
    bool numeric = false;
    e.sequence.toLongLong(&numeric);
    if (!numeric)
        return e;
    e.body = text.mid(first + 1);
    if (e.body.startsWith(QLatin1String("SYSTEM"))) {
        e.system = true;
        e.body.remove(0, 6);
    }
    e.valid = true;
    return e;
}

QString buildClientEnvelope(const QString &sequence, const QString &body, bool system)
{
    return sequence + QLatin1Char('#') + (system ? QStringLiteral("SYSTEM") : QString()) + body;
}

QString appendIds(const QString &message, const QString &userId, const QString &lessonId)
{
    // The marker lets remove take out a closing brace only when it ends the text: "{\"a\":1}"
    // becomes "{\"a\":1" before the keys and a new brace are added.
    QString text = message + QStringLiteral("viz__viz");
    text.remove(QStringLiteral("}viz__viz"));
    return text + QStringLiteral(",\"userId\":\"%1\",\"lessonId\":\"%2\"}").arg(userId, lessonId);
}

} // namespace WireCodec
