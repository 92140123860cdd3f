#pragma once

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// Readers of the lesson-resource answers of the web service (courseware,
// media, emoticons) and the texts built from them. Plain functions: every
// malformed answer gives empty results.
namespace LessonResources {

struct CoursewareList
{
    QMap<QString, QStringList> children; // document name -> child document ids
    QMap<QString, QString> ids;          // document name -> document id
    QStringList names;                   // in answer order
};
CoursewareList readCoursewareList(const QByteArray &body);

struct MediaList
{
    QMap<QString, QString> lessonMedia;                             // name -> url ("LESSON")
    QMap<QString, QPair<QString, QString>> documentMedia;           // docFid -> (name, url) ("DOC")
    QMap<QString, QList<QStringList>> pageMedia;                    // docFid -> [(pageNo, name, url)] ("PAGE")
};
// The "data" array of a media answer; empty when the body is not an object
// or has no entries.
QJsonArray mediaEntries(const QByteArray &body);
MediaList readMediaList(const QByteArray &body);
// {"fileName", "fileUrl"} of every lesson medium, then the document and page
// media of the document and page shown (docId empty / page < 1: none).
QJsonArray mediaFileList(const MediaList &media, const QString &docId, int page);

struct Emoticons
{
    QMap<QString, QMap<int, QString>> groups; // group id -> emoticon id -> url
    QStringList urls;                         // url + "_pad.gif", url + ".png" per emoticon
};
Emoticons readEmoticons(const QByteArray &body);
// The urls of group nums + 1, in emoticon-id order.
QList<QString> groupUrls(const Emoticons &emoticons, int nums);

// The "courware" command announcing a document's pages.
QString coursewareAnnouncement(const QString &apiHost, const QString &teacherId, const QString &docId,
                               const QString &pageIndex, const QStringList &childIds);

} // namespace LessonResources
