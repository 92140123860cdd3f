#include "demodata.h"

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
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QByteArray pngBytes(const QImage &image)
{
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
    m_account.token = QStringLiteral("demo") + QUuid::createUuid().toString(QUuid::Id128).left(24);
    m_passwordMd5 = md5Lower(m_account.password);

    m_documents = {
        {QStringLiteral("2001"), QStringLiteral("分数的认识"), 4, 800, 600},
        {QStringLiteral("2002"), QStringLiteral("阅读长图"), 3, 800, 1600},
        {QStringLiteral("2003"), QStringLiteral("英语单词卡"), 5, 800, 600},
    };

    static const char *subjects[] = {"数学", "语文", "英语"};
    const QDate today = now.date();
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
        lesson.end = lesson.start.addSecs(45 * 60);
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
    return m_lessons.at(3);
}

QJsonObject DemoData::lessonJson(const Lesson &lesson) const
{
    const QString base = httpBase();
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
    data.insert(QStringLiteral("lessonSecondCount"), static_cast<qint64>(lesson.start.secsTo(lesson.end)));
    data.insert(QStringLiteral("teacher"), teacher);
    data.insert(QStringLiteral("student"), QJsonArray{student});
    return QJsonObject{{QStringLiteral("code"), 0},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("message"), QStringLiteral("SUCCESS")},
                       {QStringLiteral("result"), QStringLiteral("success")},
                       {QStringLiteral("success"), true}};
}

QList<DemoData::Document> DemoData::documents() const
{
    return m_documents;
}

QStringList DemoData::pageUrls(const QString &docId) const
{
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
    for (int i = 0; i < 6; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QString::number(i + 1)},
                                {QStringLiteral("name"), QString::fromUtf8(names[i])},
                                {QStringLiteral("url"), QStringLiteral("%1/emoticons/%2.png").arg(base).arg(i + 1)}});
    return list;
}

QJsonArray DemoData::reminders() const
{
    QJsonArray list;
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
    return list;
}

QJsonArray DemoData::miniLessons() const
{
    const QString base = httpBase();
    QJsonArray list;
    static const char *titles[] = {"趣味数学：鸡兔同笼", "古诗词鉴赏", "自然拼读入门"};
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
    static const QRegularExpression pagePath(QStringLiteral("^/courseware/(\\w+)/(\\d+)\\.png$"));
    static const QRegularExpression iconPath(QStringLiteral("^/(emoticons|heads)/(\\d+)\\.png$"));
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
            for (int y = 120; y < doc.height - 40; y += 80) {
                p.setPen(QPen(QColor(200, 200, 220), 2));
                p.drawLine(40, y, doc.width - 40, y);
            }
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
        p.setBrush(QColor::fromHsv((m.captured(2).toInt() * 47) % 360, 160, 240));
        p.setPen(QPen(Qt::darkGray, 2));
        p.drawEllipse(QRect(4, 4, 56, 56));
        p.setBrush(Qt::black);
        p.drawEllipse(QPoint(22, 26), 4, 4);
        p.drawEllipse(QPoint(42, 26), 4, 4);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRect(18, 28, 28, 20), 200 * 16, 140 * 16);
        p.end();
        return pngBytes(image);
    }
    return {};
}
