/*
 * Holds the sandbox's in-memory demo account, teacher, lessons and courseware. It turns them into
 * the JSON bodies, trail files, WAV bytes and PNG pictures the sandbox serves. Lessons and
 * documents are built once in the constructor from the given time and are read without locking.
 * Mutable state is guarded by one mutex: the HTTP base, password digest, added and read reminders,
 * leave requests, uploads and the picture cache. URLs are prefixed with httpBase() as it stands
 * when each builder runs, so changing the base affects only later output. Pictures are rendered on
 * first request and then served from the cache.
 */
#include "demodata.h"

#include "recordedlesson.h"

#include "commandtexts.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QPainter>
#include <QRegularExpression>
#include <QUuid>

namespace {

QString md5Lower(const QString &text)
{
    // QByteArray::toHex produces lowercase digits, which matches the lowercase form changePassword
    // stores.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString timeText(const QDateTime &t)
{
    // The result has seconds precision, a 24-hour clock and no time zone; every startTime, endTime
    // and createdOn built through this helper uses that form.
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QByteArray pngBytes(const QImage &image)
{
    // Encodes into an in-memory buffer instead of a file; the returned bytes are whatever save
    // wrote.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

DemoData::DemoData(const QDateTime &now)
    : m_now(now)
{
    // The token is "demo" plus the first 24 of the 32 hex digits of a random UUID, so it changes
    // on every run.
    m_account.token = QStringLiteral("demo") + QUuid::createUuid().toString(QUuid::Id128).left(24);
    // Only this digest is compared later. The plain password remains in the account until
    // changePassword clears it.
    m_passwordMd5 = md5Lower(m_account.password);

    // Three documents with fixed ids. pageUrls, the child-document ids and renderPicture all take
    // their page counts and picture sizes from this list.
    m_documents = {
        {QStringLiteral("2001"), QStringLiteral("分数的认识"), 4, 800, 600},
        {QStringLiteral("2002"), QStringLiteral("阅读长图"), 3, 800, 1600},
        {QStringLiteral("2003"), QStringLiteral("英语单词卡"), 5, 800, 600},
    };

    static const char *subjects[] = {"数学", "语文", "英语"};
    const QDate today = now.date();
    // Builds seven lessons, from three days ago to three days ahead. Their ids run from 300101 to
    // 300107, and today's lesson sits at index 3. Subject and document both cycle by (day + 3) %
    // 3, so day -1 uses index 2 for both.
    for (int day = -3; day <= 3; ++day) {
        Lesson lesson;
        lesson.lessonId = QString::number(300104 + day);
        lesson.subject = QString::fromUtf8(subjects[(day + 3) % 3]);
        lesson.title = lesson.subject + QStringLiteral("一对一");
        if (day == 0) {
            // Today's lesson runs now: it is the demo room.
            lesson.start = QDateTime(today, QTime(now.time().hour(), now.time().minute())).addSecs(-5 * 60);
        } else {
            lesson.start = QDateTime(today.addDays(day), QTime(19, 0));
        }
        // Every lesson lasts 45 minutes. Today's lesson starts five minutes before the current
        // minute, so at 14:32:50 it runs from 14:27 to 15:12 and is already in progress.
        lesson.end = lesson.start.addSecs(45 * 60);
        // Only past lessons count as finished, and only they have a recording, which recordings()
        // checks.
        lesson.finished = day < 0;
        lesson.hasRecording = lesson.finished;
        lesson.docId = m_documents.at((day + 3) % m_documents.size()).docId;
        m_lessons << lesson;
    }
}

void DemoData::setHttpBase(const QString &base)
{
    QMutexLocker lock(&m_mutex);
    m_httpBase = base;
}

QString DemoData::httpBase() const
{
    QMutexLocker lock(&m_mutex);
    return m_httpBase;
}

DemoData::Account DemoData::account() const
{
    QMutexLocker lock(&m_mutex);
    return m_account;
}

DemoData::Teacher DemoData::teacher() const
{
    return m_teacher;
}

QString DemoData::passwordMd5() const
{
    QMutexLocker lock(&m_mutex);
    return m_passwordMd5;
}

bool DemoData::changePassword(const QString &oldMd5, const QString &newMd5)
{
    QMutexLocker lock(&m_mutex);
    // The old digest is compared case-insensitively and the new one is stored lowercased, so
    // either case works later. An empty new digest is refused and nothing changes.
    if (oldMd5.compare(m_passwordMd5, Qt::CaseInsensitive) != 0 || newMd5.isEmpty())
        return false;
    m_passwordMd5 = newMd5.toLower();
    m_account.password.clear(); // only the digest is known now
    return true;
}

QList<DemoData::Lesson> DemoData::lessons() const
{
    return m_lessons;
}

DemoData::Lesson DemoData::demoLesson() const
{
    // Index 3 is the day-0 lesson built in the constructor.
    return m_lessons.at(3);
}

QJsonObject DemoData::lessonJson(const Lesson &lesson) const
{
    const QString base = httpBase();
    // The string id is sent as a number. Status is 2 for finished lessons and 0 otherwise, and the
    // short title reads like "300104 subject 14:27-15:12".
    return QJsonObject{
        {QStringLiteral("lessonId"), lesson.lessonId.toLongLong()},
        {QStringLiteral("subject"), lesson.subject},
        {QStringLiteral("title"), lesson.title},
        {QStringLiteral("title_short"), QStringLiteral("%1 %2 %3-%4").arg(lesson.lessonId, lesson.subject,
                                                                           lesson.start.toString(QStringLiteral("hh:mm")),
                                                                           lesson.end.toString(QStringLiteral("hh:mm")))},
        {QStringLiteral("startTime"), timeText(lesson.start)},
        {QStringLiteral("endTime"), timeText(lesson.end)},
        {QStringLiteral("status"), lesson.finished ? 2 : 0},
        {QStringLiteral("hasRecord"), lesson.hasRecording ? 1 : 0},
        {QStringLiteral("docId"), lesson.docId},
        {QStringLiteral("teacherName"), m_teacher.realName},
        {QStringLiteral("name"), m_account.userName},
        {QStringLiteral("headPicture"), base + QStringLiteral("/heads/") + m_teacher.teacherId + QStringLiteral(".png")},
    };
}

QJsonObject DemoData::lessonDocument(const Lesson &lesson, int socketFlag) const
{
    // Reads the base and the account once under the lock, then builds the lesson's room document
    // inside the success envelope. socketFlag is passed through unchanged.
    const QString base = httpBase();
    const Account acc = account();
    const QJsonObject functionSwitch{{QStringLiteral("agora"), QStringLiteral("1")},
                                     {QStringLiteral("tencent"), QStringLiteral("0")}};
    const QJsonObject teacher{
        {QStringLiteral("headPicture"), base + QStringLiteral("/heads/") + m_teacher.teacherId + QStringLiteral(".png")},
        {QStringLiteral("realName"), m_teacher.realName},
        {QStringLiteral("teacherId"), m_teacher.teacherId.toLongLong()},
        {QStringLiteral("mobileNo"), m_teacher.mobileNo},
        {QStringLiteral("functionSwitch"), functionSwitch},
    };
    const QJsonObject student{
        {QStringLiteral("id"), acc.userId.toLongLong()},
        {QStringLiteral("headPicture"), base + QStringLiteral("/heads/") + acc.userId + QStringLiteral(".png")},
        {QStringLiteral("realName"), acc.userName},
        {QStringLiteral("type"), QStringLiteral("A")},
        {QStringLiteral("functionSwitch"), functionSwitch},
    };
    QJsonObject data = lessonJson(lesson);
    data.insert(QStringLiteral("qqSign"), QStringLiteral("demo-qq-sign"));
    data.insert(QStringLiteral("socketFlag"), socketFlag);
    data.insert(QStringLiteral("isMiniClass"), 1);
    data.insert(QStringLiteral("startFlag"), 1);
    // This is the lesson length in seconds: 2700 for the 45-minute lessons.
    data.insert(QStringLiteral("lessonSecondCount"), static_cast<qint64>(lesson.start.secsTo(lesson.end)));
    data.insert(QStringLiteral("teacher"), teacher);
    data.insert(QStringLiteral("student"), QJsonArray{student});
    return QJsonObject{{QStringLiteral("code"), 0},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("message"), QStringLiteral("SUCCESS")},
                       {QStringLiteral("result"), QStringLiteral("success")},
                       {QStringLiteral("success"), true}};
}

// Linear search that copies the first matching lesson into *lesson, which must not be null. If no
// lesson matches, *lesson is left untouched and the result is false.
bool DemoData::findLesson(const QString &lessonId, Lesson *lesson) const
{
    for (const auto &l : m_lessons) {
        if (l.lessonId == lessonId) {
            *lesson = l;
            return true;
        }
    }
    return false;
}

QJsonArray DemoData::recordings(const QString &lessonId) const
{
    Lesson lesson;
    // An unknown lesson, or one without a recording, yields an empty array. Lesson 300101 yields
    // id 3001011 and number "30010101".
    if (!findLesson(lessonId, &lesson) || !lesson.hasRecording)
        return {};
    // Recording ids are the lesson id and a running digit.
    return QJsonArray{QJsonObject{{QStringLiteral("id"), lessonId.toLongLong() * 10 + 1},
                                  {QStringLiteral("number"), lessonId + QStringLiteral("01")},
                                  {QStringLiteral("hasVoice"), 1}}};
}

QString DemoData::lessonOfRecording(const QString &recordingId) const
{
    // Reverses the id scheme of recordings(): 3001011 / 10 gives "300101". A non-numeric id
    // converts to 0 and so yields "0".
    return QString::number(recordingId.toLongLong() / 10);
}

QJsonArray DemoData::miniCatalog(const QString &classId) const
{
    QJsonArray list;
    for (const auto &m : miniLessons()) {
        const QJsonObject lesson = m.toObject();
        // An empty classId lists every mini lesson. Otherwise only the lesson whose numeric id,
        // such as 8001, matches as text is kept.
        if (!classId.isEmpty() && QString::number(lesson.value(QLatin1String("id")).toInt()) != classId)
            continue;
        list.append(QJsonObject{{QStringLiteral("executionPlanId"), lesson.value(QLatin1String("executionPlanId"))},
                                {QStringLiteral("title"), lesson.value(QLatin1String("title"))},
                                {QStringLiteral("startTime"), lesson.value(QLatin1String("startTime"))},
                                {QStringLiteral("endTime"), lesson.value(QLatin1String("endTime"))},
                                {QStringLiteral("handleStatus"), 1}});
    }
    return list;
}

QJsonArray DemoData::miniCourseware(const QString &executionPlanId) const
{
    // Plan 8101 maps to document 0, 8102 to document 1, and so on. The index is clamped to the
    // document range, so any id yields a document: "x" converts to 0, gives -8101 and is clamped
    // to 0.
    const int index = qBound(0, executionPlanId.toInt() - 8101, m_documents.size() - 1);
    const Document doc = m_documents.at(index);
    return QJsonArray{QJsonObject{{QStringLiteral("fileName"), doc.title},
                                  {QStringLiteral("type"), 1},
                                  {QStringLiteral("images"), QJsonArray::fromStringList(pageUrls(doc.docId))}},
                      QJsonObject{{QStringLiteral("fileName"), QStringLiteral("课堂音频.wav")},
                                  {QStringLiteral("type"), 14},
                                  {QStringLiteral("images"), QJsonArray()},
                                  {QStringLiteral("path"), httpBase() + QStringLiteral("/media/silence.wav")}}};
}

QList<DemoData::Document> DemoData::documents() const
{
    return m_documents;
}

QStringList DemoData::pageUrls(const QString &docId) const
{
    // URLs are numbered from page 1, and an unknown docId gives an empty list. Document 2003 with
    // five pages yields base/courseware/2003/1.png through 5.png.
    const QString base = httpBase();
    QStringList urls;
    for (const auto &doc : m_documents) {
        if (doc.docId != docId)
            continue;
        for (int page = 1; page <= doc.pageCount; ++page)
            urls << QStringLiteral("%1/courseware/%2/%3.png").arg(base, docId).arg(page);
    }
    return urls;
}

QJsonObject DemoData::lessonPlan() const
{
    const auto column = [](const QString &id, const QString &name, const QStringList &questions) {
        return QJsonObject{{QStringLiteral("columnId"), id},
                           {QStringLiteral("columnName"), name},
                           {QStringLiteral("questions"), QJsonArray::fromStringList(questions)}};
    };
    return QJsonObject{
        {QStringLiteral("planId"), QStringLiteral("5001")},
        {QStringLiteral("planName"), QStringLiteral("分数的认识 教案")},
        {QStringLiteral("columns"),
         QJsonArray{column(QStringLiteral("6001"), QStringLiteral("课前预习"), {QStringLiteral("7001"), QStringLiteral("7002")}),
                    column(QStringLiteral("6002"), QStringLiteral("课堂练习"), {QStringLiteral("7003")}),
                    column(QStringLiteral("6003"), QStringLiteral("课后作业"), {QStringLiteral("7004"), QStringLiteral("7005")})}},
    };
}

QStringList DemoData::trailCommands(const QString &lessonId) const
{
    // Uses the matching lesson's document, or the first document when the id is unknown. The list
    // opens with a courseware command carrying every page URL and a turn to page 1.
    QString docId = m_documents.first().docId;
    for (const auto &lesson : m_lessons)
        if (lesson.lessonId == lessonId)
            docId = lesson.docId;
    const QJsonObject courware{{QStringLiteral("domain"), QStringLiteral("draw")},
                               {QStringLiteral("command"), QStringLiteral("courware")},
                               {QStringLiteral("content"),
                                QJsonObject{{QStringLiteral("docId"), docId},
                                            {QStringLiteral("urls"), QJsonArray::fromStringList(pageUrls(docId))}}}};
    const auto gotoPage = [](int page) {
        return CommandText::simple(QStringLiteral("page"), QStringLiteral("goto"), QStringLiteral("page"), QString::number(page));
    };
    QStringList commands{QString::fromUtf8(QJsonDocument(courware).toJson(QJsonDocument::Compact)), gotoPage(1)};
    // A few strokes per page: a wave across the page and a tick mark.
    for (int page = 1; page <= 3; ++page) {
        // Page 1 was already turned to above, so only pages 2 and 3 get their own goto before
        // their strokes.
        if (page > 1)
            commands << gotoPage(page);
        QList<QPointF> wave;
        for (int i = 0; i <= 20; ++i)
            wave << QPointF(0.1 + i * 0.04, 0.3 + 0.05 * ((i % 4) - 2) + page * 0.1);
        commands << CommandText::trail(wave, QStringLiteral("ff0000"));
        commands << CommandText::trail({{0.6, 0.7}, {0.65, 0.75}, {0.8, 0.6}}, QStringLiteral("0000ff"));
    }
    return commands;
}

QJsonArray DemoData::emoticons() const
{
    const QString base = httpBase();
    static const char *names[] = {"微笑", "点赞", "鼓掌", "加油", "奖杯", "星星"};
    QJsonArray list;
    // The loop bound must match the six names in the table above.
    for (int i = 0; i < 6; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QString::number(i + 1)},
                                {QStringLiteral("name"), QString::fromUtf8(names[i])},
                                {QStringLiteral("url"), QStringLiteral("%1/emoticons/%2.png").arg(base).arg(i + 1)}});
    return list;
}

QString DemoData::addReminder(const QString &title)
{
    QMutexLocker lock(&m_mutex);
    // Ids count up from 9101 by the number of reminders added before. Prepending keeps the newest
    // added reminder first.
    const QString id = QString::number(9101 + m_newReminders.size());
    m_newReminders.prepend(QJsonObject{{QStringLiteral("id"), id},
                                       {QStringLiteral("title"), title},
                                       {QStringLiteral("content"), title},
                                       {QStringLiteral("createdOn"), timeText(QDateTime::currentDateTime())},
                                       {QStringLiteral("isRead"), 0}});
    return id;
}

QJsonArray DemoData::reminders() const
{
    QJsonArray list;
    // The two fixed reminders point at the lessons at index 4 (tomorrow) and index 2 (yesterday).
    const Lesson upcoming = m_lessons.at(4);
    list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("9001")},
                            {QStringLiteral("title"), QStringLiteral("上课提醒")},
                            {QStringLiteral("content"), QStringLiteral("您的%1课将于%2开始").arg(upcoming.subject, timeText(upcoming.start))},
                            {QStringLiteral("createdOn"), timeText(m_now.addSecs(-3600))},
                            {QStringLiteral("lessonId"), upcoming.lessonId},
                            {QStringLiteral("isRead"), 0}});
    list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("9002")},
                            {QStringLiteral("title"), QStringLiteral("课堂报告")},
                            {QStringLiteral("content"), QStringLiteral("上节课的课堂报告已生成")},
                            {QStringLiteral("createdOn"), timeText(m_now.addDays(-1))},
                            {QStringLiteral("lessonId"), m_lessons.at(2).lessonId},
                            {QStringLiteral("isRead"), 1}});
    QMutexLocker lock(&m_mutex);
    // Walking backwards while prepending keeps the added reminders in their stored newest-first
    // order, ahead of the two fixed ones.
    for (int i = m_newReminders.size() - 1; i >= 0; --i)
        list.prepend(m_newReminders.at(i));
    // Any id marked read is forced to isRead 1, whether it belongs to a fixed reminder or an added
    // one.
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject reminder = list.at(i).toObject();
        if (m_readReminders.contains(reminder.value(QLatin1String("id")).toString())) {
            reminder.insert(QStringLiteral("isRead"), 1);
            list.replace(i, reminder);
        }
    }
    return list;
}

