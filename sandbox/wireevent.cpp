/*
 * Formats one event as a single log line, showing In as "<<", Out as ">>", and "-" for an empty
 * user or lesson id.
 */
#include "wireevent.h"

QString WireEvent::describe() const
{
    return QStringLiteral("%1 %2 %3 %4 user=%5 lesson=%6 [%7] %8")
        .arg(direction == In ? QStringLiteral("<<") : QStringLiteral(">>"),
             transport == Tcp ? QStringLiteral("TCP") : QStringLiteral("UDP"), listener, peer,
             userId.isEmpty() ? QStringLiteral("-") : userId, lessonId.isEmpty() ? QStringLiteral("-") : lessonId,
             note, text);
}
