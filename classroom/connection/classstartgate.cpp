/*
 * Strips an optional number prefix and SYSTEM marker, parses the rest, and lets through only the
 * listed command names of the system and auth domains.
 */
#include "classstartgate.h"

#include "messageformat.h"

#include <QRegularExpression>

namespace ClassStartGate {

bool leavesBeforeStart(const QString &text)
{
    // Both groups are optional, so the match succeeds at position 0: "0#SYSTEM{..." skips 8
    // characters, and plain JSON skips none.
    static const QRegularExpression prefix(QStringLiteral("^(\\d+#)?(SYSTEM)?"));
    const QRegularExpressionMatch match = prefix.match(text);
    const MessageFormat::Body body = MessageFormat::parseBody(text.midRef(match.capturedLength()));
    if (body.status != MessageFormat::Body::Object)
        return false;
    if (body.domain == QLatin1String("system"))
        return body.command == QLatin1String("startClass");
    if (body.domain == QLatin1String("auth"))
        return body.command == QLatin1String("enterRoom") || body.command == QLatin1String("exit")
            || body.command == QLatin1String("finishResp") || body.command == QLatin1String("exitRequest");
    return false;
}

} // namespace ClassStartGate