void DemoData::markRemindersRead(const QStringList &ids)
{
    QMutexLocker lock(&m_mutex);
    // Empty ids are skipped and each id is stored once, so marking an id again has no further
    // effect. An id need not belong to any reminder.
    for (const QString &id : ids)
        if (!id.isEmpty() && !m_readReminders.contains(id))
            m_readReminders << id;
}

void DemoData::setStartingMiniLesson(const QString &executionPlanId)
{
    QMutexLocker lock(&m_mutex);
    m_startingMiniLesson = executionPlanId;
}

QString DemoData::startingMiniLesson() const
{
    QMutexLocker lock(&m_mutex);
    return m_startingMiniLesson;
}

QJsonArray DemoData::miniLessons() const
{
    const QString base = httpBase();
    QJsonArray list;
    static const char *titles[] = {"趣味数学：鸡兔同笼", "古诗词鉴赏", "自然拼读入门"};
    // Three mini lessons at 18:30 today, tomorrow and the day after, each lasting 30 minutes.
    // Their executionPlanIds 8101 to 8103 are what miniCourseware maps back to documents.
    for (int i = 0; i < 3; ++i) {
        const QDateTime start = QDateTime(m_now.date().addDays(i), QTime(18, 30));
        list.append(QJsonObject{{QStringLiteral("id"), 8001 + i},
                                {QStringLiteral("executionPlanId"), QString::number(8101 + i)},
                                {QStringLiteral("title"), QString::fromUtf8(titles[i])},
                                {QStringLiteral("startTime"), timeText(start)},
                                {QStringLiteral("endTime"), timeText(start.addSecs(30 * 60))},
                                {QStringLiteral("teacherName"), m_teacher.realName},
                                {QStringLiteral("docId"), m_documents.at(i % m_documents.size()).docId},
                                {QStringLiteral("coverUrl"), QStringLiteral("%1/courseware/%2/1.png").arg(base, m_documents.at(i % m_documents.size()).docId)}});
    }
    return list;
}

