#include "replaytrail.h"

#include "parallelchunks.h"
#include "scramble.h"

#include <QVector>
#include <vector>

#include <QDataStream>
#include <QtEndian>

namespace ReplayTrail {

QString encodeLine(const QByteArray &utf8Line)
{
    return QString::fromLatin1(Scramble::apply(utf8Line).toBase64());
}

QByteArray decodeLine(const QString &stored)
{
    return Scramble::apply(QByteArray::fromBase64(stored.toLatin1()));
}

QByteArray encodeFile(const QStringList &lines)
{
    QByteArray file;
    QDataStream stream(&file, QIODevice::WriteOnly);
    for (const QString &line : lines)
        stream << encodeLine(line.toUtf8());
    return file;
}

Reading decodeFile(const QByteArray &file, int maxLines)
{
    // QDataStream's own QString reading sizes its buffer from the record's
    // byte count before reading; a hostile count would ask for gigabytes, so
    // the records are found here against the bytes actually present first.
    Reading reading;
    const auto *data = reinterpret_cast<const uchar *>(file.constData());
    const qsizetype size = file.size();
    struct Record
    {
        qsizetype pos;
        qint64 bytes;            // -1: a null string (an empty line)
    };
    std::vector<Record> records;
    qsizetype pos = 0;
    while (pos < size) {
        if (maxLines >= 0 && int(records.size()) >= maxLines) {
            reading.whole = false;
            break;
        }
        if (size - pos < 4) {
            reading.error = QStringLiteral("truncated record length at byte %1").arg(pos);
            break;
        }
        const quint32 bytes = qFromBigEndian<quint32>(data + pos);
        pos += 4;
        if (bytes == 0xffffffffu) {
            records.push_back(Record{pos, -1});
            continue;
        }
        if (bytes % 2 != 0 || qsizetype(bytes) > size - pos) {
            reading.error = QStringLiteral("broken record of %1 bytes at byte %2").arg(bytes).arg(pos - 4);
            break;
        }
        records.push_back(Record{pos, qint64(bytes)});
        pos += bytes;
    }

    // The records decode independently; a long file is decoded on all cores.
    const int count = int(records.size());
    QVector<QString> lines(count);
    runInChunks(count, [&](int begin, int end, int) {
        for (int r = begin; r < end; ++r) {
            const Record &record = records[size_t(r)];
            if (record.bytes < 0)
                continue;
            // The stored text is Base64, so only its low bytes matter; any
            // other character is no Base64 digit and is skipped like one.
            const int chars = int(record.bytes / 2);
            QByteArray base64(chars, Qt::Uninitialized);
            char *out = base64.data();
            const uchar *in = data + record.pos;
            for (int i = 0; i < chars; ++i)
                out[i] = in[2 * i] != 0 ? '?' : char(in[2 * i + 1]);
            lines[r] = QString::fromUtf8(Scramble::apply(QByteArray::fromBase64(base64)));
        }
    });
    reading.lines.reserve(count);
    for (QString &line : lines)
        reading.lines.append(std::move(line));
    reading.complete = reading.error.isEmpty();
    return reading;
}

} // namespace ReplayTrail
