// WireCodec (the sandbox server's side of the link): client lines and
// datagrams, the line splitter and the envelopes.

#include "fuzzsupport.h"
#include "wirecodec.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);

    WireCodec::decodeClientLine(input);
    WireCodec::decodeServerLine(input);

    // Feeding the stream in two parts gives the lines of one part.
    WireCodec::LineSplitter whole;
    const QList<QByteArray> allLines = whole.append(input);
    WireCodec::LineSplitter split;
    QList<QByteArray> splitLines = split.append(input.left(int(size / 3)));
    splitLines += split.append(input.mid(int(size / 3)));
    if (splitLines != allLines || split.pending() != whole.pending())
        abort();
    for (const QByteArray &line : allLines)
        WireCodec::decodeClientLine(line);

    const WireCodec::ClientDatagram client = WireCodec::decodeClientDatagram(input);
    if (!client.ok && client.error.isEmpty())
        abort();
    WireCodec::decodeServerDatagram(input);

    const QString text = FuzzSupport::text(data, size);
    WireCodec::splitServerEnvelope(text);
    WireCodec::splitClientEnvelope(text);
    WireCodec::appendIds(text, QStringLiteral("1001"), QStringLiteral("2002"));

    // Round trips of what the server and the bot write. Decoding stops at a
    // NUL byte (no JSON text carries one), so such texts are left out.
    if (text.contains(QChar(0)))
        return 0;
    const WireCodec::DecodedLine line = WireCodec::decodeClientLine(WireCodec::encodeClientLine(text).chopped(1));
    if (!line.ok || line.message != text)
        abort();
    if (text.toUtf8().size() + 15 <= 0xffff) {
        const WireCodec::ClientDatagram datagram =
            WireCodec::decodeClientDatagram(WireCodec::encodeClientDatagram(1001, 2002, text));
        if (!datagram.ok || datagram.message != text || datagram.userId != 1001 || datagram.lessonId != 2002)
            abort();
    }
    return 0;
}
