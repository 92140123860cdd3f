/*
 * Builds signing rules and checks a request's "sign" parameter against them. The factories build
 * on one another, so all rules share the same defaults. A check takes every parameter except
 * "sign" and sorts them by UTF-16 code units. It joins them as key=value with "&", encodes that
 * text in UTF-8 or Latin-1, and compares the MD5 hex of those bytes, cased as the rule says, with
 * the given sign.
 */
#include "signingrule.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>

// Only the source is set; the digest stays None, so verify accepts any request under this rule.
SigningRule SigningRule::unsigned_(Source source)
{
    SigningRule rule;
    rule.source = source;
    return rule;
}

SigningRule SigningRule::form(Digest digest, bool tokenRequired, Encoding encoding)
{
    SigningRule rule = unsigned_(Source::Form);
    rule.digest = digest;
    rule.encoding = encoding;
    rule.tokenRequired = tokenRequired;
    return rule;
}

// Built on form and then given another source; note that encoding and tokenRequired come in the
// opposite order to form's arguments.
SigningRule SigningRule::query(Digest digest, Encoding encoding, bool tokenRequired)
{
    SigningRule rule = form(digest, tokenRequired, encoding);
    rule.source = Source::Query;
    return rule;
}

namespace SandboxSigning {

QString paramText(const QMap<QString, QString> &params)
{
    QStringList keys;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        keys << it.key();
    // Sorted here by the code units themselves rather than trusting a container's order.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    });
    QString text;
    for (const QString &key : keys) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        // Nothing is escaped, so a value holding "&" or "=" enters the text as it is.
        text += key + QLatin1Char('=') + params.value(key);
    }
    return text;
}

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace SandboxSigning

namespace SigningCheck {

QByteArray textBytes(const Params &params, SigningRule::Encoding encoding, bool latin1)
{
    // The copy lets "sign" be removed without touching the caller's map.
    Params unsignedParams = params;
    unsignedParams.remove(QStringLiteral("sign"));
    const QString text = SandboxSigning::paramText(unsignedParams);
    if (encoding == SigningRule::Encoding::Latin1 || (encoding == SigningRule::Encoding::Utf8OrLatin1 && latin1))
        return text.toLatin1();
    return text.toUtf8();
}

QString expectedSign(SigningRule::Digest digest, const QByteArray &bytes)
{
    const QString hex = SandboxSigning::md5Hex(bytes);
    // Lower and None both keep md5Hex's lower case.
    return digest == SigningRule::Digest::Upper ? hex.toUpper() : hex;
}

Result verify(const Params &params, const SigningRule &rule)
{
    Result result;
    if (rule.digest == SigningRule::Digest::None) {
        result.ok = true;
        return result;
    }
    const QString given = params.value(QStringLiteral("sign"));
    // UTF-8 is tried first, and Latin-1 second only for Utf8OrLatin1; for pure ASCII text both
    // passes hash the same bytes.
    const bool tryLatin1 = rule.encoding == SigningRule::Encoding::Utf8OrLatin1;
    for (bool latin1 : {false, true}) {
        if (latin1 && !tryLatin1)
            break;
        const QString expected = expectedSign(rule.digest, textBytes(params, rule.encoding, latin1));
        // Only the first candidate is kept for the log, even when a later one matches.
        if (result.expected.isEmpty())
            result.expected = expected;
        // A missing "sign" never matches, whatever the candidates are.
        if (params.contains(QStringLiteral("sign")) && given == expected) {
            result.ok = true;
            return result;
        }
    }
    return result;
}

} // namespace SigningCheck
