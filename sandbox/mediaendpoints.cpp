/*
 * Hands out the classroom's media keys on two signed form routes, deriving each key from the
 * request's own parameters by MD5, so the same inputs always give the same key. mediaEndpoints
 * builds the route rows with one form rule that both rows share. Each handler reads its
 * parameters, checks their shape, and answers either a fail with a short message or a success
 * object holding the key. MediaKeys computes the keys, so tests can work out the expected values
 * themselves.
 */
#include "mediaendpoints.h"

#include "signingrule.h"

#include <QJsonObject>

namespace MediaKeys {

// The result is "key-" followed by the first 16 hex digits of the MD5 of "<channel>|<user>". The
// '|' keeps ("ab","c") and ("a","bc") apart.
QString channelKey(const QString &channelName, const QString &userId)
{
    return QStringLiteral("key-") + SandboxSigning::md5Hex((channelName + QLatin1Char('|') + userId).toUtf8()).left(16);
}

// The result is "sig-" followed by the first 24 hex digits of the MD5 of the whole key text.
QString mediaSignature(const QString &key)
{
    return QStringLiteral("sig-") + SandboxSigning::md5Hex(key.toUtf8()).left(24);
}

} // namespace MediaKeys

namespace {

// A parameter the request lacks comes back as an empty string, so the handlers check for
// emptiness, not for presence.
QString param(const WebRequest &r, const char *key)
{
    return r.params.value(QString::fromLatin1(key));
}

WebAnswer dynamicKey(const WebRequest &r, WebService &)
{
    const QString channel = param(r, "channelName");
    const QString user = param(r, "uId");
    // The name must start with "QiroThSd" and continue past it. A bare "QiroThSd", 8 characters
    // long, has no lesson part and is refused.
    if (!channel.startsWith(QLatin1String("QiroThSd")) || channel.size() == 8)
        return WebAnswer::fail(QStringLiteral("channelName error"));
    if (user.isEmpty())
        return WebAnswer::fail(QStringLiteral("uId error"));
    return WebAnswer::success(QJsonObject{{QStringLiteral("channelKey"), MediaKeys::channelKey(channel, user)}});
}

WebAnswer qqSign(const WebRequest &r, WebService &)
{
    // key = "<seconds since the epoch>|<user id>"
    const QString key = param(r, "key");
    // For example, "123|42" splits into "123" and "42" and is accepted. "123" alone, or "123|",
    // fails. The number is only parsed and is never compared with the clock.
    const QStringList parts = key.split(QLatin1Char('|'));
    bool secondsOk = false;
    if (parts.size() != 2 || parts.at(1).isEmpty())
        return WebAnswer::fail(QStringLiteral("key error"));
    parts.at(0).toLongLong(&secondsOk);
    if (!secondsOk)
        return WebAnswer::fail(QStringLiteral("key error"));
    return WebAnswer::success(QJsonObject{{QStringLiteral("qqSign"), MediaKeys::mediaSignature(key)}});
}

} // namespace

QList<WebService::Endpoint> mediaEndpoints()
{
    // Both rows use the same form rule: an upper-case digest over Latin-1 text.
    const auto latin1Form = SigningRule::form(SigningRule::Digest::Upper, true, SigningRule::Encoding::Latin1);
    return {
        {QStringLiteral("/lesson/getQQSign"), latin1Form, qqSign},
        {QStringLiteral("/getDynamicKey"), latin1Form, dynamicKey},
    };
}
