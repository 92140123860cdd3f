/*
 * Turns JSON values read from command texts into texts or finite numbers, and escapes texts so
 * they can sit between the quotes of a JSON string. field reads through text. number for a JSON
 * value falls back to the text overload for anything that is not a number. As a result, a number
 * and its decimal text read alike everywhere.
 */
#include "jsontext.h"

#include <algorithm>
#include <cmath>

namespace JsonText {

QString text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers go through qlonglong, so 1234567 gives "1234567" instead of the
        // general-format "1.23457e+06". The magnitude bound keeps the cast well inside the
        // qlonglong range.
        if (std::floor(number) == number && std::fabs(number) < 1e15)
            return QString::number(static_cast<qlonglong>(number));
        return QString::number(number);
    }
    return QString();
}

QString field(const QJsonObject &object, const char *key)
{
    return text(object.value(QLatin1String(key)));
}

double number(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double n = value.toDouble();
        return std::isfinite(n) ? n : 0.0;
    }
    // Strings are parsed as decimal text. A bool, null, array or object gives an empty text and so
    // reads as 0.
    return number(value.toString());
}

double number(const QString &text, bool *ok)
{
    bool parsed = false;
    const double n = text.toDouble(&parsed);
    const bool finite = parsed && std::isfinite(n);
    if (ok)
        *ok = finite;
    return finite ? n : 0.0;
}

QString escaped(const QString &text)
{
    const auto needsEscape = [](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() < 0x20;
    };
    // Fast path: the common case returns the same text without building a copy.
    if (std::none_of(text.cbegin(), text.cend(), needsEscape))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

} // namespace JsonText
