#include "recordedtrail.h"

#include "connection/messageformat.h"
#include "parallelchunks.h"
#include "replaytrail.h"

namespace RecordedTrail {

Trail fromLines(const QStringList &lines)
{
    // Every line is read on its own (on all cores for a long recording);
    // the times are then taken in recorded order.
    struct Read
    {
        bool ok = false;
        qint64 stamp = 0;
        QString sender;
        QString body;
    };
    QVector<Read> read(lines.size());
    runInChunks(lines.size(), [&](int begin, int end, int) {
        for (int i = begin; i < end; ++i) {
            const QString &line = lines.at(i);
            if (!line.contains(QLatin1String("domain")))
                continue;
            // A recorded line is a message envelope without its sequence number.
            const MessageFormat::Envelope envelope = MessageFormat::splitEnvelope(QStringLiteral("0#") + line);
            bool timeOk = false;
            const qint64 stamp = envelope.timeStamp.toLongLong(&timeOk);
            if (!envelope.valid || !timeOk || envelope.body.isEmpty())
                continue;
            read[i] = Read{true, stamp, envelope.sender, envelope.body};
        }
    });

    Trail trail;
    trail.commands.reserve(lines.size());
    bool started = false;
    qint64 last = 0;
    for (Read &line : read) {
        if (!line.ok) {
            ++trail.skippedLines;
            continue;
        }
        if (!started) {
            trail.startMs = line.stamp;
            started = true;
        }
        // Saturating: a hostile stamp far before or after the start cannot overflow.
        // (The difference of two stamps in unsigned arithmetic is exact even
        // where the signed one would overflow.)
        const quint64 since = quint64(line.stamp) - quint64(trail.startMs);
        qint64 relative = line.stamp < trail.startMs ? 0 : qint64(qMin<quint64>(since, quint64(1) << 40));
        relative = qMax(relative, last);
        last = relative;
        trail.commands.append(TimedCommand{relative, std::move(line.sender), std::move(line.body)});
    }
    return trail;
}

Trail fromFile(const QByteArray &file, int maxLines)
{
    const ReplayTrail::Reading reading = ReplayTrail::decodeFile(file, maxLines);
    Trail trail = fromLines(reading.lines);
    trail.error = reading.error;
    trail.whole = reading.whole;
    return trail;
}

} // namespace RecordedTrail
