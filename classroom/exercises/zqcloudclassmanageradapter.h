#pragma once

#include "lessonplans.h"
#include "signing.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

class QTimer;
class ZQHttpClient;

// The classroom's client for the lesson-plan (cloud class) service: the
// lesson's plans (handouts), their columns and questions, the plans' media,
// the recorded whiteboard history, and answers, corrections, base images and
// trajectories. Every request blocks its caller until the answer or the HTTP
// client's time limit.
class ZQCloudClassManagerAdapter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetryIntervalMs = 10000;
    static constexpr int kMaxListRetries = 3;
    // The recorded history file can be large; its download gets this long.
    static constexpr int kTrailDownloadTimeoutMs = 60000;

    explicit ZQCloudClassManagerAdapter(QObject *parent = nullptr);
    // client: not owned, null uses the process-wide one; retryMs: the plan
    // list's retry interval; downloadMs: the history download's limit.
    ZQCloudClassManagerAdapter(ZQHttpClient *client, int retryMs, int downloadMs = kTrailDownloadTimeoutMs,
                               QObject *parent = nullptr);

    // ---- requests ----
    Q_INVOKABLE void getLessonList();
    // Also sets the process-wide old-layout flag from the file's version line.
    // An empty lesson id stands for the launch context's lesson.
    Q_INVOKABLE QByteArray getLessonWriteTrail(QString lessonId);
    Q_INVOKABLE void getLessonInfoStatus(QString lessonId);
    Q_INVOKABLE void getLessonPlanQuestionInfo(QString lessonId, QString prePlanId, QString itemId);
    Q_INVOKABLE void getLessonPlanUrl();
    Q_INVOKABLE void getErrorReasons(long lessonId, int planId);
    Q_INVOKABLE void findQuestionDetailById(long lessonId, long planId, long itemId, QString questionId);
    Q_INVOKABLE void saveBaseImage(long lessonId, long planId, long itemId, QString questionId, QString resourceId,
                                   QString baseImageUrl, int width, int height);
    Q_INVOKABLE void saveStudentAnswer(QJsonObject answerParm);
    Q_INVOKABLE void saveTeacherComment(long lessonId, QString prePlanId, long itemId, QJsonObject commentParm);
    Q_INVOKABLE void saveTeacherTrajectory(QString lessonId, QString prePlanId, QString itemId, QString questionId,
                                           QString childQuestionId, QString imageArray);
    Q_INVOKABLE void spliceImage(QString imageList, QString key);

    // ---- local operations ----
    Q_INVOKABLE void getIdByColumnInfo(long lessonId, long planId, int type, QString handoutName);
    Q_INVOKABLE void findItemById(long lessonId, long planId, long itemId, QString questionId);
    Q_INVOKABLE void filterQuestionInfo(QString planId, QString columnId, QString questionId);
    Q_INVOKABLE void getCoursewareList(long planId);
    Q_INVOKABLE bool getIsOneQuestion();

    int retryCount() const { return m_retryCount; }
    bool isRetrying() const;
    QJsonObject retainedQuestion() const { return m_questionObject; }
    // Where getIsOneQuestion keeps its mark; the application data folder by default.
    void setFirstTimeMarkFile(const QString &path) { m_firstTimeMarkFile = path; }
    // "miniCourware.ini" in the temporary directory by default.
    void setMiniCoursewareFile(const QString &path) { m_miniCoursewareFile = path; }

signals:
    void requestTimerOut();
    void sigShowPage(int currentPage, int totalPage);
    void sigHandoutInfo(QJsonArray dataArray);
    void sigHandoutMenuInfo(QJsonArray dataArray);
    void sigMiniHandoutInfo(QJsonArray dataArray);
    void sigQuestionInfo(QJsonObject dataObjecte, QJsonArray answerArray, QJsonArray photosArray, bool browseStatus);
    void sigLearningTarget(QJsonObject dataObjecte);
    void sigSendHandoutInfo(QJsonObject dataObjecte);
    void sigTopicId(QString questionId);
    void sigIsChildTopic(bool status);
    void sigIsMenuMultiTopic(bool status);
    void sigErrorList(QJsonArray errorList);
    void sigPhotos(QJsonArray photosArray);
    void sigLoadLessonFail();
    void sigCorreSuccess();
    void sigGetQuestionFail();
    void sigGetMeidiaInfo(QJsonArray dataArray);
    void sigCourseware(QString dataStr);

private:
    // Signed multipart POST to "http://" + host + path; the raw answer.
    QByteArray request(const QString &host, const QString &path, Signing::Params params);
    // The answer as an object when its "result" is success, else logs the line.
    bool succeeded(const QByteArray &answer, const char *failureLine, QJsonObject *object = nullptr);
    bool findItem(const QString &planId, const QString &itemId, QJsonObject *item) const;
    void showQuestion(const QJsonObject &item, const QString &questionId);

    ZQHttpClient *m_client;
    QString m_studyHost;
    QString m_apiHost;
    QJsonArray m_answerArray;
    QJsonArray m_photosArray;
    QString m_questionText;
    QMap<QString, QJsonArray> m_planImages; // plan id -> image URLs
    QMap<QString, QJsonArray> m_planItems;  // plan id -> items
    QMap<QString, QJsonObject> m_questions; // question id -> last detail seen
    QJsonObject m_questionObject;
    QTimer *m_retryTimer;
    int m_retryCount = 0;
    bool m_itemFound = false;
    int m_downloadMs;
    QString m_firstTimeMarkFile;
    QString m_miniCoursewareFile;
};
