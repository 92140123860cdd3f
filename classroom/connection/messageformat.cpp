/*
 * Builds and reads the texts of the classroom protocol once framing is gone. splitEnvelope cuts a
 * received text at its first two "#" into sequence, sender block and body, and parseBody reads
 * that body as JSON and picks out domain, command and content. The other functions either return
 * fixed system messages or fill a template with JSON-escaped values. networkType supplies the
 * netType field of the enter request. No state is shared between calls.
 */
#include "messageformat.h"

#include "whiteboard/model/jsontext.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkInterface>

namespace MessageFormat {

Envelope splitEnvelope(const QString &text, bool withBody)
{
    Envelope envelope;
    // Example: "12#{u7:99}#{...}" gives sequence "12", the block "{u7:99}", sender "u7", time
    // stamp "99" and bodyOffset 11.
    const int first = text.indexOf(QLatin1Char('#'));
    if (first < 0)
        return envelope;
    const int second = text.indexOf(QLatin1Char('#'), first + 1);
    // With a single "#" the envelope stays invalid, and its bodyOffset stays -1.
    if (second < 0)
        return envelope;
    envelope.valid = true;
    envelope.sequence = text.left(first);
    envelope.bodyOffset = second + 1;
    if (withBody)
        envelope.body = text.mid(second + 1);

    // The sender block lies between the two "#"; looking for ":" and "}"
    // only inside it keeps a body's colons out of the sender and time.
    const QString block = text.mid(first + 1, second - first - 1);
    const int colon = block.indexOf(QLatin1Char(':'));
    // The "{" is optional, so a block "u7:99" also gives sender "u7".
    const int senderStart = block.startsWith(QLatin1Char('{')) ? 1 : 0;
    if (colon >= 0) {
        envelope.sender = block.mid(senderStart, colon - senderStart);
        const int close = block.indexOf(QLatin1Char('}'), colon);
        // Without a "}" after the colon, mid() with -1 takes the rest of the block as the time
        // stamp.
        envelope.timeStamp = block.mid(colon + 1, close < 0 ? -1 : close - colon - 1);
    } else {
        // With no colon the whole block up to "}" is the sender, and the time stamp stays empty.
        const int close = block.indexOf(QLatin1Char('}'));
        envelope.sender = block.mid(senderStart, close < 0 ? -1 : close - senderStart);
    }
    return envelope;
}

Body parseBody(const QString &text)
{
    // The QString overload only wraps the text; the QStringRef overload does all of the parsing.
    return parseBody(QStringRef(&text));
}

Body parseBody(const QStringRef &text)
{
    Body body;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Invalid carries the parser's message, while a valid non-object document such as an array
    // gets NotObject with no message.
    if (error.error != QJsonParseError::NoError) {
        body.status = Body::Invalid;
        body.error = error.errorString();
        return body;
    }
    if (!doc.isObject()) {
        body.status = Body::NotObject;
        return body;
    }
    body.status = Body::Object;
    body.object = doc.object();
    const QJsonValue domain = body.object.value(QLatin1String("domain"));
    const QJsonValue command = body.object.value(QLatin1String("command"));
    // A domain or command that is missing or not a string leaves the field empty; content is left
    // undefined when the key is absent.
    if (domain.isString())
        body.domain = domain.toString();
    if (command.isString())
        body.command = command.toString();
    body.content = body.object.value(QLatin1String("content"));
    return body;
}

QString enterRequest(const EnterFields &f)
{
    // The enter request always carries sequence 1, and each of the eleven values is escaped so
    // that a quote inside it cannot end its JSON string.
    return QStringLiteral(
               "1#SYSTEM{\"command\":\"enterRoom\",\"content\":{\"qqvoiceVersion\":\"1.8.2\",\"appVersion\":\"%1\","
               "\"recordVersion\":\"2.3.2\",\"MD5Pwd\":\"%2\",\"agoraVersion\":\"1.8\",\"userId\":\"%3\","
               "\"userType\":\"%4\",\"sysInfo\":\"%5\",\"phone\":\"%6\",\"lessonId\":\"%7\",\"deviceInfo\":\"%8\","
               "\"lat\":\"%9\",\"lng\":\"%10\",\"netType\":\"%11\",\"appSource\":\"QIRO\"},\"domain\":\"system\"}")
        // One pass over all eleven fields: a second arg() call would take a
        // "%2C" inside an earlier value for a placeholder.
        .arg(JsonText::escaped(f.appVersion), JsonText::escaped(f.md5Pwd), JsonText::escaped(f.userId),
             JsonText::escaped(f.userType), JsonText::escaped(f.sysInfo), JsonText::escaped(f.phone),
             JsonText::escaped(f.lessonId), JsonText::escaped(f.deviceInfo), JsonText::escaped(f.lat),
             JsonText::escaped(f.lng), JsonText::escaped(f.netType));
}

QString networkType()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        // Interfaces that are invalid, not running or loopback are skipped; the first one left
        // decides the answer.
        if (!iface.isValid() || !(flags & QNetworkInterface::IsRunning) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const QString name = iface.humanReadableName() + QLatin1Char(' ') + iface.name();
        // Both the display name and the system name are searched, in any case.
        return name.contains(QLatin1String("wireless"), Qt::CaseInsensitive) ? QStringLiteral("3")
                                                                             : QStringLiteral("4");
    }
    // With no usable interface, the answer is "4".
    return QStringLiteral("4");
}

