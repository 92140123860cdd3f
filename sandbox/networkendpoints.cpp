/*
 * Adds HTTP handlers for the ping results upload, the quality-report collector and a switch that
 * makes the collector refuse, and writes the settings that point those checks at loopback. Refusal
 * rules sit in one mutex-guarded table keyed by the WebService pointer, so each service in the
 * process keeps its own rule. setQosRefusal and the "/sandbox/qosRefusal" handler fill the table,
 * takeRefusal reads it and counts it down on each collector message, and clearQosRefusal drops the
 * entry. The handlers only answer on the rows that withNetworkEndpoints returns.
 */
#include "networkendpoints.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSettings>

namespace NetworkEndpoints {

namespace {

// One service's refusal rule. An empty msgType matches every type; remaining counts down to 0,
// after which the entry stays in the table but refuses nothing.
struct Refusal
{
    QString msgType;
    int remaining = 0;   // -1: without end
};

// Each read and write of g_refusals takes this lock.
QMutex g_mutex;
QHash<const WebService *, Refusal> g_refusals;

// True when this message is to be refused; counts it down.
bool takeRefusal(const WebService *service, const QString &msgType)
{
    QMutexLocker lock(&g_mutex);
    auto it = g_refusals.find(service);
    // With no rule, or a rule whose count is used up, the message passes.
    if (it == g_refusals.end() || it->remaining == 0)
        return false;
    if (!it->msgType.isEmpty() && it->msgType != msgType)
        return false;
    // A negative count is never decremented, so it refuses forever. A count of 2 refuses two
    // matching messages and then stays at 0.
    if (it->remaining > 0)
        --it->remaining;
    return true;
}

WebAnswer qosCollector(const WebRequest &r, WebService &service)
{
    const QJsonObject message = r.json;
    // An empty object is answered as not a message, whatever the body held; at most 200 bytes of
    // the body are logged.
    if (message.isEmpty()) {
        qDebug().noquote() << "QOS" << r.path << "not a JSON object:" << r.body.left(200);
        return WebAnswer::fail(QStringLiteral("not a message"));
    }
    // msgType sits under "data". A missing level yields an empty type, which only an any-type rule
    // refuses.
    const QString type = message.value(QLatin1String("data")).toObject().value(QLatin1String("msgType")).toString();
    if (takeRefusal(&service, type)) {
        qDebug().noquote() << "QOS" << r.path << "refused" << type;
        return WebAnswer::fail(QStringLiteral("refused"));
    }
    // Accepted messages are printed with at most 600 bytes of their body.
    qDebug().noquote() << "QOS" << r.path << "stored" << (type.isEmpty() ? QStringLiteral("(no type)") : type)
                       << QString::fromUtf8(r.body.left(600));
    return WebAnswer::success();
}

WebAnswer qosRefusal(const WebRequest &r, WebService &service)
{
    bool ok = false;
    // Without a count parameter, the default "-1" gives a refusal without end. A non-number is
    // rejected before the table changes.
    const int count = r.query.value(QStringLiteral("count"), QStringLiteral("-1")).toInt(&ok);
    if (!ok)
        return WebAnswer::fail(QStringLiteral("count is not a number"));
    setQosRefusal(&service, r.query.value(QStringLiteral("msgType")), count);
    return WebAnswer::success();
}

WebAnswer pingUpload(const WebRequest &r, WebService &)
{
    // Only uploads with userType "STU" are accepted.
    if (r.form.value(QStringLiteral("userType")) != QLatin1String("STU"))
        return WebAnswer::fail(QStringLiteral("userType error"));
    QJsonParseError error;
    // testList arrives as JSON text inside a form field. A parse error leaves the document as
    // something other than an array.
    const QJsonDocument list = QJsonDocument::fromJson(r.form.value(QStringLiteral("testList")).toUtf8(), &error);
    if (!list.isArray()) {
        qDebug().noquote() << "PING upload: testList is not a JSON array:" << error.errorString();
        return WebAnswer::fail(QStringLiteral("testList error"));
    }
    QStringList lines;
    for (const QJsonValue &v : list.array()) {
        const QJsonObject o = v.toObject();
        lines << QStringLiteral("%1 %2ms lost %3 %4")
                     .arg(o.value(QLatin1String("testIp")).toString(), o.value(QLatin1String("pingTime")).toString(),
                          o.value(QLatin1String("packetLoss")).toString(), o.value(QLatin1String("pingResult")).toString());
    }
    qDebug().noquote() << "PING upload:" << lines.join(QStringLiteral("; "));
    return WebAnswer::success();
}

} // namespace

QList<WebService::Endpoint> withNetworkEndpoints(QList<WebService::Endpoint> rows)
{
    const QList<WebService::Endpoint> mine{
        {QStringLiteral("/device/uploadPingTest"), SigningRule::unsigned_(SigningRule::Source::Form), pingUpload},
        {QStringLiteral("/client"), SigningRule::unsigned_(), qosCollector},
        {QStringLiteral("/test"), SigningRule::unsigned_(), qosCollector},
        {QStringLiteral("/sandbox/qosRefusal"), SigningRule::unsigned_(), qosRefusal},
    };
    // Each own endpoint replaces every row with the same path, keeping that row's place, or is
    // appended when no row matches.
    for (const WebService::Endpoint &endpoint : mine) {
        bool replaced = false;
        for (WebService::Endpoint &row : rows) {
            if (row.path == endpoint.path) {
                row = endpoint;
                replaced = true;
            }
        }
        if (!replaced)
            rows.append(endpoint);
    }
    return rows;
}

void writeEnvironment(QSettings &ini, const QString &httpBase)
{
    ini.setValue(QStringLiteral("Diagnostics/netTestHost"), QStringLiteral("127.0.0.1"));
    ini.setValue(QStringLiteral("Diagnostics/gateway"), QStringLiteral("127.0.0.1"));
    ini.setValue(QStringLiteral("Diagnostics/qosCollector"), httpBase);
}

void setQosRefusal(const WebService *service, const QString &msgType, int count)
{
    QMutexLocker lock(&g_mutex);
    // insert replaces any earlier rule of the same service, so the latest call wins and its count
    // starts afresh.
    g_refusals.insert(service, Refusal{msgType, count});
}

void clearQosRefusal(const WebService *service)
{
    QMutexLocker lock(&g_mutex);
    // After removal, takeRefusal passes everything, just as with a count of 0.
    g_refusals.remove(service);
}

} // namespace NetworkEndpoints
