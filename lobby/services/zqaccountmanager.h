#pragma once

#include "zqhttpresponsehandler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantList>

class ZQHttpClient;

// The signed-in account: login and its once-a-minute check, the contact
// person, password change, leave requests, the SQ evaluation, location and
// device description, the update check and the saved-login file "Qutt.dll".
// One per process (instance()); the account values live in LobbyGlobals.
class ZQAccountManager : public QObject, public ZQHttpResponseHandler
{
    Q_OBJECT
public:
    // client: the process-wide client unless given.
    explicit ZQAccountManager(ZQHttpClient *client = nullptr, QObject *parent = nullptr);

    static ZQAccountManager *instance();

    // Signs in; true on success (loginSucceed or loginFailed is emitted).
    bool login(const QString &username, const QString &password);
    // The sign-in check: the login again, nothing stored. Emits sigTokenFail()
    // only for an answer whose "result" is present and not "success".
    void getUserLoginStatus(const QString &username, const QString &password);
    void getLinkMan();
    void updatePassword(const QString &oldPwd, const QString &newPwd);
    int insertLeave(const QString &lessonId, const QString &reason);
    QJsonObject getLeaveLastCount();
    int getValuationResult();
    QString getUserId() const;
    // Location from the IP-location service, then the device description.
    void getLocation();

    // The update check; its result is versionObject() and updateData().
    QJsonObject getLatestVersion();
    QJsonObject versionObject() const { return m_version; }
    QJsonObject updateData() const { return m_updateData; }

    // "Qutt.dll" beside the program: seven lines, each ended by "\r\n".
    void saveUserInfo(const QString &userName, const QString &password, int rememberPwd, int autoLogin, int stu,
                      int parentRemindHasBeShowed, int isFirstAskForLeave);
    QJsonArray getUserLoginInfo() const;
    static QString loginInfoPath();

    // --- Pure rules, for the interface and the tests -----------------------
    // The version object of an update-check answer: "version", "update", "status".
    static QJsonObject versionFromAnswer(const QByteArray &answer, const QString &appVersion,
                                         const QString &versionCode, QJsonObject *data = nullptr);
    // Centre of "lng1,lat1;lng2,lat2" as "lng,lat" with four decimals; "" when unusable.
    static QString locationCentre(const QString &rectangle);
    // manufacturer + "|" + SKU with "#" and the characters that would break JSON or INI removed.
    static QString deviceDescription(const QString &manufacturer, const QString &sku);
    // The latest entry of an SQ evaluation list (first one wins ties); empty map for none.
    static QVariantMap latestEvaluation(const QVariantList &entries);

    void onHttpResponse(int requestId, const QString &answer) override;

signals:
    void loginStateChanged(bool loginState);
    void loginSucceed(QString message);
    void loginFailed(QString message);
    void teacherInfoChanged(QJsonObject teacherInfo);
    void linkManInfo(QJsonObject linkManData);
    void updatePasswordChanged();
    void sigTokenFail();

private:
    QByteArray postLogin(const QString &username, const QString &password);

    ZQHttpClient *m_client;
    QJsonObject m_version;
    QJsonObject m_updateData;
};
