#pragma once

#include <QJsonObject>
#include <QString>

// The quality-of-service messages: one envelope for every event and the
// fields each event type takes from its data.
namespace QosMessage {

// What the messages say about the machine.
struct Machine
{
    QString deviceInfo;     // manufacturer "|" SKU, cleaned
    QString deviceIdentity; // hardware address
    QString osVersion;
    QString networkType;    // "wifi" or "cable"
};

// The "data" object of a message type: the listed fields of msgData plus the
// machine values the type carries; an empty object for an unlisted type.
QJsonObject data(const QString &msgHeaderType, const QJsonObject &msgData, const Machine &machine);

// The whole message: envelope, "data" and "actionTime".
QJsonObject message(const QString &msgHeaderType, const QJsonObject &msgData, const Machine &machine,
                    const QJsonObject &lessonBaseInfo, const QString &userType, qint64 actionTime);

// manufacturer + "|" + sku without "#", then without [ ] " , : ; { } / \ CR LF and 0x02.
QString deviceInfo(const QString &manufacturer, const QString &sku);

} // namespace QosMessage