QString synchronizeRequest(int sequence, const QString &currentIndex, const QString &includeSelf)
{
    // currentIndex and includeSelf are inserted as given, without escaping, so they must not
    // contain quotes or backslashes.
    return QString::number(sequence)
        + QStringLiteral("#SYSTEM{\"command\":\"synchronize\",\"content\":{\"currentIndex\":\"") + currentIndex
        + QStringLiteral("\",\"includeSelfMsg\":\"") + includeSelf + QStringLiteral("\"},\"domain\":\"system\"}");
}

QString onlineStateRequest(int sequence)
{
    return QString::number(sequence) + QStringLiteral("#SYSTEM{\"command\":\"onlineState\",\"domain\":\"system\"}");
}

QString acknowledgement(const QString &sequence)
{
    // "doamin" is the key the server expects here.
    return QStringLiteral("0#SYSTEM{\"doamin\":\"system\",\"command\":\"response\",\"content\":{\"currentIndex\":\"")
        + sequence + QStringLiteral("\"}}");
}

QString tcpHeartbeat()
{
    return QStringLiteral("0#{\"command\":\"heartBeat\",\"domain\":\"system\"}");
}

QString udpHeartbeat()
{
    return QStringLiteral("0#SYSTEM{\"domain\":\"system\",\"command\":\"heartBeat\"}");
}

QString udpAcknowledgement()
{
    return QStringLiteral("0#SYSTEM{\"domain\":\"system\",\"command\":\"response\",\"content\":{\"currentIndex\":\"0\"}}");
}

QString reLoginNotice()
{
    return QStringLiteral("0#{null:1540127389}#{\"domain\":\"server\",\"command\":\"reLogin\"}");
}

QString exitRoom()
{
    return QStringLiteral("0#SYSTEM{\"domain\":\"system\",\"command\":\"exitRoom\"}");
}

QString audioQuality(const AudioQuality &r)
{
    // As in the enter request, all seven values go through one arg() call, each of them escaped.
    return QStringLiteral("0#SYSTEM{\"command\":\"audioQuality\",\"content\":{\"userId\":\"%1\",\"delay\":\"%2\","
                          "\"lost\":\"%3\",\"quality\":\"%4\",\"bitrate\":\"%5\",\"supplier\":\"%6\","
                          "\"videoType\":\"%7\"},\"domain\":\"system\"}")
        .arg(JsonText::escaped(r.userId), JsonText::escaped(r.delay), JsonText::escaped(r.lost),
             JsonText::escaped(r.quality), JsonText::escaped(r.bitrate), JsonText::escaped(r.supplier),
             JsonText::escaped(r.videoType));
}

bool needsUdpAcknowledgement(const QString &message)
{
    // The words are searched anywhere in the text. "0#SYSTEM{...heartBeat...}" gives false, and so
    // does any text starting "5#", because only "0#" messages qualify.
    return message.startsWith(QLatin1String("0#")) && !message.contains(QLatin1String("heartBeat"))
        && !message.contains(QLatin1String("response"));
}

} // namespace MessageFormat
