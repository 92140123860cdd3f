#include "zqaccountmanageradapter.h"

#include "debuglog.h"
#include "lobbyglobals.h"
#include "outsideprogram.h"
#include "platform.h"
#include "zqaccountmanager.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <cstdlib>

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
    connect(m_manager, &ZQAccountManager::sigTokenFail, this, &ZQAccountManagerAdapter::findToken);
}

void ZQAccountManagerAdapter::login(QString username, QString password)
{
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
    if (status)
        downLoadUpdateExe(m_manager->updateData().value(QLatin1String("updateUrl")).toString());
}

void ZQAccountManagerAdapter::downLoadUpdateExe(QString url)
{
    QFile::remove(OutsideProgram::path(QStringLiteral("update")));
    if (m_updateReply)
        m_updateReply->abort();
    if (!m_updateManager)
        m_updateManager = new QNetworkAccessManager(this);
    m_updateReply = m_updateManager->get(QNetworkRequest(QUrl(url)));
    connect(m_updateReply, &QNetworkReply::finished, this, &ZQAccountManagerAdapter::onhttpFinished);
    connect(m_updateReply, &QNetworkReply::readyRead, this, &ZQAccountManagerAdapter::onhttpReadyRead);
    connect(m_updateReply, &QNetworkReply::downloadProgress, this, &ZQAccountManagerAdapter::onUpdateDataReadProgress);
}

void ZQAccountManagerAdapter::onhttpReadyRead()
{
    if (!m_updateReply)
        return;
    QFile file(OutsideProgram::path(QStringLiteral("update")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qDebug() << "ZQAccountManagerAdapter::onhttpReadyRead: cannot write" << file.fileName();
        return;
    }
    file.write(m_updateReply->readAll());
}

void ZQAccountManagerAdapter::onUpdateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes)
{
    emit setDownValue(int(bytesRead), int(totalBytes));
}

void ZQAccountManagerAdapter::onhttpFinished()
{
    if (!m_updateReply)
        return;
    const bool ok = m_updateReply->error() == QNetworkReply::NoError;
    m_updateReply->deleteLater();
    m_updateReply = nullptr;
    qDebug() << "下载结束";
    if (!ok) {
        qDebug() << "ZQAccountManagerAdapter::onhttpFinished: download failed";
        return;
    }
    const QString path = OutsideProgram::path(QStringLiteral("update"));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    QString message;
    if (OutsideProgram::startDetached(QStringLiteral("update"), {}, &message)) {
        std::exit(0);
    }
    qDebug() << "start fail " << path;
    emit sigMessageBoxInfo(message);
}

void ZQAccountManagerAdapter::updateLatLng(QString lng, QString lat)
{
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
    return m_statusTimer->isActive();
}

void ZQAccountManagerAdapter::getUserLoginStatus()
{
    m_manager->getUserLoginStatus(m_userName, m_password);
}

void ZQAccountManagerAdapter::findToken()
{
    m_statusTimer->stop();
    emit sigTokenFail();
}

void ZQAccountManagerAdapter::onLoginSucceed(QString message)
{
    m_statusTimer->start();
    emit loginSucceed(message);
}