int DemoData::leaveCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_leaveCount;
}

bool DemoData::insertLeave(const QString &lessonId, const QString &reason)
{
    QMutexLocker lock(&m_mutex);
    // Once the allowance reaches zero, the request is refused and nothing changes. Each accepted
    // request costs one and is stored as "lessonId|reason".
    if (m_leaveCount <= 0)
        return false;
    --m_leaveCount;
    m_leaveRequests << lessonId + QLatin1Char('|') + reason;
    return true;
}

QStringList DemoData::leaveRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_leaveRequests;
}

QJsonArray DemoData::evaluations() const
{
    const auto record = [this](int id, int status, int daysAgo) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("createdOn"), m_now.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.z"))}};
    };
    return QJsonArray{record(4101, 3, 20), record(4102, 4, 5)};
}

QJsonArray DemoData::lessonDocList() const
{
    QJsonArray list;
    for (const auto &doc : m_documents) {
        QJsonArray children;
        for (int page = 1; page <= doc.pageCount; ++page)
            children.append(QJsonObject{{QStringLiteral("docId"), doc.docId.toLongLong() * 100 + page}});
        list.append(QJsonObject{{QStringLiteral("docName"), doc.title},
                                {QStringLiteral("docId"), doc.docId.toLongLong()},
                                {QStringLiteral("childDocs"), children}});
    }
    return list;
}

