#pragma once

#include "signing.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

class ZQHttpClient;

// Synchronous client of the homework service for the interface: every
// operation is a signed form POST through the classroom HTTP client and
// blocks its caller until the answer or the client's time limit.
class ZQHomeWorkManagerAdapter : public QObject
{
    Q_OBJECT
public:
    explicit ZQHomeWorkManagerAdapter(QObject *parent = nullptr);
    // client: not owned; null uses the process-wide one.
    explicit ZQHomeWorkManagerAdapter(ZQHttpClient *client, QObject *parent = nullptr);

    Q_INVOKABLE QJsonObject getLessonWorkList(QString pageIndex, QString lessonWorkStatus);
    Q_INVOKABLE QJsonObject getAnswerCard(QString lessonWorkId);
    Q_INVOKABLE QJsonObject getDetailByOne(QString lessonWorkId, int orderNumber);
    Q_INVOKABLE QJsonArray getErrReason();
    Q_INVOKABLE bool getFinishLessonWork(QString lessonWorkId);
    Q_INVOKABLE QJsonObject getHomeworkDetailList(QString lessonWorkId);
    Q_INVOKABLE bool getIsCommented(QString lessonWorkId);
    Q_INVOKABLE QJsonObject getQuestionStatus(QString lessonWorkId);
    Q_INVOKABLE bool getStudentIsFinish(QString lessonWorkId);
    Q_INVOKABLE bool saveStudentAnswer(QString lessonWorkId, QString questionId, QString studentAnswer,
                                       QString useTime, QString photos, QString writeImages);
    Q_INVOKABLE bool saveTeacherComment(QString lessonWorkId, QString questionId, QString childQuestionId,
                                        QString remarkUrl, int errorType, QString teacherImages,
                                        QString originImages, int questionStatus, double score);
    Q_INVOKABLE bool updateLessonWorkStatus(QString lessonWorkId);
    Q_INVOKABLE bool updateReaded(QString lessonWorkId);

signals:
    void lessonlistRenewSignal();
    void lodingFinished();
    void requestTimerOut();

private:
    enum Extra { None = 0, UserType = 1, AppVersion = 2 };
    // Signs params (token, timestamp and the extras added) and posts them to
    // the homework service's operation; returns the raw answer.
    QByteArray call(const QString &operation, Signing::Params params, int extras);
    QByteArray post(const QString &url, Signing::Params params, int extras);
    // "data" of a successful answer as object / array / boolean; logs on failure.
    QJsonObject dataObject(const QByteArray &answer, const char *failureLine);

    ZQHttpClient *m_client;
};
