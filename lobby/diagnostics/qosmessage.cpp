/*
 * Builds the JSON messages for quality-of-service reports. A fixed table maps each accepted header
 * type to its outgoing msgType, to the fields copied from the caller's data, and to whether
 * machine details are added. data assembles the inner object from that table. message wraps it in
 * an envelope with lesson and user ids. deviceInfo cleans the manufacturer and SKU text that ends
 * up in Machine.
 */
#include "qosmessage.h"

#include <QHash>
#include <QJsonValue>
#include <QStringList>

namespace QosMessage {

namespace {

// One row of the table. msgType is what is written out and can differ from the lookup key:
// "c2cDelay" goes out as "C2CDelay", "appLanuch" as "appLaunch".
struct TypeRule
{
    QString msgType;
    QStringList fields;        // copied from msgData
    bool machine = false;      // "appType", "deviceInfo", "deviceIdentity", "osVersion"
};

// Built once on the first call as a function-local static and shared afterwards. Its keys are the
// exact header types callers pass to data.
const QHash<QString, TypeRule> &rules()
{
    static const QHash<QString, TypeRule> table{
        {QStringLiteral("lessonBaseInfo"), {QStringLiteral("lessonBaseInfo"), {QStringLiteral("appVersion"), QStringLiteral("result"), QStringLiteral("errMsg")}, true}},
        {QStringLiteral("network"), {QStringLiteral("network"), {QStringLiteral("socketIp")}}},
        {QStringLiteral("audioQuality"), {QStringLiteral("audioQuality"), {QStringLiteral("receivedFrameRate"), QStringLiteral("videoLost"), QStringLiteral("audioLost"), QStringLiteral("sendLossRate"), QStringLiteral("recvLossRate"), QStringLiteral("channel")}}},
        {QStringLiteral("camera"), {QStringLiteral("camera"), {QStringLiteral("cameraStatus")}}},
        {QStringLiteral("courseware"), {QStringLiteral("courseware"), {QStringLiteral("coursewareUrl"), QStringLiteral("startDownLoadTime"), QStringLiteral("endDownLoadTime"), QStringLiteral("downLoadResult")}}},
        {QStringLiteral("crash"), {QStringLiteral("crash"), {QStringLiteral("appVersion"), QStringLiteral("crashTime"), QStringLiteral("crashMsg"), QStringLiteral("crashType")}, true}},
        {QStringLiteral("c2cDelay"), {QStringLiteral("C2CDelay"), {QStringLiteral("socketIp"), QStringLiteral("tea_s"), QStringLiteral("server_s"), QStringLiteral("stu")}}},
        {QStringLiteral("c2cCircleDelay"), {QStringLiteral("C2CCircleDelay"), {QStringLiteral("socketIp"), QStringLiteral("tea_s"), QStringLiteral("server_s"), QStringLiteral("stu"), QStringLiteral("server_r"), QStringLiteral("tea_r")}}},
        {QStringLiteral("appLanuch"), {QStringLiteral("appLaunch"), {QStringLiteral("time"), QStringLiteral("appVersion")}, true}},
    };
    return table;
}

// A number is written as its text (ids arrive as numbers or texts).
QString numberText(const QJsonValue &value)
{
    // A string passes through unchanged. A double is cast to qint64, so 12345.0 becomes "12345"
    // and 3.9 becomes "3". Any other value, including a missing key, gives "0".
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return QStringLiteral("0");
}

} // namespace

QJsonObject data(const QString &msgHeaderType, const QJsonObject &msgData, const Machine &machine)
{
    const auto it = rules().constFind(msgHeaderType);
    // An unknown header type yields an empty object; message still builds the full envelope around
    // it.
    if (it == rules().cend())
        return QJsonObject();
    QJsonObject object;
    object.insert(QStringLiteral("msgType"), it->msgType);
    // Only lessonBaseInfo carries the lesson type and plan times, renamed from startTime and
    // endTime. A missing key gives an undefined value, and QJsonObject::insert drops a key whose
    // value is undefined.
    if (msgHeaderType == QLatin1String("lessonBaseInfo")) {
        object.insert(QStringLiteral("lessonType"), numberText(msgData.value(QLatin1String("lessonType"))));
        object.insert(QStringLiteral("lessonPlanStartTime"), msgData.value(QLatin1String("startTime")));
        object.insert(QStringLiteral("lessonPlanEndTime"), msgData.value(QLatin1String("endTime")));
    }
    // Machine values are inserted before the listed fields, so a listed field with the same name
    // would overwrite them.
    if (it->machine) {
        object.insert(QStringLiteral("appType"), QStringLiteral("qiro"));
        object.insert(QStringLiteral("deviceInfo"), machine.deviceInfo);
        object.insert(QStringLiteral("deviceIdentity"), machine.deviceIdentity);
        object.insert(QStringLiteral("osVersion"), machine.osVersion);
    }
    // Each field keeps its name. One absent from msgData is undefined and so is left out, which
    // means the object holds only what the caller supplied.
    for (const QString &field : it->fields)
        object.insert(field, msgData.value(field));
    return object;
}

QJsonObject message(const QString &msgHeaderType, const QJsonObject &msgData, const Machine &machine,
                    const QJsonObject &lessonBaseInfo, const QString &userType, qint64 actionTime)
{
    // Lesson and user ids go through numberText, so a numeric id of 7 is sent as "7". actionTime
    // is stored as a double; millisecond timestamps stay exact in a double up to 2^53.
    return QJsonObject{{QStringLiteral("appDeviceType"), QStringLiteral("PC")},
                       {QStringLiteral("deviceType"), QStringLiteral("PC")},
                       {QStringLiteral("lessonId"), numberText(lessonBaseInfo.value(QLatin1String("lessonId")))},
                       {QStringLiteral("userType"), userType},
                       {QStringLiteral("userName"), lessonBaseInfo.value(QLatin1String("userName")).toString()},
                       {QStringLiteral("userId"), numberText(lessonBaseInfo.value(QLatin1String("id")))},
                       {QStringLiteral("networkType"), machine.networkType},
                       {QStringLiteral("operatorType"), QString()},
                       {QStringLiteral("actionTime"), double(actionTime)},
                       {QStringLiteral("data"), data(msgHeaderType, msgData, machine)}};
}

QString deviceInfo(const QString &manufacturer, const QString &sku)
{
    // '#' is stripped from each part before the '|' is added, so the only '|' the code adds is the
    // separator. For example, "Maker#1" and "SKU:2" become "Maker1|SKU:2" and then "Maker1|SKU2".
    QString text = QString(manufacturer).remove(QLatin1Char('#')) + QLatin1Char('|') + QString(sku).remove(QLatin1Char('#'));
    static const QString removed = QStringLiteral("[]\",:;{}/\\\n\r") + QChar(0x02);
    QString cleaned;
    cleaned.reserve(text.size());
    // qAsConst keeps the loop from detaching the local string. Characters in removed are skipped,
    // all others are kept in order.
    for (const QChar c : qAsConst(text))
        if (!removed.contains(c))
            cleaned.append(c);
    return cleaned;
}

} // namespace QosMessage