QString DemoData::childDocPicturePath(const QString &childDocId) const
{
    // Splits the id back into document and page: 200103 gives document 2001 and page 3. The result
    // is a path relative to the HTTP base, or empty when that document or page does not exist.
    const qint64 id = childDocId.toLongLong();
    const QString docId = QString::number(id / 100);
    const int page = static_cast<int>(id % 100);
    for (const auto &doc : m_documents)
        if (doc.docId == docId && page >= 1 && page <= doc.pageCount)
            return QStringLiteral("/courseware/%1/%2.png").arg(docId).arg(page);
    return {};
}

QJsonArray DemoData::lessonMedia() const
{
    const QString base = httpBase();
    const auto entry = [&](const QString &type, const QString &name, qint64 docFid, int pageNo) {
        return QJsonObject{{QStringLiteral("mediaType"), type},
                           {QStringLiteral("docName"), name},
                           {QStringLiteral("fileUrl"), base + QStringLiteral("/media/silence.wav")},
                           {QStringLiteral("docFid"), docFid},
                           {QStringLiteral("pageNo"), pageNo},
                           {QStringLiteral("docId"), docFid}};
    };
    // Builds one entry each for the lesson, the first document and that document's first page. All
    // three point at the same silent WAV, and docFid is repeated as docId.
    return QJsonArray{entry(QStringLiteral("LESSON"), QStringLiteral("课堂音频.wav"), 0, 0),
                      entry(QStringLiteral("DOC"), QStringLiteral("课件朗读.wav"), m_documents.first().docId.toLongLong(), 0),
                      entry(QStringLiteral("PAGE"), QStringLiteral("第一页讲解.wav"), m_documents.first().docId.toLongLong(), 1)};
}

