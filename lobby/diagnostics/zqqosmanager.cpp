/*
 * Queues quality-of-service reports and posts them one at a time as JSON to a collector URL.
 * initQosManager reads the URL and machine details, loads messages left in a buffer file and takes
 * lesson data from the init text. addBePushedMsg queues a built message, while
 * writeMsgToLocalBuffer appends one to the buffer file instead. A single-shot send timer drives
 * checkPushMsgToServe, which posts the first queued entry when nothing is in flight and a URL is
 * set; a guard timer aborts a post that gets no answer. A reply counts only on a "success" result,
 * otherwise requeueCurrent retries the entry until maxAttempts is reached.
 */
#include "zqqosmanager.h"

#include "diagnosticssettings.h"
#include "pingplatform.h"
#include "pingrunner.h"
#include "platform.h"
#include "programfiles.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

QString bufferPath(const ZQQosManager::Config &config)
{
    // The configured file wins; otherwise "crash.dll" comes from ProgramFiles::writableFile.
    return config.bufferFile.isEmpty() ? ProgramFiles::writableFile(QStringLiteral("crash.dll")) : config.bufferFile;
}

} // namespace

ZQQosManager::ZQQosManager(QObject *parent)
    : ZQQosManager(Config(), parent)
{
}

ZQQosManager::ZQQosManager(const Config &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_manager(new QNetworkAccessManager(this))
    , m_sendTimer(new QTimer(this))
    , m_guardTimer(new QTimer(this))
{
    // One handler serves every reply of this manager and ignores any reply other than m_pending.
    connect(m_manager, &QNetworkAccessManager::finished, this, &ZQQosManager::onPushMsgToServerReply);
    m_sendTimer->setSingleShot(true);
    m_sendTimer->setInterval(m_config.sendIntervalMs);
    connect(m_sendTimer, &QTimer::timeout, this, &ZQQosManager::checkPushMsgToServe);
    m_guardTimer->setSingleShot(true);
    m_guardTimer->setInterval(m_config.guardMs);
    // An answer that never comes would hold the queue forever.
    connect(m_guardTimer, &QTimer::timeout, this, [this] {
        if (m_pending) {
            qDebug() << "ZQQosManager: no answer from the collector, the message is tried again later";
            m_pending->abort();
        }
    });
    // The timer is single-shot and re-armed after each check or reply, so checks run
    // sendIntervalMs apart rather than on a fixed beat.
    m_sendTimer->start();
}

ZQQosManager::~ZQQosManager()
{
    if (m_pending) {
        // Disconnecting before abort keeps the finished signal that abort emits from reaching an
        // object being destroyed.
        m_pending->disconnect(this);
        m_pending->abort();
    }
}

ZQQosManager *ZQQosManager::instance()
{
    // Created on first use, without a parent, and never deleted.
    static ZQQosManager *const manager = new ZQQosManager;
    return manager;
}

QStringList ZQQosManager::queue() const
{
    QStringList texts;
    // Only the texts are returned; attempt counts and arrival numbers are left out.
    for (const Entry &entry : m_queue)
        texts << entry.text;
    return texts;
}

QString ZQQosManager::getMacString() const
{
    // Takes the first interface in allInterfaces order that is running, is not loopback and has an
    // address. Returns an empty string if none qualifies.
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsRunning) && !flags.testFlag(QNetworkInterface::IsLoopBack)
            && !i.addressEntries().isEmpty()) {
            qDebug().noquote() << "ZQQosManager::getMacString()" << i.hardwareAddress();
            return i.hardwareAddress();
        }
    }
    qDebug() << "ZQQosManager::getMacString()" << "";
    return QString();
}

void ZQQosManager::initQosManager(QString initData, QString userType)
{
    const DiagnosticsSettings settings = DiagnosticsSettings::read(m_config.environmentFile);
    // A configured URL overrides the one in the environment file.
    m_pushUrl = m_config.pushUrl.isEmpty() ? settings.pushUrl() : m_config.pushUrl;
    qDebug().noquote() << "pushUrl" << m_pushUrl;
    if (m_pushUrl.isEmpty())
        qDebug() << "ZQQosManager: no collector is installed, reports stay in the queue";

    m_machine.deviceInfo = QosMessage::deviceInfo(Platform::machineManufacturer(), Platform::machineSku());
    m_machine.deviceIdentity = getMacString();
    m_machine.osVersion = QSysInfo::prettyProductName();
    m_machine.networkType = PingPlatform::isWireless(PingPlatform::firstActiveInterfaceName()) ? QStringLiteral("wifi")
                                                                                                : QStringLiteral("cable");

    // Lines buffered by writeMsgToLocalBuffer are loaded as entries with zero attempts. The file
    // is then deleted so the same lines are not loaded again.
    QFile buffer(bufferPath(m_config));
    if (buffer.exists()) {
        if (buffer.open(QIODevice::ReadOnly)) {
            while (!buffer.atEnd()) {
                const QString line = QString::fromUtf8(buffer.readLine()).trimmed();
                if (!line.isEmpty())
                    enqueue(Entry{line, 0, ++m_arrivals});
            }
            buffer.close();
        }
        buffer.remove();
    }

    m_userType = userType;
    // For example, "x###{\"data\":{\"lessonId\":7}}" keeps {"lessonId":7}. Invalid JSON gives an
    // empty object; text without "###" leaves the previous lesson info.
    const QStringList parts = initData.split(QStringLiteral("###"));
    if (parts.size() > 1)
        m_lessonBaseInfo = QJsonDocument::fromJson(parts.at(1).toUtf8()).object().value(QLatin1String("data")).toObject();
}

