#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// Everything the sandbox serves about its demo world, generated at start:
// the student account, a week of lessons, courseware documents with page
// pictures, a lesson plan, a recorded whiteboard trail, emoticons, reminders
// and mini lessons. The web endpoints and the classroom server read from it;
// later endpoints add readers here rather than data of their own.
// Thread-safe: the web service calls it from its worker threads.
class DemoData
{
public:
    struct Account
    {
        QString userId = QStringLiteral("1000101");
        QString userName = QStringLiteral("李小明");
        QString nickName = QStringLiteral("小明");
        QString mobileNo = QStringLiteral("13800000000");
        QString password = QStringLiteral("123456"); // as typed; the service keeps its MD5
        QString token;
    };
    struct Teacher
    {
        QString teacherId = QStringLiteral("20001");
        QString realName = QStringLiteral("王老师");
        QString mobileNo = QStringLiteral("13900000001");
    };
    struct Document
    {
        QString docId;
        QString title;
        int pageCount = 0;
        int width = 800;
        int height = 600;
    };
    struct Lesson
    {
        QString lessonId;
        QString subject;
        QString title;
        QDateTime start;
        QDateTime end;
        bool finished = false;
        bool hasRecording = false;
        QString docId;
    };

    // now: the moment the week of lessons is laid around (tests pass a fixed one).
    explicit DemoData(const QDateTime &now = QDateTime::currentDateTime());

    // Base of every URL handed out ("http://127.0.0.1:<port>"); set once the web service listens.
    void setHttpBase(const QString &base);
    QString httpBase() const;

    Account account() const;
    Teacher teacher() const;
    QString passwordMd5() const;           // lower-case MD5 of the current password
    bool changePassword(const QString &oldMd5, const QString &newMd5);

    QList<Lesson> lessons() const;
    Lesson demoLesson() const;             // the lesson running now: the demo room
    QJsonObject lessonJson(const Lesson &lesson) const;
    // The lesson document of a launch file: the service's enter-class answer.
    QJsonObject lessonDocument(const Lesson &lesson, int socketFlag = 1) const;

    bool findLesson(const QString &lessonId, Lesson *lesson) const;
    // Recordings of a finished lesson: {"id", "number", "hasVoice"}; empty for others.
    QJsonArray recordings(const QString &lessonId) const;
    QString lessonOfRecording(const QString &recordingId) const;
    // Mini-lesson catalogue of one class and the preview courseware of one plan.
    QJsonArray miniCatalog(const QString &classId) const;
    QJsonArray miniCourseware(const QString &executionPlanId) const;

    QList<Document> documents() const;
    QStringList pageUrls(const QString &docId) const;
    QJsonObject lessonPlan() const;
    // Recorded whiteboard history of a lesson: command bodies in order.
    QStringList trailCommands(const QString &lessonId) const;
    QJsonArray emoticons() const;
    QJsonArray reminders() const;
    // Reminders marked read stay read in later lists.
    void markRemindersRead(const QStringList &ids);
    // A new unread reminder at the head of the list; returns its id.
    QString addReminder(const QString &title);
    QJsonArray miniLessons() const;
    // The mini lesson the start tips announce; empty: none is about to start.
    void setStartingMiniLesson(const QString &executionPlanId);
    QString startingMiniLesson() const;

    int leaveCount() const;
    bool insertLeave(const QString &lessonId, const QString &reason);
    QStringList leaveRequests() const;     // "lessonId|reason", in order
    QJsonArray evaluations() const;        // SQ evaluation records

    // --- Classroom resources -------------------------------------------
    // Courseware documents as the lesson's document list: {docName, docId, childDocs[{docId}]};
    // every page is a child document whose id is docId * 100 + page.
    QJsonArray lessonDocList() const;
    QString childDocPicturePath(const QString &childDocId) const; // "" when unknown
    QJsonArray lessonMedia() const;        // {mediaType, docName, fileUrl, docFid, pageNo, docId}
    QJsonObject emotionGroups() const;     // {"emotions":[{"groupId","ets":[{"id","url"}]}]}
    QJsonArray lessonPlans() const;        // the cloud-class plan list of a lesson
    // The recorded whiteboard file: a version line, then "{sender:time}#command" per line.
    QString trailFile(const QString &lessonId) const;
    // The recording of a finished lesson for the replay program: strokes over
    // five pages of its courseware through the lesson's first ten minutes.
    QString replayTrailFile(const QString &lessonId) const;
    // Files uploaded to the sandbox, served back under "/uploads/".
    QString storeUpload(const QString &fileName, const QByteArray &bytes);
    QByteArray upload(const QString &path) const;
    // A second of silence as WAV, for media lists.
    static QByteArray silenceWav();

    // Generated pictures by URL path ("/courseware/<doc>/<n>.png",
    // "/emoticons/<n>.png", "/heads/<id>.png"); empty when unknown.
    QByteArray picture(const QString &path) const;

private:
    QByteArray renderPicture(const QString &path) const;

    mutable QMutex m_mutex;
    QString m_httpBase;
    Account m_account;
    Teacher m_teacher;
    QString m_passwordMd5;
    QList<Lesson> m_lessons;
    QList<Document> m_documents;
    int m_leaveCount = 3;
    QStringList m_leaveRequests;
    QStringList m_readReminders;
    QJsonArray m_newReminders;
    QString m_startingMiniLesson;
    QDateTime m_now;
    mutable QHash<QString, QByteArray> m_pictures;
    QHash<QString, QByteArray> m_uploads;
};
