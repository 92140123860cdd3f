/*
 * Reads the lesson service's JSON answers into plain lists and maps, and builds the file lists and
 * the courseware command from them. Media lists and emoticons keep only URLs that WebUrl allows.
 * mediaFileList answers from the maps that readMediaList builds. groupUrls answers from the groups
 * that readEmoticons builds.
 */
#include "lessonresources.h"

#include "exercises/lessonplans.h"
#include "weburl.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace LessonResources {

namespace {

QJsonObject objectOf(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Anything that is not a JSON object, including an empty or broken body, becomes an empty
    // object, so callers simply find no "data".
    return document.isObject() ? document.object() : QJsonObject();
}

// Ids arrive as numbers; a text id is taken as it is.
QString idText(const QJsonValue &value)
{
    // Values that are neither strings nor numbers give an empty id instead of a converted value.
    return value.isString() || value.isDouble() ? LessonPlans::text(value) : QString();
}

} // namespace

CoursewareList readCoursewareList(const QByteArray &body)
{
    CoursewareList list;
    const QJsonObject object = objectOf(body);
    if (!object.contains(QLatin1String("data")))
        return list;
    for (const QJsonValue &value : object.value(QLatin1String("data")).toArray()) {
        const QJsonObject doc = value.toObject();
        const QString name = doc.value(QLatin1String("docName")).toString();
        // Ids and children are keyed by document name, while names keeps the order of arrival.
        list.ids.insert(name, idText(doc.value(QLatin1String("docId"))));
        QStringList children;
        for (const QJsonValue &child : doc.value(QLatin1String("childDocs")).toArray())
            children << idText(child.toObject().value(QLatin1String("docId")));
        list.children.insert(name, children);
        list.names << name;
    }
    return list;
}

QJsonArray mediaEntries(const QByteArray &body)
{
    if (body.isEmpty())
        return QJsonArray();
    return objectOf(body).value(QLatin1String("data")).toArray();
}

MediaList readMediaList(const QByteArray &body)
{
    MediaList media;
    for (const QJsonValue &value : mediaEntries(body)) {
        const QJsonObject entry = value.toObject();
        const QString type = entry.value(QLatin1String("mediaType")).toString();
        const QString url = entry.value(QLatin1String("fileUrl")).toString();
        const QString name = entry.value(QLatin1String("docName")).toString();
        // A missing docFid or pageNo reads as 0, so such entries are filed under "0".
        const QString docFid = QString::number(entry.value(QLatin1String("docFid")).toInt());
        const QString pageNo = QString::number(entry.value(QLatin1String("pageNo")).toInt());
        if (!WebUrl::isAllowed(url)) {
            qDebug().noquote() << "LessonResources::readMediaList: not a web address, skipped:" << name << url.left(300);
            continue;
        }
        // One type text can hold several of these tags, so one entry can land in more than one
        // map.
        if (type.contains(QLatin1String("LESSON")))
            media.lessonMedia.insert(name, url);
        if (type.contains(QLatin1String("DOC")))
            media.documentMedia.insert(docFid, qMakePair(name, url));
        if (type.contains(QLatin1String("PAGE")))
            media.pageMedia[docFid].append(QStringList{pageNo, name, url});
    }
    return media;
}

QJsonArray mediaFileList(const MediaList &media, const QString &docId, int page)
{
    const auto item = [](const QString &name, const QString &url) {
        return QJsonObject{{QStringLiteral("fileName"), name}, {QStringLiteral("fileUrl"), url}};
    };
    QJsonArray list;
    // Lesson-wide media come first, in name order, whatever the document or page.
    for (auto it = media.lessonMedia.cbegin(); it != media.lessonMedia.cend(); ++it)
        list.append(item(it.key(), it.value()));
    if (docId.isEmpty())
        return list;
    if (media.documentMedia.contains(docId)) {
        const auto doc = media.documentMedia.value(docId);
        list.append(item(doc.first, doc.second));
    }
    // For docId "7" with page entries for pages 2 and 3, asking for page 3 adds only the page 3
    // entry, after the document's own file.
    for (const QStringList &entry : media.pageMedia.value(docId))
        if (entry.value(0).toInt() == page)
            list.append(item(entry.value(1), entry.value(2)));
    return list;
}

Emoticons readEmoticons(const QByteArray &body)
{
    Emoticons emoticons;
    const QJsonObject data = objectOf(body).value(QLatin1String("data")).toObject();
    for (const QJsonValue &value : data.value(QLatin1String("emotions")).toArray()) {
        const QJsonObject group = value.toObject();
        QMap<int, QString> icons;
        for (const QJsonValue &icon : group.value(QLatin1String("ets")).toArray()) {
            const QJsonObject et = icon.toObject();
            const QString url = et.value(QLatin1String("url")).toString();
            if (!WebUrl::isAllowed(url)) {
                qDebug().noquote() << "LessonResources::readEmoticons: not a web address, skipped:" << url.left(300);
                continue;
            }
            // Icons are keyed by numeric id, so a group's URLs come out in ascending id order.
            icons.insert(et.value(QLatin1String("id")).toInt(), url);
            // Each allowed icon adds two URLs to the full list: its base with "_pad.gif" appended
            // and its base with ".png" appended.
            emoticons.urls << url + QStringLiteral("_pad.gif") << url + QStringLiteral(".png");
        }
        emoticons.groups.insert(idText(group.value(QLatin1String("groupId"))), icons);
    }
    return emoticons;
}

QList<QString> groupUrls(const Emoticons &emoticons, int nums)
{
    // Groups are counted from 1 by their id text: nums 0 selects group "1", and an unknown group
    // gives an empty list.
    return emoticons.groups.value(QString::number(nums + 1)).values();
}

QString coursewareAnnouncement(const QString &apiHost, const QString &teacherId, const QString &docId,
                               const QString &pageIndex, const QStringList &childIds)
{
    QJsonArray urls;
    // Each child document gets one viewing URL under the teacher's id, in the order given.
    for (const QString &child : childIds)
        urls.append(QStringLiteral("http://%1/lesson/viewStuLessonDoc?userId=%2&docId=%3").arg(apiHost, teacherId, child));
    const QJsonObject command{{QStringLiteral("command"), QStringLiteral("courware")},
                              {QStringLiteral("domain"), QStringLiteral("draw")},
                              {QStringLiteral("content"),
                               QJsonObject{{QStringLiteral("docId"), docId},
                                           {QStringLiteral("pageIndex"), pageIndex},
                                           {QStringLiteral("urls"), urls}}}};
    return QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
}

} // namespace LessonResources