QString ZQQosManager::buildMessage(const QString &msgHeaderType, const QJsonObject &msgData) const
{
    const QJsonObject message = QosMessage::message(msgHeaderType, msgData, m_machine, m_lessonBaseInfo, m_userType,
                                                    QDateTime::currentMSecsSinceEpoch());
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    qDebug().noquote() << "ZQQosManager::getPushMsg msgObj" << text;
    return text;
}

void ZQQosManager::addBePushedMsg(QString msgHeaderType, QJsonObject msgData)
{
    const QString text = buildMessage(msgHeaderType, msgData);
    if (!text.isEmpty())
        enqueue(Entry{text, 0, ++m_arrivals});
    qDebug().noquote() << "msgBufferList" << queue().size();
}

void ZQQosManager::writeMsgToLocalBuffer(QString msgHeaderType, QJsonObject msgData)
{
    QFile buffer(bufferPath(m_config));
    if (!buffer.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qDebug().noquote() << "ZQQosManager::writeMsgToLocalBuffer: cannot open" << buffer.fileName();
        return;
    }
    // One compact message per line, since initQosManager reads the file back line by line; compact
    // JSON escapes newlines inside strings.
    buffer.write(buildMessage(msgHeaderType, msgData).toUtf8() + '\n');
}

void ZQQosManager::enqueue(const Entry &entry)
{
    m_queue.append(entry);
    // The cap is at least 1. The entry with the smallest arrival number is dropped, and it may sit
    // anywhere in the queue. With maxQueue 2, if entry 1 fails while 2 and 3 are queued, it is
    // requeued as [2,3,1] and then dropped itself.
    while (m_queue.size() > qMax(1, m_config.maxQueue)) {
        const auto oldest = std::min_element(m_queue.begin(), m_queue.end(), [](const Entry &a, const Entry &b) {
            return a.firstQueued < b.firstQueued;
        });
        qDebug().noquote() << "ZQQosManager: queue full, the oldest message is dropped:" << oldest->text.left(200);
        m_queue.erase(oldest);
    }
}

void ZQQosManager::checkPushMsgToServe()
{
    // With nothing to send, nothing sendable, or a post still in flight, the timer is just
    // re-armed.
    if (m_queue.isEmpty() || m_pending || m_pushUrl.isEmpty()) {
        m_sendTimer->start();
        return;
    }
    // Hosts refused by LoopbackGuard are logged once. The queue is kept and checked again on each
    // tick.
    if (!LoopbackGuard::allows(QUrl(m_pushUrl).host())) {
        if (!m_guardLogged)
            qDebug().noquote() << "ZQQosManager: collector outside loopback, nothing is sent:" << m_pushUrl;
        m_guardLogged = true;
        m_sendTimer->start();
        return;
    }
    // The timer stays stopped while a post is in flight; the reply handler restarts it.
    m_sendTimer->stop();
    // The entry leaves the queue while in flight and is kept in m_current so a failure can requeue
    // it.
    m_current = m_queue.takeFirst();
    m_currentMessage = m_current.text;
    QNetworkRequest request{QUrl(m_pushUrl)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // UTF-8: user names and crash texts are not Latin-1.
    m_pending = m_manager->post(request, m_currentMessage.toUtf8());
    // If the guard fires, abort makes the reply finish with an error, which goes through the
    // normal requeue path.
    m_guardTimer->start();
}

void ZQQosManager::onPushMsgToServerReply(QNetworkReply *reply)
{
    // Every reply is released, including stale ones that no longer match m_pending.
    reply->deleteLater();
    if (reply != m_pending)
        return;
    m_pending = nullptr;
    m_guardTimer->stop();
    // Only no network error plus a JSON "result" of "success" counts as delivered. Any other
    // answer, unreadable JSON included, is treated as refused.
    if (reply->error() == QNetworkReply::NoError) {
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        const QString result = answer.value(QLatin1String("result")).toString();
        qDebug().noquote() << "ZQQosManager::onPushMsgToServerReply(" << result;
        if (result == QLatin1String("success")) {
            m_currentMessage.clear();
            m_sendTimer->start();
            return;
        }
    } else {
        qDebug().noquote() << "ZQQosManager::onPushMsgToServerReply: error" << reply->errorString();
    }
    requeueCurrent();
    m_sendTimer->start();
}

void ZQQosManager::requeueCurrent()
{
    ++m_current.attempts;
    // With maxAttempts 3, the third refusal raises attempts to 3 and drops the entry, so each
    // message is posted at most three times.
    if (m_current.attempts >= m_config.maxAttempts) {
        qDebug().noquote() << "ZQQosManager: dropped after" << m_current.attempts << "refused tries:" << m_current.text.left(200);
    } else {
        // Goes to the back with its original arrival number, so on a full queue it is the first
        // one dropped.
        enqueue(m_current);
    }
    m_currentMessage.clear();
}
