#include "pingoutput.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace PingOutput {

namespace {

// Whole numbers of a text, ignoring the parts of decimals ("33.3%" gives 33).
QVector<qint64> integersBefore(const QStringRef &text)
{
    QVector<qint64> numbers;
    int i = 0;
    while (i < text.size()) {
        if (!text.at(i).isDigit() || text.at(i).unicode() > 127) {
            ++i;
            continue;
        }
        const bool fraction = i > 0 && (text.at(i - 1) == QLatin1Char('.') || text.at(i - 1) == QLatin1Char(','))
                              && i > 1 && text.at(i - 2).isDigit();
        int end = i;
        while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() <= 127)
            ++end;
        if (!fraction && end - i <= 9)   // counts beyond a billion are not ping counts
            numbers.append(text.mid(i, end - i).toLongLong());
        i = end;
    }
    return numbers;
}

double decimal(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text.toDouble();
}

} // namespace

Statistics parseIputils(const QString &output)
{
    Statistics s;
    const QVector<QStringRef> lines = output.splitRef(QLatin1Char('\n'));
    // "3 packets transmitted, 2 received, +1 errors, 33.3333% packet loss":
    // whatever the language, the first two counts before the '%' are sent and
    // received. The last such line wins (a scoped IPv6 target in the header
    // line holds a '%' too).
    for (const QStringRef &line : lines) {
        const int percent = line.indexOf(QLatin1Char('%'));
        if (percent < 0)
            continue;
        const QVector<qint64> numbers = integersBefore(line.left(percent));
        if (numbers.size() < 2)
            continue;
        s.sent = int(numbers.at(0));
        s.received = int(numbers.at(1));
    }
    // "rtt min/avg/max/mdev = 0.038/0.057/0.092/0.024 ms"
    static const QRegularExpression times(
        QStringLiteral("(\\d{1,9}(?:[.,]\\d{1,9})?)/(\\d{1,9}(?:[.,]\\d{1,9})?)/(\\d{1,9}(?:[.,]\\d{1,9})?)"));
    for (const QStringRef &line : lines) {
        const QRegularExpressionMatch m = times.match(line.toString());
        if (!m.hasMatch())
            continue;
        s.hasTimes = true;
        s.minMs = decimal(m.captured(1));
        s.averageMs = decimal(m.captured(2));
        s.maxMs = decimal(m.captured(3));
    }
    return s;
}

QString summaryText(const Statistics &s)
{
    if (!s.isValid())
        return QString();
    const int lost = s.lost();
    const QString counts = QStringLiteral("=%1=%2=%3(%4%)").arg(s.sent).arg(s.received).arg(lost).arg(qint64(lost) * 100 / s.sent);
    if (s.received == 0)
        return counts;
    // Echoes came back but no times were printed: there is nothing to average.
    const auto ms = [&](double value) { return s.hasTimes ? qint64(std::llround(value)) : 0; };
    return counts + QStringLiteral("()=%1=%2=%3").arg(ms(s.minMs)).arg(ms(s.maxMs)).arg(ms(s.averageMs));
}

QString normaliseIputils(const QByteArray &output)
{
    return summaryText(parseIputils(QString::fromLocal8Bit(output)));
}

QString keptCharacters(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || u == '(' || u == '%' || u == ')' || u == '=')
            kept.append(c);
    }
    return kept;
}

} // namespace PingOutput