QJsonObject DemoData::emotionGroups() const
{
    const QString base = httpBase();
    QJsonArray groups;
    for (int group = 1; group <= 2; ++group) {
        QJsonArray icons;
        for (int i = 1; i <= 3; ++i) {
            // Ids run from 1 to 6 across the two groups. Group 2 starts at (2 - 1) * 3 + 1 = 4.
            const int id = (group - 1) * 3 + i;
            // The client adds ".png" or "_pad.gif" to this URL.
            icons.append(QJsonObject{{QStringLiteral("id"), id},
                                     {QStringLiteral("url"), QStringLiteral("%1/emoticons/%2").arg(base).arg(id)}});
        }
        groups.append(QJsonObject{{QStringLiteral("groupId"), QString::number(group)}, {QStringLiteral("ets"), icons}});
    }
    return QJsonObject{{QStringLiteral("emotions"), groups}};
}

QJsonArray DemoData::lessonPlans() const
{
    const QJsonObject plan = lessonPlan();
    QJsonArray items;
    int order = 1;
    // Reshapes each lessonPlan() column into an item. String ids become numbers ("6001" becomes
    // 6001), and orderNo counts up from 1 in column order.
    for (const auto &c : plan.value(QLatin1String("columns")).toArray()) {
        const QJsonObject column = c.toObject();
        QJsonArray questions;
        for (const auto &q : column.value(QLatin1String("questions")).toArray())
            questions.append(QJsonObject{{QStringLiteral("id"), q.toString()},
                                         {QStringLiteral("resourceId"), q.toString()},
                                         {QStringLiteral("resourceContents"), QJsonArray()}});
        items.append(QJsonObject{{QStringLiteral("itemId"), column.value(QLatin1String("columnId")).toString().toLongLong()},
                                 {QStringLiteral("itemName"), column.value(QLatin1String("columnName"))},
                                 {QStringLiteral("itemType"), 1},
                                 {QStringLiteral("orderNo"), order++},
                                 {QStringLiteral("questionInfos"), questions},
                                 {QStringLiteral("resourceContents"), QJsonArray()}});
    }
    const qint64 planId = plan.value(QLatin1String("planId")).toString().toLongLong();
    // The second plan is built on document index 1 and carries that document's page images instead
    // of items.
    const Document doc = m_documents.at(1);
    return QJsonArray{
        QJsonObject{{QStringLiteral("id"), planId},
                    {QStringLiteral("planName"), plan.value(QLatin1String("planName"))},
                    {QStringLiteral("createName"), m_teacher.realName},
                    {QStringLiteral("planDesc"), QStringLiteral("课前预习、课堂练习和课后作业")},
                    {QStringLiteral("planType"), 1},
                    {QStringLiteral("planInfo"), QJsonObject{{QStringLiteral("planId"), planId}, {QStringLiteral("items"), items}}}},
        QJsonObject{{QStringLiteral("id"), doc.docId.toLongLong()},
                    {QStringLiteral("planName"), doc.title},
                    {QStringLiteral("createName"), m_teacher.realName},
                    {QStringLiteral("planDesc"), QStringLiteral("长图讲义")},
                    {QStringLiteral("planType"), 2},
                    {QStringLiteral("planInfo"),
                     QJsonObject{{QStringLiteral("planId"), doc.docId.toLongLong()},
                                 {QStringLiteral("items"), QJsonArray()},
                                 {QStringLiteral("lessonDoc"), QJsonObject{{QStringLiteral("images"), QJsonArray::fromStringList(pageUrls(doc.docId))}}}}}},
    };
}

