/*
 * Talks to the account service through ZQHttpClient. Each request is built as form parameters,
 * signed, posted, and its returned JSON body parsed. Results are written into the LobbyGlobals
 * singleton or emitted as signals. After login() fills the account fields, it fetches the contact
 * person. The update check keeps its outcome in m_version and m_updateData for later reads. Static
 * helpers hold the parsing rules so they can be tested without the network, and the saved-login
 * file is a plain line list written whole and read back line by line.
 */
#include "zqaccountmanager.h"

#include "lessonlaunch.h"
#include "lobbyglobals.h"
#include "logredaction.h"
#include "platform.h"
#include "programfiles.h"
#include "zqhttpclient.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

namespace {

// IP-location web service key and private key of the installation.
constexpr const char *kLocationKey = "3b8e1f0c6a2d49e7b5c0f1a28d6e4c93";
constexpr const char *kLocationPrivateKey = "e1fc910b9e3efaee562600f7b3afb9f6";

// Anything that is not a JSON object, including an empty body, gives an empty object, so callers
// see every key as absent.
QJsonObject parseObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

bool isSuccess(const QJsonObject &answer)
{
    // Case-insensitive, so "SUCCESS" and "Success" both count; a missing "result" reads as "" and
    // fails.
    return answer.value(QLatin1String("result")).toString().toLower() == QLatin1String("success");
}

QString str(const char *text)
{
    // Latin-1 conversion, meant for the ASCII literals used as keys and fixed values here.
    return QString::fromLatin1(text);
}

} // namespace

// Falls back to the process-wide client when none is given, so m_client is never null.
ZQAccountManager::ZQAccountManager(ZQHttpClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client ? client : ZQHttpClient::instance())
{
    // m_version holds the running version from the start, so versionObject() has a value before
    // any update check.
    m_version.insert(str("version"), LobbyGlobals::instance().appVersion);
}

ZQAccountManager *ZQAccountManager::instance()
{
    // Created on first use and never deleted; it lives until the process ends.
    static ZQAccountManager *const manager = new ZQAccountManager;
    return manager;
}

QByteArray ZQAccountManager::postLogin(const QString &username, const QString &password)
{
    // The password leaves only as its MD5 hex; the remaining fixed values describe a Windows
    // student client.
    Signing::Params params{{str("mobileNo"), username},
                           {str("password"), ZQHttpClient::md5Hex(password)},
                           {str("appVersion"), LobbyGlobals::instance().appVersion},
                           {str("sysInfo"), str("WIN")},
                           {str("deviceInfo"), str("1")},
                           {str("umengAppKey"), str("1")},
                           {str("appSource"), str("QIRO")},
                           {str("type"), str("stu")},
                           {str("timestamp"), Signing::timestamp()}};
    ZQHttpClient::addSign(params, Signing::Digest::Lower);
    return m_client->postForm(str("/user/login"), params);
}

bool ZQAccountManager::login(const QString &username, const QString &password)
{
    LobbyGlobals &globals = LobbyGlobals::instance();
    // Neither the password nor its digest ever shows in a log line.
    LogRedaction::addSecret(password);
    LogRedaction::addSecret(ZQHttpClient::md5Hex(password));
    const QByteArray body = postLogin(username, password);
    const QJsonObject answer = parseObject(body);
    // An answer without "result", such as an empty body, counts as a failure; the log tells that
    // case apart.
    const bool hasResult = answer.contains(QLatin1String("result"));
    qDebug() << "ZQAccountManager::login: " << hasResult;
    const bool ok = hasResult && isSuccess(answer);
    if (ok) {
        const QJsonObject data = answer.value(QLatin1String("data")).toObject();
        // The token is read from the top level of the answer, while the other account fields come
        // from its "data" object.
        globals.token = answer.value(QLatin1String("token")).toString();
        globals.userName = data.value(QLatin1String("userName")).toString();
        globals.nickName = data.value(QLatin1String("nickName")).toString();
        globals.headPicture = data.value(QLatin1String("headPicture")).toString();
        globals.serverPassword = data.value(QLatin1String("password")).toString();
        // userId may arrive as a JSON number; through toLongLong() a value of 12345 becomes
        // "12345" with no decimal point, and a missing one becomes "0".
        globals.userId = QString::number(data.value(QLatin1String("userId")).toVariant().toLongLong());
        globals.mobileNo = data.value(QLatin1String("mobileNo")).toString();
        globals.loginName = username;
        // Registered here because these values are first known at this point; later log lines that
        // contain them are then covered.
        LogRedaction::addSecret(globals.token);
        LogRedaction::addSecret(globals.serverPassword);
        globals.loginTime = QDateTime::currentDateTime().toString(str("yyyy-MM-dd hh:mm:ss"));
        // "password" is the one typed at the previous login call of this process.
        emit teacherInfoChanged(QJsonObject{{str("realName"), globals.userName},
                                            {str("headPicture"), globals.headPicture},
                                            {str("password"), globals.typedPassword},
                                            {str("nickName"), globals.nickName},
                                            {str("appVersion"), globals.appVersion},
                                            {str("userId"), globals.userId},
                                            {str("token"), globals.token}});
        // Set only after the emit, so the object just sent still holds the earlier value.
        globals.typedPassword = password;
        emit loginSucceed(QStringLiteral("登录成功"));
        // Fetched only after a success, with the token and account fields already stored in
        // LobbyGlobals.
        getLinkMan();
    } else {
        // The service's own message is shown when present; otherwise the failure is assumed to
        // come from the network.
        const QString message = answer.contains(QLatin1String("message"))
                                    ? answer.value(QLatin1String("message")).toString()
                                    : QStringLiteral("登录失败: 网络异常");
        // Kept on failure too, so the next successful login reports the password typed in this
        // failed attempt.
        globals.typedPassword = password;
        emit loginFailed(message);
        qDebug().noquote() << "ZQAccountManager::login" << QString::fromUtf8(body);
    }
    return ok;
}

