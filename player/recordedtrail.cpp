#include "recordedtrail.h"

#include "connection/messageformat.h"
#include "replaytrail.h"

namespace RecordedTrail {

Trail fromLines(const QStringList &lines)
{
    Trail trail;
    trail.commands.reserve(lines.size());
    bool started = false;
    qint64 last = 0;
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("domain"))) {
            ++trail.skippedLines;
            continue;
        }
        // A recorded line is a message envelope without its sequence number.
        const MessageFormat::Envelope envelope = MessageFormat::splitEnvelope(QStringLiteral("0#") + line);
        bool timeOk = false;
        const qint64 stamp = envelope.timeStamp.toLongLong(&timeOk);
        if (!envelope.valid || !timeOk || envelope.body.isEmpty()) {
            ++trail.skippedLines;
            continue;
        }
        if (!started) {
            trail.startMs = stamp;
            started = true;
        }
        // Saturating: a hostile stamp far before or after the start cannot overflow.
        qint64 relative = stamp < trail.startMs ? 0 : qMin<qint64>(stamp - trail.startMs, Q_INT64_C(1) << 40);
        relative = qMax(relative, last);
        last = relative;
        trail.commands.append(TimedCommand{relative, envelope.sender, envelope.body});
    }
    return trail;
}

Trail fromFile(const QByteArray &file)
{
    const ReplayTrail::Reading reading = ReplayTrail::decodeFile(file);
    Trail trail = fromLines(reading.lines);
    trail.error = reading.error;
    return trail;
}

} // namespace RecordedTrail
