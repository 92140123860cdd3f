#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Texts of the classroom protocol after framing is removed: the envelope
// "sequence#{sender:time}#body", the JSON body and the system messages the
// connection writes.
namespace MessageFormat {

struct Envelope
{
    QString sequence;
    QString sender;
    QString timeStamp;
    QString body;         // empty when split without the body
    int bodyOffset = -1;  // where the body starts in the text
    bool valid = false;   // false when the text has fewer than two "#"
};

// Splits at the first and second "#"; the sender is the text after "{" up to
// the first ":" of the sender block, the time stamp the text from there to
// the first "}". withBody false leaves the body in the text (bodyOffset),
// which spares a copy of large messages.
Envelope splitEnvelope(const QString &text, bool withBody = true);

struct Body
{
    enum Status { Object, NotObject, Invalid };
    Status status = Invalid;
    QString domain;       // only when it is a JSON string
    QString command;      // only when it is a JSON string
    QJsonValue content;
    QJsonObject object;
    QString error;
};
Body parseBody(const QString &body);
Body parseBody(const QStringRef &body);

// Fields of the enter request, filled from the launch context.
struct EnterFields
{
    QString appVersion;
    QString md5Pwd;
    QString userId;
    QString sysInfo;
    QString phone;
    QString lessonId;
    QString deviceInfo;
    QString lat;
    QString lng;
    QString netType;   // "3" wireless, "4" otherwise
    QString userType = QStringLiteral("teacher");  // the seat: "teacher" or the student's type
};
QString enterRequest(const EnterFields &fields);
// "3" when the name of the first running non-loopback interface contains
// "wireless", else "4".
QString networkType();

QString synchronizeRequest(int sequence, const QString &currentIndex, const QString &includeSelf);
QString onlineStateRequest(int sequence);
QString acknowledgement(const QString &sequence);
QString tcpHeartbeat();
QString udpHeartbeat();
QString udpAcknowledgement();
QString reLoginNotice();
QString exitRoom();

struct AudioQuality
{
    QString userId;
    QString delay;
    QString lost;
    QString quality;
    QString bitrate;
    QString supplier;
    QString videoType;
};
QString audioQuality(const AudioQuality &report);

// Whether a received UDP record needs the UDP acknowledgement: it starts with
// "0#" and is neither a heartbeat nor a response.
bool needsUdpAcknowledgement(const QString &message);

} // namespace MessageFormat
