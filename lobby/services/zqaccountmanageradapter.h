#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QTimer;
class ZQAccountManager;

// The account manager as the QML sees it: forwards calls and signals, and owns
// the once-a-minute sign-in check and the update download.
class ZQAccountManagerAdapter : public QObject
{
    Q_OBJECT
public:
    // manager: the process-wide one unless given; statusIntervalMs: the sign-in check period.
    explicit ZQAccountManagerAdapter(QObject *parent = nullptr);
    ZQAccountManagerAdapter(ZQAccountManager *manager, int statusIntervalMs, QObject *parent = nullptr);

    Q_INVOKABLE void login(QString username, QString password);
    Q_INVOKABLE void saveUserInfo(QString userName, QString password, int RememberPwd, int autoLogin, int stu,
                                  int parentRenindHasBeShowed, int isFirstAskForLeave);
    Q_INVOKABLE QJsonArray getUserLoginInfo();
    Q_INVOKABLE void updatePassword(QString oldPwd, QString newPwd);
    Q_INVOKABLE void updateFirmware(bool status);
    Q_INVOKABLE void downLoadUpdateExe(QString url);
    Q_INVOKABLE void updateLatLng(QString lng, QString lat);
    Q_INVOKABLE int insertLeave(QString lessonId, QString reason);
    Q_INVOKABLE QJsonObject getLeaveLastCount();
    Q_INVOKABLE int getValuationResult();
    Q_INVOKABLE QString getUserId();
    // Uploads the day's log once; true when the service took it.
    Q_INVOKABLE bool doUplaodLogFile();

    bool isCheckingStatus() const;

    // Limits of the update download: its byte cap, longest silence and
    // overall time.
    struct UpdateLimits
    {
        qint64 maxBytes = 512 * 1024 * 1024;
        int idleMs = 30000;
        int totalMs = 30 * 60 * 1000;
    };
    void setUpdateLimits(const UpdateLimits &limits) { m_updateLimits = limits; }

signals:
    void loginStateChanged(bool loginState);
    void loginSucceed(QString message);
    void loginFailed(QString message);
    void teacherInfoChanged(QJsonObject teacherInfo);
    void linkManInfo(QJsonObject linkManData);
    void updatePasswordChanged();
    void setDownValue(int min, int max);
    void sigTokenFail();
    // A program the update needs is missing: the text names it.
    void sigMessageBoxInfo(QString strMsg);
    // The update could not be downloaded or started: the text says why. The
    // update screen shows it and offers to try again.
    void sigUpdateFailed(QString strMsg);

public slots:
    void onhttpReadyRead();
    void onhttpFinished();
    void onUpdateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes);
    void getUserLoginStatus();
    void findToken();
    void onLoginSucceed(QString message);

private:
    // Ends the download: the partial file is dropped, the student is told.
    void failUpdate(const QString &why, const QString &message);

    ZQAccountManager *m_manager;
    QTimer *m_statusTimer;
    QString m_userName;
    QString m_password;
    QNetworkAccessManager *m_updateManager = nullptr;
    QPointer<QNetworkReply> m_updateReply;
    // The download is written here and becomes "update" only when complete.
    QSaveFile *m_updateFile = nullptr;
    qint64 m_updateReceived = 0;
    UpdateLimits m_updateLimits;
};