void ZQAccountManager::getUserLoginStatus(const QString &username, const QString &password)
{
    const QByteArray body = postLogin(username, password);
    const QJsonObject answer = parseObject(body);
    // A missing "result", as from an unreachable service, is not read as a lost sign-in, so a
    // dropped network never emits sigTokenFail().
    if (answer.contains(QLatin1String("result")) && !isSuccess(answer)) {
        qDebug().noquote() << "ZQAccountManager::findLogin::Fail" << QString::fromUtf8(body);
        emit sigTokenFail();
    }
}

void ZQAccountManager::getLinkMan()
{
    Signing::Params params = ZQHttpClient::commonParams();
    ZQHttpClient::addSign(params, Signing::Digest::Lower);
    // Emitted even when the request fails, in which case the object is empty.
    emit linkManInfo(parseObject(m_client->postForm(str("/contract/getLinkMan"), params)));
}

void ZQAccountManager::updatePassword(const QString &oldPwd, const QString &newPwd)
{
    Signing::Params params = ZQHttpClient::commonParams();
    // Both passwords are sent as MD5 hex, the same form login() uses.
    params.insert(str("oldPassword"), ZQHttpClient::md5Hex(oldPwd));
    params.insert(str("newPassword"), ZQHttpClient::md5Hex(newPwd));
    ZQHttpClient::addSign(params);
    const QByteArray body = m_client->postForm(str("/person/setting/changePassword"), params);
    if (isSuccess(parseObject(body)))
        emit updatePasswordChanged();
    else
        qDebug().noquote() << "ZQAccountManager::updatePassword" << QString::fromUtf8(body);
}

int ZQAccountManager::insertLeave(const QString &lessonId, const QString &reason)
{
    Signing::Params params = ZQHttpClient::commonParams();
    params.insert(str("studentFid"), LobbyGlobals::instance().userId);
    params.insert(str("lessonFid"), lessonId);
    params.insert(str("applyFrom"), str("PC"));
    params.insert(str("applyReason"), reason);
    ZQHttpClient::addSign(params);
    const QByteArray body = m_client->postForm(str("/app/leave/insertLeave"), params);
    // Success is judged by the service's message text appearing anywhere in the body, not by
    // "result"; the method returns 1 or 0.
    return QString::fromUtf8(body).contains(QStringLiteral("新增请假成功")) ? 1 : 0;
}

QJsonObject ZQAccountManager::getLeaveLastCount()
{
    Signing::Params params = ZQHttpClient::commonParams();
    params.insert(str("userId"), LobbyGlobals::instance().userId);
    params.insert(str("leaveVersion"), str("1.0"));
    ZQHttpClient::addSign(params);
    const QByteArray body = m_client->postForm(str("/app/leave/leaveLastCount"), params);
    // A raw byte match: only the compact lower-case form "result":"success" passes, so a body with
    // spaces around the colon is treated as a failure.
    if (body.contains("result\":\"success"))
        return parseObject(body).value(QLatin1String("data")).toObject();
    qDebug().noquote() << "ZQAccountManager::getLeaveLastCount" << QString::fromUtf8(body);
    return {};
}

