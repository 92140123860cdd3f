/*
 * Holds the plain rules behind the line checks, so the handler and the ping threads share one
 * reading of results. A ping text becomes a Measurement, a loss and delay pair becomes a Rating,
 * and result maps become the JSON texts for the classroom server and the upload. Nothing here
 * keeps state except the static list of names.
 */
#include "linequality.h"

#include "pingoutput.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

namespace LineQuality {

namespace {

bool isNumber(const QString &text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

} // namespace

Measurement parsePingText(const QString &text, int noAnswerDelayMs)
{
    const QStringList parts = PingOutput::keptCharacters(text).split(QLatin1Char('='));
    // Too few parts are read as "1", "1", which rate turns into "差" at level "3", the same as a
    // lossy line.
    if (parts.size() < 4)
        return {QStringLiteral("1"), QStringLiteral("1")};
    Measurement m;
    m.delay = parts.last();
    // For the parts "", "10", "10", "0(0%)", "1", "2" and "3", the delay is "3" and the loss is
    // "0", the text of "0(0%)" before its '('.
    m.lost = parts.at(parts.size() - 4).section(QLatin1Char('('), 0, 0);
    const int paren = m.delay.indexOf(QLatin1Char('('));
    // For "=10=0=10(100%)" there are 4 parts. The last one, "10(100%)", has its '(' at 2, so lost
    // becomes "10" and delay becomes the wait limit, "1000".
    if (paren >= 0) {
        // "=10=0=10(100%)": nothing came back, the last part is the loss.
        m.lost = m.delay.left(paren);
        m.delay = QString::number(noAnswerDelayMs);
    }
    if (!isNumber(m.lost) || !isNumber(m.delay))
        return {QStringLiteral("1"), QStringLiteral("1")};
    return m;
}

Rating rate(int lost, int delay)
{
    // Loss is checked first, so any loss is rated "差" whatever the delay. Without loss, 30 ms or
    // less gives "优", 31 to 100 ms gives "良", and anything above 100 ms gives "差".
    if (lost > 0)
        return {QStringLiteral("差"), QStringLiteral("3")};
    if (delay <= 30)
        return {QStringLiteral("优"), QStringLiteral("1")};
    if (delay > 100)
        return {QStringLiteral("差"), QStringLiteral("3")};
    return {QStringLiteral("良"), QStringLiteral("2")};
}

Rating rate(const QString &lost, const QString &delay)
{
    // Texts that are not numbers convert to 0, so they rate as a loss-free line with no delay.
    return rate(lost.toInt(), delay.toInt());
}

const QStringList &lineNames()
{
    // Twenty-one and twenty-nine are not among them.
    static const QStringList names{
        QStringLiteral("线路一:"), QStringLiteral("线路二:"), QStringLiteral("线路三:"), QStringLiteral("线路四:"),
        QStringLiteral("线路五:"), QStringLiteral("线路六:"), QStringLiteral("线路七:"), QStringLiteral("线路八:"),
        QStringLiteral("线路九:"), QStringLiteral("线路十:"), QStringLiteral("线路十一:"), QStringLiteral("线路十二:"),
        QStringLiteral("线路十三:"), QStringLiteral("线路十四:"), QStringLiteral("线路十五:"), QStringLiteral("线路十六:"),
        QStringLiteral("线路十七:"), QStringLiteral("线路十八:"), QStringLiteral("线路十九:"), QStringLiteral("线路二十:"),
        QStringLiteral("线路二十二:"), QStringLiteral("线路二十三:"), QStringLiteral("线路二十四:"),
        QStringLiteral("线路二十五:"), QStringLiteral("线路二十六:"), QStringLiteral("线路二十七:"),
        QStringLiteral("线路二十八:"), QStringLiteral("线路三十:")};
    return names;
}

QString lineName(int index)
{
    const QStringList &names = lineNames();
    if (index >= 0 && index < names.size())
        return names.at(index);
    // Past the 28 names the name is built from the position: index 28 gives "线路29:", and index -1
    // gives "线路0:".
    return QStringLiteral("线路%1:").arg(index + 1);
}

bool shouldReportCurrent(int lastDelay, int lastLost, int lost, int delay)
{
    // A loss is always reported, so each lossy measurement reaches the server even when the delay
    // is unchanged.
    if (lastDelay == -100 || lost > 0)
        return true;
    if (lastLost > 0)
        return true;
    return qAbs(delay - lastDelay) >= 20;
}

QString serverDelayReport(const ResultMap &results)
{
    QJsonArray content;
    // QJsonObject stores its keys sorted, so each element comes out in key order and not in the
    // order written here. Loss and delay stay texts.
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        content.append(QJsonObject{{QStringLiteral("serverIp"), it.key()},
                                   {QStringLiteral("delay"), it.value().second},
                                   {QStringLiteral("lost"), it.value().first},
                                   {QStringLiteral("result"), rate(it.value().first, it.value().second).text}});
    const QJsonObject report{{QStringLiteral("content"), content},
                             {QStringLiteral("command"), QStringLiteral("serverDelay")},
                             {QStringLiteral("domain"), QStringLiteral("system")}};
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
}

QString currentDelayReport(const QString &address, const QString &lost, const QString &delay)
{
    // Built by hand, so the keys appear exactly in the order of this literal.
    return QStringLiteral("{\"domain\":\"system\",\"command\":\"currentDelay\",\"content\":{\"delay\":\"%1\",\"lost\":\"%2\",\"serverIp\":\"%3\"}}")
        .arg(delay, lost, address);
}

QString uploadTestList(const ResultMap &results)
{
    QJsonArray list;
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        list.append(QJsonObject{{QStringLiteral("testIp"), it.key()},
                                {QStringLiteral("pingTime"), it.value().second},
                                {QStringLiteral("packetLoss"), it.value().first},
                                {QStringLiteral("pingResult"), rate(it.value().first, it.value().second).text}});
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

bool parseAddressList(const QByteArray &body, QStringList *addresses)
{
    addresses->clear();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject() || !document.object().contains(QLatin1String("data")))
        return false;
    const QJsonArray data = document.object().value(QLatin1String("data")).toArray();
    for (const QJsonValue &entry : data) {
        const QJsonValue ip = entry.toObject().value(QLatin1String("ip"));
        // Numbers are taken as their text; anything else names no line.
        const QString text = ip.isDouble() ? QString::number(ip.toDouble(), 'g', 17) : ip.toString();
        if (text.isEmpty()) {
            qDebug("LineQuality::parseAddressList: an entry without an address is skipped");
            continue;
        }
        // The first occurrence of an address is kept and later duplicates are dropped, so the list
        // keeps the answer's order. A "data" that is empty or not an array gives an empty list and
        // still returns true.
        if (!addresses->contains(text))
            addresses->append(text);
    }
    return true;
}

} // namespace LineQuality
