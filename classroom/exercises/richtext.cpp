/*
 * Filters HTML-like question text in a single left-to-right pass. Plain characters are copied, and
 * each tag is parsed by hand into a name and an attribute span. Only names on an allowed list are
 * written back, rebuilt from the name alone. tagEnd finds where a tag stops while skipping quoted
 * text, and fontColour pulls one simple colour out of a font tag's attributes. No state outlives a
 * call.
 */
#include "richtext.h"

#include <QRegularExpression>
#include <QSet>

namespace {

bool isNameStart(QChar c)
{
    // Only ASCII letters count, so a "<" before a digit, a space or a non-Latin letter starts no
    // tag.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The ">" that ends a tag whose attributes start at from, quotes respected;
// -1 when the tag never ends.
int tagEnd(const QString &text, int from)
{
    QChar quote;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes only the same quote mark ends them, so <b title="a>b"> ends at its last
        // ">".
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i;
        }
    }
    return -1;
}

// ' color="<colour>"' when the attributes name a plain colour (a name or a
// hexadecimal value), else nothing.
QString fontColour(const QString &attributes)
{
    // The attribute must stand at the start or after whitespace, so "bgcolor" does not match. The
    // value is at most 20 letters or digits with an optional "#": color="red" gives red, while
    // color="rgb(1,2,3)" gives no colour and a bare <font>.
    static const QRegularExpression colour(QStringLiteral("(?:^|\\s)color\\s*=\\s*[\"']?(#?[A-Za-z0-9]{1,20})(?=[\"'\\s/]|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = colour.match(attributes);
    return match.hasMatch() ? QStringLiteral(" color=\"%1\"").arg(match.captured(1)) : QString();
}

} // namespace

QString RichText::sanitize(const QString &text)
{
    static const QSet<QString> kept{QStringLiteral("b"),   QStringLiteral("strong"), QStringLiteral("i"),
                                    QStringLiteral("em"),  QStringLiteral("u"),      QStringLiteral("s"),
                                    QStringLiteral("sub"), QStringLiteral("sup"),    QStringLiteral("br"),
                                    QStringLiteral("p"),   QStringLiteral("div"),    QStringLiteral("span"),
                                    QStringLiteral("ul"),  QStringLiteral("ol"),     QStringLiteral("li"),
                                    QStringLiteral("pre"), QStringLiteral("h1"),     QStringLiteral("h2"),
                                    QStringLiteral("h3"),  QStringLiteral("h4"),     QStringLiteral("h5"),
                                    QStringLiteral("h6"),  QStringLiteral("font")};
    static const QSet<QString> droppedWithContent{QStringLiteral("script"), QStringLiteral("style"),
                                                  QStringLiteral("title"), QStringLiteral("head")};
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('<')) {
            // A stray ">" in the text is written as an entity; every other character passes
            // unchanged.
            out += c == QLatin1Char('>') ? QStringLiteral("&gt;") : QString(c);
            ++i;
            continue;
        }
        if (text.midRef(i, 4) == QLatin1String("<!--")) {
            const int end = text.indexOf(QLatin1String("-->"), i + 4);
            // An unterminated comment swallows the rest of the text.
            i = end < 0 ? text.size() : end + 3;
            continue;
        }
        int j = i + 1;
        const bool closing = j < text.size() && text.at(j) == QLatin1Char('/');
        if (closing)
            ++j;
        const int nameStart = j;
        // This covers a "<" at the very end, "< b", and "</" followed by no letter. The "<" is
        // escaped and scanning resumes at the next character.
        if (j >= text.size() || !isNameStart(text.at(j))) {
            out += QStringLiteral("&lt;");
            ++i;
            continue;
        }
        while (j < text.size() && isNameChar(text.at(j)))
            ++j;
        // Names are compared in lower case, so <B> and <b> are the same kept tag.
        const QString name = text.mid(nameStart, j - nameStart).toLower();
        const int end = tagEnd(text, j);
        // With no closing ">", only the "<" is escaped; the name and its attributes then pass
        // through as plain text.
        if (end < 0) {
            out += QStringLiteral("&lt;");
            ++i;
            continue;
        }
        i = end + 1;
        if (!closing && droppedWithContent.contains(name)) {
            // Skips to the end of the matching close tag. With none, everything after the opening
            // tag is dropped, so "<script>x" leaves nothing.
            const int close = text.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            const int closeEnd = close < 0 ? -1 : tagEnd(text, close + 2 + name.size());
            i = closeEnd < 0 ? text.size() : closeEnd + 1;
            continue;
        }
        // Unknown tags vanish, but i has already moved past them, so their inner text is kept: <a
        // href=x>link</a> gives link.
        if (!kept.contains(name))
            continue;
        // Attributes are never copied: <p class=x> becomes <p>, and <br/> becomes <br> because the
        // "/" sits only in the attribute span.
        if (closing)
            out += QStringLiteral("</") + name + QLatin1Char('>');
        else
            out += QLatin1Char('<') + name + (name == QLatin1String("font") ? fontColour(text.mid(j, end - j)) : QString())
                + QLatin1Char('>');
    }
    return out;
}
