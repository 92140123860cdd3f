#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class QNetworkReply;
class QTimer;
class ZQHttpClient;

// The student's schedule and lesson list, entering a live lesson (enter
// request, classroom server look-up, launch file, live classroom program),
// opening a lesson's courseware in `classroom`, replay preparation for the
// player, and the report check.
class ZQLessonManagerAdapter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lessonType READ lessonType WRITE setLessonType NOTIFY lessonTypeChanged)
    Q_PROPERTY(bool isStuUser READ isStuUser WRITE setUserType NOTIFY isStuUserChanged)
public:
    explicit ZQLessonManagerAdapter(QObject *parent = nullptr);
    // client: the process-wide client unless given; enterTimeoutMs: the enter-request limit.
    ZQLessonManagerAdapter(ZQHttpClient *client, int enterTimeoutMs, QObject *parent = nullptr);

    Q_INVOKABLE void getStudentLessonInfo(QString dateTime);
    Q_INVOKABLE void getStudentLessonListInfo(QJsonObject data);
    Q_INVOKABLE void getEnterClass(QString lessonId);
    Q_INVOKABLE void getLookCourse(QJsonObject lessonInfo);
    Q_INVOKABLE void getRepeatPlayer(QJsonObject lessonInfo);
    Q_INVOKABLE void setUserType(bool isStuUser);
    Q_INVOKABLE int getLessonComment(QString lessonId);

    QString lessonType() const { return m_lessonType; }
    void setLessonType(const QString &type);
    bool isStuUser() const { return m_isStuUser; }

    // Where the enter flow found the classroom server (for the interface and tests).
    QString address() const { return m_address; }
    QString port() const { return m_port; }
    QString udpPort() const { return m_udpPort; }
    // Process id of the last `classroom` opened (0 before any).
    qint64 classroomPid() const { return m_classroomPid; }

signals:
    void studentLessonInfoChanged(QJsonObject lessonInfo);
    void studentLesonListInfoChanged(QJsonObject lessonInfo);
    void lessonlistRenewSignal();
    void setDownValue(int min, int max);
    void downloadChanged(int currentValue);
    void downloadFinished();
    void lodingFinished();
    void requestTimerOut();
    void showEnterRoomStatusTips(QString statusText);
    void hideEnterClassRoomItem();
    void sigRepeatPlayer();
    void sigMessageBoxInfo(QString strMsg);
    void lessonTypeChanged();
    void isStuUserChanged();

public slots:
    void getRecorderresult(QNetworkReply *reply);
    void getEnterClassresult(QNetworkReply *reply);
    void enterClassTimerOut();

private:
    // Step 5 of entering: the classroom server, then the launch.
    void lookUpCloudServer();
    void launchLiveClassroom();
    // The installation's classroom server with its own ports.
    void useFallbackServer();
    // Downloads the trail into dir; the name of the ".encrypt" file or "" when none could be had.
    // *failed is set when the transfer itself failed (nothing is kept then).
    QString fetchTrail(const QString &dir, const QString &trailId, const QString &number, bool *failed);

    ZQHttpClient *m_client;
    QJsonObject m_lessonAnswer;
    QJsonObject m_replayLesson;
    QString m_address;
    QString m_port;
    QString m_udpPort;
    QTimer *m_enterTimer;
    bool m_startFailed = false;
    QString m_lessonType;
    bool m_isStuUser = true;
    qint64 m_classroomPid = 0;
    // A replay is being prepared: a second click waits for it instead of starting another.
    bool m_replayRunning = false;
};
