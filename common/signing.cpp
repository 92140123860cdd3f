/*
 * Builds signed request text: paramText joins the map's pairs in key order, the MD5 helpers digest
 * it, and signedText or signature combine both.
 */
#include "signing.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>

namespace Signing {

QString paramText(const Params &params)
{
    QStringList pairs;
    pairs.reserve(params.size());
    // QMap iterates by ascending key, so {b:2, a:1} gives "a=1&b=2" whatever order the pairs were
    // inserted in.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value();
    return pairs.join(QLatin1Char('&'));
}

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString md5HexUpper(const QString &utf8Text)
{
    return md5Hex(utf8Text.toUtf8()).toUpper();
}

QString signedText(const Params &params)
{
    const QString text = paramText(params);
    return text + QLatin1String("&sign=") + md5HexUpper(text);
}

QString signature(Params params, Digest digest, TextBytes bytes)
{
    // params is a copy, so dropping "sign" leaves the caller's map intact, and a map that already
    // carries its signature digests like one without it.
    params.remove(QStringLiteral("sign"));
    const QString text = paramText(params);
    const QString hex = md5Hex(bytes == TextBytes::Latin1 ? text.toLatin1() : text.toUtf8());
    return digest == Digest::Upper ? hex.toUpper() : hex;
}

QString timestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
}

} // namespace Signing

namespace Signing {

QString signedText(const Params &params, TextBytes bytes)
{
    return paramText(params) + QLatin1String("&sign=") + signature(params, Digest::Upper, bytes);
}

} // namespace Signing
