/*
 * Exposes ZQAccountManager to the interface, and most calls forward to it directly. The adapter
 * remembers the last credentials and, after a successful login, has a timer repeat the sign-in
 * check at each interval. It stops that timer when the service rejects the account. Manager
 * signals are relayed, with login success and token failure passing through handlers that start or
 * stop the timer. It also downloads the update program into a QSaveFile beside the executable and
 * commits it only when the announced length has fully arrived. It then starts the program detached
 * and ends the process.
 */
#include "zqaccountmanageradapter.h"

#include "blockingget.h"
#include "debuglog.h"
#include "lobbyglobals.h"
#include "outsideprogram.h"
#include "platform.h"
#include "zqaccountmanager.h"
#include "weburl.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

#include <cstdlib>

// The default check interval is 60000 ms, one minute.
ZQAccountManagerAdapter::ZQAccountManagerAdapter(QObject *parent)
    : ZQAccountManagerAdapter(nullptr, 60000, parent)
{
}

ZQAccountManagerAdapter::ZQAccountManagerAdapter(ZQAccountManager *manager, int statusIntervalMs, QObject *parent)
    : QObject(parent)
    , m_manager(manager ? manager : ZQAccountManager::instance())
    , m_statusTimer(new QTimer(this))
{
    m_statusTimer->setInterval(statusIntervalMs);
    connect(m_statusTimer, &QTimer::timeout, this, &ZQAccountManagerAdapter::getUserLoginStatus);
    connect(m_manager, &ZQAccountManager::loginStateChanged, this, &ZQAccountManagerAdapter::loginStateChanged);
    connect(m_manager, &ZQAccountManager::loginSucceed, this, &ZQAccountManagerAdapter::onLoginSucceed);
    connect(m_manager, &ZQAccountManager::loginFailed, this, &ZQAccountManagerAdapter::loginFailed);
    connect(m_manager, &ZQAccountManager::teacherInfoChanged, this, &ZQAccountManagerAdapter::teacherInfoChanged);
    connect(m_manager, &ZQAccountManager::linkManInfo, this, &ZQAccountManagerAdapter::linkManInfo);
    connect(m_manager, &ZQAccountManager::updatePasswordChanged, this, &ZQAccountManagerAdapter::updatePasswordChanged);
    // A rejected sign-in goes through findToken(), which stops the periodic check before telling
    // listeners.
    connect(m_manager, &ZQAccountManager::sigTokenFail, this, &ZQAccountManagerAdapter::findToken);
}

void ZQAccountManagerAdapter::login(QString username, QString password)
{
    // Kept so that each timer tick can repeat the login with the same credentials.
    m_userName = username;
    m_password = password;
    m_manager->login(username, password);
}

void ZQAccountManagerAdapter::saveUserInfo(QString userName, QString password, int RememberPwd, int autoLogin, int stu,
                                           int parentRenindHasBeShowed, int isFirstAskForLeave)
{
    m_manager->saveUserInfo(userName, password, RememberPwd, autoLogin, stu, parentRenindHasBeShowed,
                            isFirstAskForLeave);
}

QJsonArray ZQAccountManagerAdapter::getUserLoginInfo()
{
    return m_manager->getUserLoginInfo();
}

void ZQAccountManagerAdapter::updatePassword(QString oldPwd, QString newPwd)
{
    m_manager->updatePassword(oldPwd, newPwd);
}

void ZQAccountManagerAdapter::updateFirmware(bool status)
{
    // false (update declined) does nothing; the address comes from the data of the last successful
    // getLatestVersion().
    if (status)
        downLoadUpdateExe(m_manager->updateData().value(QLatin1String("updateUrl")).toString());
}

void ZQAccountManagerAdapter::downLoadUpdateExe(QString url)
{
    // m_updateReply is non-null exactly while a download runs, and onhttpFinished() clears it.
    if (m_updateReply) {
        // A second click while downloading changes nothing.
        qDebug() << "ZQAccountManagerAdapter::downLoadUpdateExe: already downloading";
        return;
    }
    const QString path = OutsideProgram::path(QStringLiteral("update"));
    // Any old program at the target is removed first, even if the new address is then refused.
    QFile::remove(path);
    // The service names the installer's address: only a web address is fetched.
    const QUrl source(url);
    if (!WebUrl::isAllowed(source)) {
        failUpdate(QStringLiteral("not an http or https address: ") + source.scheme(), QStringLiteral("更新地址无效"));
        return;
    }
    // Deleting an uncommitted QSaveFile discards its temporary file, so a leftover file object
    // from an earlier attempt writes nothing.
    delete m_updateFile;
    // QSaveFile writes to a temporary file, and the target path is replaced only on commit().
    m_updateFile = new QSaveFile(path, this);
    if (!m_updateFile->open(QIODevice::WriteOnly)) {
        failUpdate(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + m_updateFile->errorString(),
                   QStringLiteral("更新文件无法写入: ") + path);
        return;
    }
    // Reset for each download, since the completeness test compares this count with the announced
    // length.
    m_updateReceived = 0;
    if (!m_updateManager)
        m_updateManager = new QNetworkAccessManager(this);
    QNetworkRequest request(source);
    askUncompressed(request);
    m_updateReply = m_updateManager->get(request);
    limitReply(m_updateReply, TransferLimits::within(m_updateLimits.totalMs, m_updateLimits.maxBytes, m_updateLimits.idleMs));
    connect(m_updateReply, &QNetworkReply::finished, this, &ZQAccountManagerAdapter::onhttpFinished);
    connect(m_updateReply, &QNetworkReply::readyRead, this, &ZQAccountManagerAdapter::onhttpReadyRead);
    connect(m_updateReply, &QNetworkReply::downloadProgress, this, &ZQAccountManagerAdapter::onUpdateDataReadProgress);
}

