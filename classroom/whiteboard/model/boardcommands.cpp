/*
 * Builds the command texts the board sends over the connection. Some come from QJsonObject values
 * serialised through command(), so their keys come out sorted alphabetically. Others are fixed
 * templates filled by QString::arg, which keep the template's key order exactly. Any "0#" or
 * "SYSTEM" prefix is part of the returned text.
 */
#include "boardcommands.h"

#include "jsontext.h"

#include <QJsonDocument>

namespace BoardCommands {

namespace {

QString compact(const QJsonObject &obj)
{
    // Compact output has no spaces or line breaks, and toJson yields UTF-8 bytes that are decoded
    // back here.
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    QJsonObject obj;
    // insert replaces an existing key, so a repeated key keeps its last value.
    for (const auto &v : values)
        obj.insert(v.first, v.second);
    return obj;
}

} // namespace

QString command(const QString &domain, const QString &name, const QJsonObject &content)
{
    QJsonObject obj{{QStringLiteral("domain"), domain}, {QStringLiteral("command"), name}};
    // An empty content leaves the "content" key out entirely rather than writing {}.
    if (!content.isEmpty())
        obj.insert(QStringLiteral("content"), content);
    // With sorted keys, command("auth", "x", {"auth":"0","userId":"7"}) gives
    // {"command":"x","content":{"auth":"0","userId":"7"},"domain":"auth"}.
    return compact(obj);
}

QString cursor(double x, double y)
{
    // %1 takes y and %2 takes x, matching the template's Y-before-X order. QString::number uses
    // six significant digits, so 12.3456789 is written as "12.3457".
    return QStringLiteral("0#{\"command\":\"cursor\",\"content\":{\"Y\":\"%1\",\"X\":\"%2\"},\"domain\":\"control\"}")
        .arg(QString::number(y), QString::number(x));
}

QString magicface(const QString &url)
{
    // The URL passes through JsonText::escaped before it is placed between the template's quotes.
    return QStringLiteral("0#{\"command\":\"magicface\",\"content\":\"%1\",\"domain\":\"control\"}").arg(JsonText::escaped(url));
}

QString exitRoomSystem()
{
    // Both exit texts keep the "0#SYSTEM" prefix and differ only in domain and key order.
    return QStringLiteral("0#SYSTEM{\"domain\":\"system\",\"command\":\"exitRoom\"}");
}

QString exitRoomControl()
{
    return QStringLiteral("0#SYSTEM{\"command\":\"exitRoom\",\"domain\":\"control\"}");
}

QString finishClass()
{
    return QStringLiteral("0#{\"command\":\"finishClass\",\"domain\":\"control\"}");
}

QString startClass(const QString &videoType, const QString &supplier, const QString &audioName)
{
    // The multi-argument arg fills %1 to %3 in one pass, so a value that itself contains "%2" is
    // not substituted again.
    return QStringLiteral("SYSTEM{\"command\":\"startClass\",\"content\":{\"videoType\":\"%1\",\"supplier\":\"%2\",\"audioName\":\"%3\"},\"domain\":\"system\"}")
        .arg(JsonText::escaped(videoType), JsonText::escaped(supplier), JsonText::escaped(audioName));
}

QString changeAudio(const QString &videoType, const QString &supplier)
{
    // audioName is always sent as an empty string here.
    return QStringLiteral("SYSTEM{\"command\":\"changeAudio\",\"content\":{\"videoType\":\"%1\",\"supplier\":\"%2\",\"audioName\":\"\"},\"domain\":\"system\"}")
        .arg(JsonText::escaped(videoType), JsonText::escaped(supplier));
}

QString totalTime()
{
    return QStringLiteral("SYSTEM{\"domain\":\"system\",\"command\":\"totalTime\"}");
}

QString enterRoomGranted(const QString &userId)
{
    // A template keeps the order domain, command, content, which command() would sort. The auth
    // value is the literal "1".
    return QStringLiteral("{\"domain\":\"auth\",\"command\":\"enterRoom\",\"content\":{\"userId\":\"%1\",\"auth\":\"1\"}}").arg(JsonText::escaped(userId));
}

QString auth(const QString &name, const QString &userId, const QString &authValue)
{
    return command(QStringLiteral("auth"), name, object({{QStringLiteral("userId"), userId}, {QStringLiteral("auth"), authValue}}));
}

QString avControl(const QString &avType, const QString &controlType, const QString &startTime, const QString &avUrl)
{
    return command(QStringLiteral("control"), QStringLiteral("avControl"),
                   object({{QStringLiteral("avType"), avType}, {QStringLiteral("controlType"), controlType},
                           {QStringLiteral("startTime"), startTime}, {QStringLiteral("avUrl"), avUrl}}));
}

QString settingInfo(const QString &userId, const QString &camera, const QString &microphone)
{
    // networktype, volume and ishideapp are fixed and sent as strings, not numbers.
    const QJsonObject infos = object({{QStringLiteral("camera"), camera}, {QStringLiteral("networktype"), QStringLiteral("1")},
                                      {QStringLiteral("microphone"), microphone}, {QStringLiteral("volume"), QStringLiteral("3")},
                                      {QStringLiteral("ishideapp"), QStringLiteral("0")}});
    // The "0#" is prepended to the compact JSON built by command().
    return QStringLiteral("0#") + command(QStringLiteral("control"), QStringLiteral("settinginfo"),
                                          object({{QStringLiteral("infos"), infos}, {QStringLiteral("userId"), userId}}));
}

QString lessonPlan(const QJsonObject &content)
{
    return command(QStringLiteral("draw"), QStringLiteral("lessonPlan"), content);
}

QString question(const QString &name, const QString &questionId, const QString &planId, const QString &columnId)
{
    // name is the command name, so one builder serves several question commands with the same
    // content shape.
    return command(QStringLiteral("draw"), name,
                   object({{QStringLiteral("questionId"), questionId}, {QStringLiteral("planId"), planId},
                           {QStringLiteral("columnId"), columnId}}));
}

QString stopQuestion(const QString &questionId)
{
    return command(QStringLiteral("draw"), QStringLiteral("stopQuestion"), object({{QStringLiteral("questionId"), questionId}}));
}

QString answerPanel(const QString &name, const QString &planId, const QString &columnId, const QString &questionId,
                    const QString &childQuestionId)
{
    QJsonObject content = object({{QStringLiteral("planId"), planId}, {QStringLiteral("columnId"), columnId},
                                  {QStringLiteral("questionId"), questionId}});
    // The test is isNull, not isEmpty. A non-null empty string still adds "childQuestionId":"",
    // and only the default QString() leaves the key out.
    if (!childQuestionId.isNull())
        content.insert(QStringLiteral("childQuestionId"), childQuestionId);
    return command(QStringLiteral("control"), name, content);
}

QString answerPicture(const QString &questionId, const QString &imageUrl, int imgWidth, int imgHeight)
{
    // The image size is sent as decimal strings made by QString::number.
    return command(QStringLiteral("draw"), QStringLiteral("answerPicture"),
                   object({{QStringLiteral("questionId"), questionId}, {QStringLiteral("imageUrl"), imageUrl},
                           {QStringLiteral("imgWidth"), QString::number(imgWidth)},
                           {QStringLiteral("imgHeight"), QString::number(imgHeight)}}));
}

} // namespace BoardCommands
