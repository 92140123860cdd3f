/*
 * Turns the upload service's JSON reply into a one-line "picture" draw command for a whiteboard
 * page, or returns an empty string when the reply cannot be used.
 */
#include "uploadreply.h"

#include <QJsonDocument>
#include <QJsonObject>

QString pictureCommandFromUploadReply(const QString &reply, int pageIndex, double widthRate, double heightRate)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    if (!doc.isObject())
        return QString();
    const QJsonObject obj = doc.object();
    if (obj.value(QStringLiteral("message")).toString().toLower() != QLatin1String("success"))
        return QString();
    QString url = obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("url")).toString();
    if (url.isEmpty())
        return QString();
    url.replace(QStringLiteral("https"), QStringLiteral("http"));

    QJsonObject content;
    content.insert(QStringLiteral("type"), QStringLiteral("picture"));
    content.insert(QStringLiteral("pageIndex"), QString::number(pageIndex));
    content.insert(QStringLiteral("url"), url);
    // QString::number uses the 'g' format with six significant digits, so a rate of 0.8234567 is
    // written as "0.823457".
    content.insert(QStringLiteral("width"), QString::number(widthRate));
    content.insert(QStringLiteral("height"), QString::number(heightRate));
    QJsonObject command;
    command.insert(QStringLiteral("command"), QStringLiteral("picture"));
    command.insert(QStringLiteral("domain"), QStringLiteral("draw"));
    command.insert(QStringLiteral("content"), content);
    // Compact output has no line breaks, so the command travels as a single line of text.
    return QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
}