void ZQAccountManagerAdapter::onhttpReadyRead()
{
    if (!m_updateReply || !m_updateFile)
        return;
    const QByteArray bytes = m_updateReply->readAll();
    // Counted before writing, so m_updateReceived is what arrived, even when the write falls
    // short.
    m_updateReceived += bytes.size();
    if (m_updateFile->write(bytes) != bytes.size()) {
        qDebug() << "ZQAccountManagerAdapter::onhttpReadyRead: cannot write" << m_updateFile->fileName();
        // Aborting makes the reply finish with an error, which then ends in failUpdate() with the
        // byte count so far.
        m_updateReply->abort();
    }
}

void ZQAccountManagerAdapter::onUpdateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes)
{
    // totalBytes is -1 while the length is unknown, and is passed on unchanged.
    emit setDownValue(int(bytesRead), int(totalBytes));
}

void ZQAccountManagerAdapter::failUpdate(const QString &why, const QString &message)
{
    qDebug().noquote() << "ZQAccountManagerAdapter::downLoadUpdateExe: failed," << why;
    // cancelWriting() leaves whatever is at the target path as it was.
    if (m_updateFile) {
        m_updateFile->cancelWriting();
        m_updateFile->deleteLater();
        m_updateFile = nullptr;
    }
    emit sigUpdateFailed(message);
}

void ZQAccountManagerAdapter::onhttpFinished()
{
    if (!m_updateReply)
        return;
    // Reads any bytes still buffered in the reply before judging it.
    if (m_updateReply->error() == QNetworkReply::NoError)
        onhttpReadyRead();
    QNetworkReply *reply = m_updateReply;
    // Cleared first, so a new download may start even when one of the checks below fails.
    m_updateReply = nullptr;
    reply->deleteLater();
    qDebug() << "下载结束";
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status != 200) {
        // A redirect or any other answer is not the installer.
        failUpdate(QStringLiteral("HTTP status %1").arg(status), QStringLiteral("更新下载失败，请稍后重试"));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        failUpdate(QStringLiteral("download error %1 after %2 bytes").arg(int(reply->error())).arg(m_updateReceived),
                   QStringLiteral("更新下载失败，请检查网络后重试"));
        return;
    }
    // Started only when whole: the announced length arrived, no more and no less.
    if (!announced.isValid() || announced.toLongLong() != m_updateReceived || m_updateReceived == 0) {
        // Example: a Content-Length of 1000 with 999 received, or no Content-Length at all, ends
        // here, and the old program stays removed.
        failUpdate(QStringLiteral("incomplete: %1 of %2 bytes").arg(m_updateReceived).arg(announced.toString()),
                   QStringLiteral("更新下载不完整，请重试"));
        return;
    }
    const QString path = m_updateFile->fileName();
    // commit() moves the finished temporary file onto the target path; the program is started only
    // after this succeeds.
    if (!m_updateFile->commit()) {
        failUpdate(QStringLiteral("cannot save ") + path, QStringLiteral("更新文件无法写入: ") + path);
        return;
    }
    m_updateFile->deleteLater();
    m_updateFile = nullptr;
    // Read, write and execute for the owner and the current user only, so the saved file can be
    // started.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    QString message;
    // On success the process ends at once with status 0, and nothing after this call runs.
    if (OutsideProgram::startDetached(QStringLiteral("update"), {}, &message)) {
        std::exit(0);
    }
    qDebug() << "start fail " << path;
    // The same message, naming the missing program or being empty, goes both to a message box and
    // to the update failure.
    emit sigMessageBoxInfo(message);
    emit sigUpdateFailed(message);
}

void ZQAccountManagerAdapter::updateLatLng(QString lng, QString lat)
{
    // Overwrites the location stored by getLocation() with the pair given by the interface, as
    // "lng,lat".
    LobbyGlobals::instance().location = lng + QLatin1Char(',') + lat;
}

int ZQAccountManagerAdapter::insertLeave(QString lessonId, QString reason)
{
    return m_manager->insertLeave(lessonId, reason);
}

QJsonObject ZQAccountManagerAdapter::getLeaveLastCount()
{
    return m_manager->getLeaveLastCount();
}

int ZQAccountManagerAdapter::getValuationResult()
{
    return m_manager->getValuationResult();
}

QString ZQAccountManagerAdapter::getUserId()
{
    return m_manager->getUserId();
}

bool ZQAccountManagerAdapter::doUplaodLogFile()
{
    DebugLog *log = DebugLog::instance();
    // Start-up set the upload up before anyone signed in: use the current student's token.
    log->setUploadToken(LobbyGlobals::instance().token);
    return log->doUpgrade_LocalLogInfo_To_Server_Once(log->logPath());
}

bool ZQAccountManagerAdapter::isCheckingStatus() const
{
    // True from a successful login until findToken() stops the timer.
    return m_statusTimer->isActive();
}

void ZQAccountManagerAdapter::getUserLoginStatus()
{
    // Uses the credentials from the last login() call; before any login they are empty strings.
    m_manager->getUserLoginStatus(m_userName, m_password);
}

void ZQAccountManagerAdapter::findToken()
{
    m_statusTimer->stop();
    emit sigTokenFail();
}

void ZQAccountManagerAdapter::onLoginSucceed(QString message)
{
    // Started before the relay so listeners already see isCheckingStatus() as true; a repeated
    // success restarts the interval.
    m_statusTimer->start();
    emit loginSucceed(message);
}
