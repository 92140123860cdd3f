// LinkCodec: received TCP lines, the TCP byte stream, server datagrams and
// the text rewriting of outgoing messages.

#include "connection/linkcodec.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);

    bool ok = false;
    // The one-pass decoder agrees with strict Base64, XOR and UTF-8 in turn,
    // and so does the encoder with UTF-8, XOR and Base64.
    const QByteArray trimmed = input.endsWith('\r') ? input.chopped(1) : input;
    const auto strict = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    const QString decoded = LinkCodec::decodeTcpLine(input, &ok);
    if (ok != bool(strict)
        || decoded != QString::fromUtf8(LinkCodec::unscramble(strict ? *strict : QByteArray::fromBase64(trimmed))))
        abort();
    const QString asText = FuzzSupport::text(data, size);
    if (LinkCodec::encodeTcpFrame(asText) != "AES" + LinkCodec::scramble(asText.toUtf8()).toBase64() + '\n')
        abort();
    // A stream that arrives in two reads gives the same lines as in one.
    QByteArray whole = input;
    const QList<QByteArray> allLines = LinkCodec::takeLines(whole);
    QByteArray split = input.left(int(size / 2));
    QList<QByteArray> splitLines = LinkCodec::takeLines(split);
    split.append(input.mid(int(size / 2)));
    splitLines += LinkCodec::takeLines(split);
    if (splitLines != allLines || split != whole)
        abort();
    for (const QByteArray &line : allLines)
        LinkCodec::decodeTcpLine(line);

    if (LinkCodec::unscramble(LinkCodec::scramble(input)) != input)
        abort();

    const LinkCodec::UdpRecords records = LinkCodec::decodeUdpDatagram(input);
    if (!records.complete && records.error.isEmpty())
        abort();

    const QString text = FuzzSupport::text(data, size);
    LinkCodec::appendIdSuffix(text, QStringLiteral("1001"), QStringLiteral("2002"));
    LinkCodec::rewriteEnterRoom(text, QStringLiteral("1"), QStringLiteral("2026-12-12 09:00:00"),
                                QStringLiteral("name"));
    // What a stand-in server encodes comes back unchanged (up to a NUL byte,
    // where decoding stops; no JSON text carries one). A record needs at
    // least 4 bytes, so an empty message is not one.
    const LinkCodec::UdpRecords echo = LinkCodec::decodeUdpDatagram(LinkCodec::encodeUdpRecord(text));
    if (!text.isEmpty() && !text.contains(QChar(0)) && text.toUtf8().size() + 3 <= 0xffff && (echo.messages != QStringList{text} || !echo.complete))
        abort();
    LinkCodec::encodeUdpDatagram(text, 1001, 2002);
    return 0;
}
