/*
 * Turns lesson-plan service answers into maps keyed by plan id, and builds from them the texts the
 * classroom sends. readPlanList and readMiniPlans fill a PlanList: images of document plans and
 * items of the other plans. handoutMenu turns one plan's items into handout columns and menu
 * entries, and coursewareCommand wraps a plan's images into a draw command. text() is how every id
 * is read, so a plan id given as 12 or as "12" becomes the same map key.
 */
#include "lessonplans.h"

#include <QJsonDocument>

namespace LessonPlans {

QString text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        // Ids are whole numbers; one beyond the 64-bit range (or not finite)
        // reads as "0" rather than an undefined conversion.
        const double number = value.toDouble();
        if (!(number > -9.2e18 && number < 9.2e18))
            return QStringLiteral("0");
        // The cast truncates toward zero: 12.7 gives "12" and -3.9 gives "-3".
        return QString::number(static_cast<qint64>(number));
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays, objects, null and a missing member all give an empty string, which then serves as a
    // map key like any other id.
    return QString();
}

PlanList readPlanList(const QByteArray &answer)
{
    PlanList list;
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isObject())
        return list;
    const QJsonObject object = document.object();
    // The result is lower-cased before the comparison, so "Success" and "SUCCESS" also pass; a
    // missing or non-string result reads as empty and fails, leaving ok false.
    if (object.value(QLatin1String("result")).toString().toLower() != QLatin1String("success"))
        return list;
    list.ok = true;
    list.data = object.value(QLatin1String("data")).toArray();
    for (const QJsonValue &value : qAsConst(list.data)) {
        const QJsonObject plan = value.toObject();
        const QJsonObject info = plan.value(QLatin1String("planInfo")).toObject();
        // A missing planType reads as 0 and so goes to the items branch.
        const int planType = plan.value(QLatin1String("planType")).toInt();
        const QString planId = text(info.value(QLatin1String("planId")));
        // Types 2 and 100 are the image plans. A plan id seen twice keeps the later plan in either
        // map, while itemPlanIds lists the id once per occurrence.
        if (planType == 2 || planType == 100) {
            list.images.insert(planId, info.value(QLatin1String("lessonDoc")).toObject().value(QLatin1String("images")).toArray());
        } else {
            list.items.insert(planId, info.value(QLatin1String("items")).toArray());
            list.itemPlanIds << planId;
        }
    }
    return list;
}

PlanList readMiniPlans(const QByteArray &file)
{
    PlanList list;
    const QJsonDocument document = QJsonDocument::fromJson(file);
    if (!document.isObject())
        return list;
    // Unlike readPlanList, no "result" member is checked here: any JSON object counts as success.
    list.ok = true;
    list.data = document.object().value(QLatin1String("data")).toArray();
    for (int i = 0; i < list.data.size(); ++i) {
        const QJsonArray images = list.data.at(i).toObject().value(QLatin1String("images")).toArray();
        // Elements without images get no key, so keys can skip numbers: images at elements 0 and 2
        // give the keys "0" and "2" only.
        if (!images.isEmpty())
            list.images.insert(QString::number(i), images);
    }
    return list;
}

HandoutMenu handoutMenu(const QJsonArray &items, const QString &lessonId, const QString &planId,
                        const QString &handoutName)
{
    HandoutMenu result;
    QJsonArray columns;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        QJsonArray questions;
        // Question ids come first, then resource ids, all as text. For example, questionInfos
        // [{id:5}] with resourceContents [{resourceId:"r1"}] gives ["5","r1"], and the menu's
        // questionId is "5".
        for (const QJsonValue &q : item.value(QLatin1String("questionInfos")).toArray())
            questions.append(text(q.toObject().value(QLatin1String("id"))));
        for (const QJsonValue &r : item.value(QLatin1String("resourceContents")).toArray())
            questions.append(text(r.toObject().value(QLatin1String("resourceId"))));
        const QString itemId = text(item.value(QLatin1String("itemId")));
        result.menu.append(QJsonObject{{QStringLiteral("itemId"), itemId},
                                       {QStringLiteral("itemName"), item.value(QLatin1String("itemName"))},
                                       {QStringLiteral("itemType"), item.value(QLatin1String("itemType"))},
                                       {QStringLiteral("orderNo"), item.value(QLatin1String("orderNo"))},
                                       {QStringLiteral("lessonId"), lessonId},
                                       {QStringLiteral("planId"), planId},
                                       {QStringLiteral("questionId"), questions.isEmpty() ? QString() : questions.first().toString()}});
        // The column carries the same id, name, type and question list as the menu entry built
        // just above.
        columns.append(QJsonObject{{QStringLiteral("columnId"), itemId},
                                   {QStringLiteral("columnName"), item.value(QLatin1String("itemName"))},
                                   {QStringLiteral("columnType"), item.value(QLatin1String("itemType"))},
                                   {QStringLiteral("questions"), questions}});
    }
    result.handout = QJsonObject{{QStringLiteral("planId"), planId},
                                 {QStringLiteral("planName"), handoutName},
                                 {QStringLiteral("columns"), columns}};
    return result;
}

QString coursewareCommand(const QString &planId, const QJsonArray &images)
{
    // pageIndex is the string "1", not a number; an empty images array still produces a full
    // command.
    const QJsonObject command{{QStringLiteral("command"), QStringLiteral("courware")},
                              {QStringLiteral("domain"), QStringLiteral("draw")},
                              {QStringLiteral("content"),
                               QJsonObject{{QStringLiteral("docId"), planId},
                                           {QStringLiteral("pageIndex"), QStringLiteral("1")},
                                           {QStringLiteral("urls"), images}}}};
    // The compact form keeps the whole command on one line.
    return QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
}

} // namespace LessonPlans