QVariantMap ZQAccountManager::latestEvaluation(const QVariantList &entries)
{
    const QString format = str("yyyy-MM-dd HH:mm:ss.z");
    QVariantMap chosen;
    QDateTime chosenAt;
    for (const QVariant &entry : entries) {
        const QVariantMap map = entry.toMap();
        const QDateTime at = QDateTime::fromString(map.value(str("createdOn")).toString(), format);
        // The first entry is taken whatever its date. It is replaced only by a valid date that is
        // later, or by any valid date while the chosen one is invalid. Example: with dates
        // invalid, 10:00, 10:00, 11:00, the choice moves to the second entry, stays there on the
        // tie, then moves to the fourth.
        if (chosen.isEmpty() || (at.isValid() && (!chosenAt.isValid() || at > chosenAt))) {
            chosen = map;
            chosenAt = at;
        }
    }
    return chosen;
}

int ZQAccountManager::getValuationResult()
{
    Signing::Params params = ZQHttpClient::commonParams();
    params.insert(str("userId"), LobbyGlobals::instance().userId);
    params.insert(str("status"), str("2"));
    ZQHttpClient::addSign(params);
    const QByteArray body = m_client->postForm(str("/pli/findevaluation"), params);
    qDebug().noquote() << "allresult " << QString::fromUtf8(body);
    // A missing "data" or "leaveList" gives an empty list, so the method returns 0 without
    // touching evaluationId.
    const QVariantMap answer = QJsonDocument::fromJson(body).toVariant().toMap();
    const QVariantList list = answer.value(str("data")).toMap().value(str("leaveList")).toList();
    const QVariantMap chosen = latestEvaluation(list);
    if (chosen.isEmpty())
        return 0;
    // The chosen id is kept in LobbyGlobals, where getUserId() reads it back.
    LobbyGlobals::instance().evaluationId = QString::number(chosen.value(str("id")).toLongLong());
    return chosen.value(str("status")).toInt();
}

QString ZQAccountManager::getUserId() const
{
    // Returns the evaluation id last stored by getValuationResult(), not the account's userId.
    return LobbyGlobals::instance().evaluationId;
}

