#pragma once

#include "signing.h"
#include "zqhttpresponsehandler.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class QTimer;
class ZQHttpClient;

// Mini lessons of the marketing service: course list and details, the
// student's classes and their catalogue, the lesson-about-to-start tips
// (polled every 20 s), opening a catalogue's courseware in `classroom`, and
// the address of the web page that runs a mini lesson.
class ZQMiniLessonManager : public QObject, public ZQHttpResponseHandler
{
    Q_OBJECT
public:
    explicit ZQMiniLessonManager(QObject *parent = nullptr);
    ZQMiniLessonManager(ZQHttpClient *client, int tipsIntervalMs, QObject *parent = nullptr);
    ~ZQMiniLessonManager() override;

    Q_INVOKABLE void getMiniLessonList(QString page, QString pageSize);
    Q_INVOKABLE void getMiniLessonItemInfo(QString lessonId);
    Q_INVOKABLE void getMiniLessonMyLesson(QString page, QString pageSize);
    Q_INVOKABLE QJsonObject getMiniLessonMyLessonItemInfo(QString planId, QString type);
    Q_INVOKABLE QJsonObject getEnterClass(QString planId, QString handleStatus);
    Q_INVOKABLE void getLookCourse(QString executionPlanId);
    Q_INVOKABLE QString getH5Url(QString executionPlanId, QString handleStatus, QString className, QString title);

    // The tips object of a notice answer: "isShow", "executionPlanId", "handleStatus".
    static QJsonObject tipsFrom(const QJsonObject &answer);
    // Process id of the last `classroom` opened (0 before any).
    qint64 classroomPid() const { return m_classroomPid; }

    void onHttpResponse(int requestId, const QString &answer) override;

signals:
    void studentLessonInfoChanged(QJsonObject lessonInfo);
    void studentLesonListInfoChanged(QJsonObject lessonInfo);
    void myMiniLessonInfoChanged(QJsonObject lessonInfo);
    void myMiniLessonItemInfoChanged(QJsonObject lessonInfo, int type);
    void enterClassTips(QJsonObject tipsData);
    void lessonlistRenewSignal();
    void downloadFinished();
    void lodingFinished();
    void requestTimerOut();
    void showEnterRoomStatusTips(QString statusText);
    void hideEnterClassRoomItem();
    void sigMessageBoxInfo(QString strMsg);

public slots:
    void enterClassTimerOut();
    void getEnterClassTips();
    QJsonObject getDoHomeWorkTips(QString classId);

private:
    // JSON GET of the mini-class API base + path; the answer object, empty on failure.
    QJsonObject request(const QString &path);
    // The signed "Common-Params" of a request.
    static Signing::Params commonParams();

    ZQHttpClient *m_client;
    QTimer *m_requestTimer;
    QTimer *m_tipsTimer;
    qint64 m_classroomPid = 0;
    // A tips request is on its way: the next tick does not add another.
    bool m_tipsPending = false;
};
