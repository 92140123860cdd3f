// LineBuffer: the TCP byte stream cut into lines, with its bound on a line
// that never ends. The input is cut into reads at the bytes after each 0xff
// (the 0xff itself is data too) and fed with a small bound, so that long
// lines and their dropping are reached quickly.

#include "connection/linkcodec.h"
#include "connection/linkreading.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    QList<QByteArray> reads;
    int from = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (quint8(input.at(i)) == 0xff) {
            reads << input.mid(from, i + 1 - from);
            from = i + 1;
        }
    }
    reads << input.mid(from);

    constexpr int maxLine = 64;
    LineBuffer buffer(maxLine);
    QList<QByteArray> lines;
    int dropped = 0;
    int largestRead = 0;
    for (const QByteArray &read : qAsConst(reads)) {
        largestRead = qMax(largestRead, read.size());
        const QList<QByteArray> got = buffer.append(read, &dropped);
        for (const QByteArray &line : got)
            if (line.contains('\n'))
                abort();
        lines += got;
        // What waits for its line feed stays within the bound and one read.
        if (buffer.pendingBytes() > maxLine + largestRead || buffer.pendingBytes() < 0)
            abort();
        if (buffer.discarding() && buffer.pendingBytes() != 0)
            abort();
    }

    // Without a dropped line, the lines are those of the whole stream at
    // once, and what is left is the unfinished last line.
    if (dropped == 0) {
        QByteArray whole = input;
        if (lines != LinkCodec::takeLines(whole) || whole.size() != buffer.pendingBytes())
            abort();
    } else if (lines.size() > input.count('\n')) {
        abort();
    }
    buffer.clear();
    if (buffer.pendingBytes() != 0 || buffer.discarding())
        abort();
    return 0;
}