// Example: "116.30,39.90;116.50,40.10" gives lng 116.5 - 0.2 * 0.5 = 116.4 and lat 40.0, returned
// as "116.4000,40.0000".
QString ZQAccountManager::locationCentre(const QString &rectangle)
{
    const QStringList corners = rectangle.split(QLatin1Char(';'));
    // Exactly one ';' is required; a trailing ';' makes three parts and is refused.
    if (corners.size() != 2)
        return {};
    const QStringList a = corners.at(0).split(QLatin1Char(','));
    const QStringList b = corners.at(1).split(QLatin1Char(','));
    if (a.size() != 2 || b.size() != 2)
        return {};
    bool ok[4];
    const double lng1 = a.at(0).toDouble(&ok[0]);
    const double lat1 = a.at(1).toDouble(&ok[1]);
    const double lng2 = b.at(0).toDouble(&ok[2]);
    const double lat2 = b.at(1).toDouble(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
        return {};
    // This is the midpoint, so the result is the same whichever corner comes first.
    const double lng = lng2 - (lng2 - lng1) * 0.5;
    const double lat = lat2 - (lat2 - lat1) * 0.5;
    return QString::number(lng, 'f', 4) + QLatin1Char(',') + QString::number(lat, 'f', 4);
}

QString ZQAccountManager::deviceDescription(const QString &manufacturer, const QString &sku)
{
    // QString(...) makes a copy because remove() changes the string in place and both arguments
    // are const.
    QString text = QString(manufacturer).remove(QLatin1Char('#')) + QLatin1Char('|') + QString(sku).remove(QLatin1Char('#'));
    // '|' is not in this list, so the separator added above survives.
    for (const char c : {'\r', '\n', '\\', '/', '{', '}', '[', ']', ':', ',', '"', ';'})
        text.remove(QLatin1Char(c));
    return text;
}

void ZQAccountManager::getLocation()
{
    // The location service has its own signature: the MD5 of the query text followed by the
    // private key, sent as "sig".
    const Signing::Params params{{str("key"), str(kLocationKey)}};
    const QString text = ZQHttpClient::paramString(params);
    const QString sig = ZQHttpClient::md5Hex(text + str(kLocationPrivateKey));
    m_client->getRunUrl(1);
    const QByteArray body = m_client->plainGet(m_client->ipLocationBase() + str("/v3/ip?") + text + str("&sig=") + sig);
    qDebug().noquote() << "ZQAccountManager::getLocation::data" << QString::fromUtf8(body);
    const QJsonObject answer = parseObject(body);
    const QString centre = locationCentre(answer.value(QLatin1String("rectangle")).toString());
    // An answer without a usable rectangle leaves both the location and deviceInfo unchanged.
    if (centre.isEmpty())
        return;
    LobbyGlobals &globals = LobbyGlobals::instance();
    globals.location = centre;
    // Appended rather than assigned, so each successful call adds the description to deviceInfo
    // once more.
    globals.deviceInfo += deviceDescription(Platform::machineManufacturer(), Platform::machineSku());
}

QJsonObject ZQAccountManager::versionFromAnswer(const QByteArray &answer, const QString &appVersion,
                                                const QString &versionCode, QJsonObject *data)
{
    QJsonObject version{{str("version"), appVersion}};
    const QJsonObject object = parseObject(answer);
    // Both conditions are required: "message" equal to "SUCCESS" in any case, and "result" equal
    // to "success".
    const bool ok = object.value(QLatin1String("message")).toString().toUpper() == QLatin1String("SUCCESS")
                    && isSuccess(object);
    bool update = false;
    int status = 0;
    if (ok) {
        const QJsonObject d = object.value(QLatin1String("data")).toObject();
        // Filled whenever the answer succeeds, even when no update follows.
        if (data)
            *data = d;
        const qlonglong latest = d.value(QLatin1String("versionCode")).toVariant().toLongLong();
        // A numeric comparison: latest 105 against the current "104" means an update. A
        // non-numeric current code reads as 0, so any positive latest counts as newer.
        if (latest > versionCode.toLongLong()) {
            update = true;
            // isForce is read only when an update exists; otherwise "status" stays 0.
            status = d.value(QLatin1String("isForce")).toVariant().toInt();
        }
    }
    if (!update)
        qDebug().noquote() << "ZQAccountManager::getLatestVersion" << QString::fromUtf8(answer);
    version.insert(str("update"), update);
    version.insert(str("status"), status);
    return version;
}

QJsonObject ZQAccountManager::getLatestVersion()
{
    // Resolving the base runs the environment selection, which decides isPublicTest.
    const QString url = m_client->baseUrl() + str("/version/getLatestVersion");
    const LobbyGlobals &globals = LobbyGlobals::instance();
    const Signing::Params params{{str("appName"), globals.isPublicTest ? str("stu_pc_beta") : str("stu_pc")},
                                 {str("versionName"), globals.appVersion},
                                 {str("versionCode"), globals.versionCode},
                                 {str("apiVersion"), globals.apiVersion}};
    const QByteArray body = m_client->postForm(url, params);
    // m_updateData is replaced only on a successful answer, so a failed check keeps the previous
    // data.
    m_version = versionFromAnswer(body, globals.appVersion, globals.versionCode, &m_updateData);
    return m_version;
}

QString ZQAccountManager::loginInfoPath()
{
    return ProgramFiles::writableFile(str("Qutt.dll"));
}

void ZQAccountManager::saveUserInfo(const QString &userName, const QString &password, int rememberPwd, int autoLogin,
                                    int stu, int parentRemindHasBeShowed, int isFirstAskForLeave)
{
    // Seven fields, one per line, in the order getUserLoginInfo() hands them back.
    const QStringList lines{userName, password, QString::number(rememberPwd), QString::number(autoLogin),
                            QString::number(stu), QString::number(parentRemindHasBeShowed),
                            QString::number(isFirstAskForLeave)};
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    // The whole file is replaced at once and only its owner may read it: it
    // holds the password as typed.
    if (!LessonLaunch::writePrivateFile(loginInfoPath(), bytes))
        qDebug() << "ZQAccountManager::saveUserInfo: cannot write" << loginInfoPath();
}

QJsonArray ZQAccountManager::getUserLoginInfo() const
{
    QFile file(loginInfoPath());
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "ZQAccountManager::getUserLoginInfo" << file.fileName() << "is missing";
        return {};
    }
    QJsonArray lines;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // Strips "\n", "\r\n" and any stray '\r', so each entry is the line as written; the final
        // "\r\n" does not create an empty extra entry.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    return lines;
}

// Required by ZQHttpResponseHandler; both arguments are ignored, because every request here reads
// its answer from the returned body.
void ZQAccountManager::onHttpResponse(int requestId, const QString &answer)
{
    Q_UNUSED(requestId)
    Q_UNUSED(answer)
}
