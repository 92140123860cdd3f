#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// Readers of the lesson-plan (handout) answers and the texts built from them.
namespace LessonPlans {

struct PlanList
{
    bool ok = false;                     // "result" was success
    QJsonArray data;                     // the plans; empty on failure
    QMap<QString, QJsonArray> images;    // plan id -> image URLs (plan types 2 and 100)
    QMap<QString, QJsonArray> items;     // plan id -> items (other plans)
    QList<QString> itemPlanIds;          // plans with items, in answer order
};
// Reads a plan-list answer; anything unexpected gives empty maps.
PlanList readPlanList(const QByteArray &answer);

// Plans of a mini lesson from "miniCourware.ini": the "data" array, and the
// images of every element that has some, under the element's index.
PlanList readMiniPlans(const QByteArray &file);

struct HandoutMenu
{
    QJsonObject handout; // {"planId", "planName", "columns":[{columnId, columnName, columnType, questions}]}
    QJsonArray menu;     // [{itemId, itemName, itemType, orderNo, lessonId, planId, questionId}]
};
HandoutMenu handoutMenu(const QJsonArray &items, const QString &lessonId, const QString &planId,
                        const QString &handoutName);

// The "courware" command showing a document plan's images from page 1.
QString coursewareCommand(const QString &planId, const QJsonArray &images);

// Value of a JSON member as text: numbers without a fraction part, "0" for a
// number beyond the 64-bit range.
QString text(const QJsonValue &value);

} // namespace LessonPlans
