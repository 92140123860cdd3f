#include "replaytrail.h"

#include "scramble.h"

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

Reading decodeFile(const QByteArray &file)
{
    // QDataStream's own QString reading sizes its buffer from the record's
    // byte count before reading; a hostile count would ask for gigabytes, so
    // the records are read here against the bytes actually present.
    Reading reading;
    const auto *data = reinterpret_cast<const uchar *>(file.constData());
    const qsizetype size = file.size();
    qsizetype pos = 0;
    while (pos < size) {
        if (size - pos < 4) {
            reading.error = QStringLiteral("truncated record length at byte %1").arg(pos);
            return reading;
        }
        const quint32 bytes = qFromBigEndian<quint32>(data + pos);
        pos += 4;
        if (bytes == 0xffffffffu) {   // a null QString: an empty line
            reading.lines.append(QString());
            continue;
        }
        if (bytes % 2 != 0 || qsizetype(bytes) > size - pos) {
            reading.error = QStringLiteral("broken record of %1 bytes at byte %2").arg(bytes).arg(pos - 4);
            return reading;
        }
        // The stored text is Base64, so only its low bytes matter; any other
        // character is no Base64 digit and is skipped like one.
        QByteArray base64(int(bytes / 2), Qt::Uninitialized);
        char *out = base64.data();
        for (quint32 i = 0; i < bytes / 2; ++i)
            out[i] = data[pos + 2 * i] != 0 ? '?' : char(data[pos + 2 * i + 1]);
        reading.lines.append(QString::fromUtf8(Scramble::apply(QByteArray::fromBase64(base64))));
        pos += bytes;
    }
    reading.complete = true;
    return reading;
}

} // namespace ReplayTrail