QString DemoData::trailFile(const QString &lessonId) const
{
    QStringList lines{QStringLiteral("version:3.10.19")};
    // Each line is "{teacherId:ms}#command". Timestamps start at 19:00 today and advance 4 seconds
    // per command, and the file ends with a newline.
    qint64 time = QDateTime(m_now.date(), QTime(19, 0)).toMSecsSinceEpoch();
    for (const QString &command : trailCommands(lessonId)) {
        lines << QStringLiteral("{%1:%2}#%3").arg(m_teacher.teacherId).arg(time).arg(command);
        time += 4000;
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString DemoData::replayTrailFile(const QString &lessonId) const
{
    Lesson lesson;
    // An unknown lesson yields an empty text. Otherwise RecordedLesson::text builds a 10-minute
    // recording from the lesson's start, with 300 strokes over 5 pages of its document.
    if (!findLesson(lessonId, &lesson))
        return {};
    RecordedLesson::Shape shape;
    shape.teacherId = m_teacher.teacherId;
    shape.startMs = lesson.start.toMSecsSinceEpoch();
    shape.durationMs = 10 * 60 * 1000;
    shape.strokes = 300;
    shape.pages = 5;
    shape.docId = lesson.docId;
    shape.pageUrls = pageUrls(lesson.docId);
    return RecordedLesson::text(shape);
}

QString DemoData::storeUpload(const QString &fileName, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    // Paths are numbered by the upload count plus one and keep the lowercased last dot-separated
    // section as the suffix. A second upload named "Photo.JPG" is stored as /uploads/2.jpg. The
    // full URL is returned, while upload() looks up by the relative path.
    const QString suffix = fileName.section(QLatin1Char('.'), -1).toLower();
    const QString path = QStringLiteral("/uploads/%1.%2").arg(m_uploads.size() + 1).arg(suffix.isEmpty() ? QStringLiteral("bin") : suffix);
    m_uploads.insert(path, bytes);
    return m_httpBase + path;
}

QByteArray DemoData::upload(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    return m_uploads.value(path);
}

QByteArray DemoData::silenceWav()
{
    // Produces one second of 8-bit mono PCM at 8000 Hz. The output is a 44-byte header followed by
    // 8000 bytes of 0x80, the midpoint of unsigned 8-bit samples, which is silence.
    const quint32 rate = 8000;
    const quint32 samples = rate; // one second, 8-bit mono
    QByteArray wav;
    // WAV header fields are little-endian, so these helpers emit the lowest byte first.
    const auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    const auto u16 = [&](quint16 v) { wav.append(static_cast<char>(v & 0xFF)); wav.append(static_cast<char>(v >> 8)); };
    wav.append("RIFF");
    // The RIFF size covers everything after this field: 36 header bytes plus the 8000 data bytes.
    u32(36 + samples);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(rate);
    u32(rate);  // bytes per second
    u16(1);     // block align
    u16(8);     // bits per sample
    wav.append("data");
    u32(samples);
    wav.append(QByteArray(static_cast<int>(samples), static_cast<char>(0x80)));
    return wav;
}

QByteArray DemoData::picture(const QString &path) const
{
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_pictures.constFind(path);
        if (it != m_pictures.constEnd())
            return *it;
    }
    const QByteArray bytes = renderPicture(path);
    if (!bytes.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        m_pictures.insert(path, bytes);
    }
    return bytes;
}

QByteArray DemoData::renderPicture(const QString &path) const
{
    // Text needs the GUI application's fonts; without one the pictures are drawn without labels.
    const bool canWrite = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    // Matches page pictures, capturing the document id and page number. A page outside the
    // document's range gives empty bytes.
    static const QRegularExpression pagePath(QStringLiteral("^/courseware/(\\w+)/(\\d+)\\.png$"));
    // Matches emoticon and head icons in .png or _pad.gif form. Both forms are drawn as the same
    // PNG, coloured by the numeric id.
    static const QRegularExpression iconPath(QStringLiteral("^/(emoticons|heads)/(\\d+)(\\.png|_pad\\.gif)$"));
    if (const auto m = pagePath.match(path); m.hasMatch()) {
        const QString docId = m.captured(1);
        const int page = m.captured(2).toInt();
        for (const auto &doc : m_documents) {
            if (doc.docId != docId || page < 1 || page > doc.pageCount)
                continue;
            QImage image(doc.width, doc.height, QImage::Format_RGB32);
            image.fill(QColor(250, 248, 240));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(60, 120, 200), 6));
            p.drawRect(image.rect().adjusted(10, 10, -11, -11));
            // Draws ruled lines every 80 px from y = 120, stopping 40 px above the bottom edge.
            for (int y = 120; y < doc.height - 40; y += 80) {
                p.setPen(QPen(QColor(200, 200, 220), 2));
                p.drawLine(40, y, doc.width - 40, y);
            }
            // The circle's hue moves 70 degrees per page, so page 6 gives 420 % 360 = 60.
            p.setBrush(QColor::fromHsv((page * 70) % 360, 120, 230));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPoint(doc.width - 120, 110), 60, 60);
            if (canWrite) {
                p.setPen(Qt::black);
                QFont font = p.font();
                font.setPixelSize(44);
                p.setFont(font);
                p.drawText(QRect(40, 30, doc.width - 200, 80), Qt::AlignLeft | Qt::AlignVCenter, doc.title);
                font.setPixelSize(120);
                p.setFont(font);
                p.drawText(image.rect(), Qt::AlignCenter, QString::number(page));
            }
            p.end();
            return pngBytes(image);
        }
        return {};
    }
    if (const auto m = iconPath.match(path); m.hasMatch()) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The hue moves 47 degrees per id, so id 9 gives 423 % 360 = 63.
        p.setBrush(QColor::fromHsv((m.captured(2).toInt() * 47) % 360, 160, 240));
        p.setPen(QPen(Qt::darkGray, 2));
        p.drawEllipse(QRect(4, 4, 56, 56));
        p.setBrush(Qt::black);
        p.drawEllipse(QPoint(22, 26), 4, 4);
        p.drawEllipse(QPoint(42, 26), 4, 4);
        p.setBrush(Qt::NoBrush);
        // Qt measures arc angles in sixteenths of a degree. This arc starts at 200° and spans
        // 140°, curving under the two eyes.
        p.drawArc(QRect(18, 28, 28, 20), 200 * 16, 140 * 16);
        p.end();
        return pngBytes(image);
    }
    return {};
}
