/*
 * Holds the single process-wide LobbyGlobals, created on first use, and derives the numeric
 * version code.
 */
#include "lobbyglobals.h"

#include <QStringList>

LobbyGlobals &LobbyGlobals::instance()
{
    static LobbyGlobals globals;
    return globals;
}

// Missing parts count as zero, so "1" gives "10000".
QString versionCodeFor(const QString &appVersion)
{
    const QStringList parts = appVersion.split(QLatin1Char('.'));
    return QStringLiteral("%1%2%3")
        .arg(parts.value(0).toInt())
        .arg(parts.value(1).toInt(), 2, 10, QLatin1Char('0'))
        .arg(parts.value(2).toInt(), 2, 10, QLatin1Char('0'));
}
