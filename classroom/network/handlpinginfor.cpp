/*
 * Measures the round-trip quality of classroom server lines and turns the results into the line
 * list, the toolbar rating, the stored settings and reports to the servers. Two sweeps feed the
 * same path. The address sweep fetches the line list from the web service, pings each line, then
 * uploads the results. The timed sweep pings the addresses already stored in the settings and
 * reports them to the classroom server. Every ping goes through one queue capped at
 * kMaxRunningPings threads. A finished sweep emits sigSendAddressLostDelay, whose two slots build
 * the plain list and the rated list in the order they were connected.
 */
#include "handlpinginfor.h"

#include "environment.h"
#include "exercises/zqhttpclient.h"
#include "pingplatform.h"
#include "pingrunner.h"
#include "pingthread.h"
#include "platform.h"
#include "programfiles.h"
#include "shell/processglobals.h"
#include "shell/settingfile.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "signing.h"

#include <QDebug>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// The service is not waited for by anyone, but a request that never ends
// would keep the list empty until the next sweep.
constexpr int kRequestTimeoutMs = 15000;

HandlPingInfor::Context processContext()
{
    HandlPingInfor::Context c;
    // The program has checked the environment file before the window loads;
    // without it (a window loaded on its own) the checks make no requests.
    if (QFileInfo::exists(ProgramFiles::environmentFile()))
        c.apiHost = ZQHttpClient::instance()->getRunUrl(Environment::ApiBase);
    else
        qDebug() << "HandlPingInfor: no environment file, the line list is not requested";
    return c;
}

QNetworkRequest formRequest(const QString &apiHost, const QString &path)
{
    // The request has no query part; the form-encoded fields travel in the POST body.
    QNetworkRequest request(QUrl(QStringLiteral("http://") + apiHost + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // If no bytes move for 15 s the reply finishes with an error, so getAllWebAddressList still
    // runs and shows an empty list rather than waiting for ever.
    request.setTransferTimeout(kRequestTimeoutMs);
    return request;
}

} // namespace

HandlPingInfor::HandlPingInfor(QObject *parent)
    : HandlPingInfor(processContext(), parent)
{
}

HandlPingInfor::HandlPingInfor(const Context &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    // The map type is registered under the spelled-out name used in the signal signatures, which
    // queued connections need to carry it.
    qRegisterMetaType<LineQuality::ResultMap>("QMap<QString,QPair<QString,QString>>");
    // Only members left null are filled with the process-wide objects, so a caller such as a test
    // can pass its own settings, data or runner and keep them.
    if (!m_context.data)
        m_context.data = StudentData::instance();
    if (!m_context.params)
        m_context.params = TemporaryParameter::instance();
    if (!m_context.settings)
        m_context.settings = SettingFile::instance();
    if (!m_context.runner)
        m_context.runner = PingRunner::shared();

    m_localIp = PingPlatform::localIPv4Address();
    m_macAddress = PingPlatform::macAddress();

    // Both slots hang off one signal and run in this order for every finished sweep: first the
    // plain "address=lost=delay" list, then the rated list that also writes the settings.
    connect(this, &HandlPingInfor::sigSendAddressLostDelay, this, &HandlPingInfor::onSendAddressLostDelay);
    connect(this, &HandlPingInfor::sigSendAddressLostDelay, this, &HandlPingInfor::onSigSendAddressLostDelayInfro);
}

HandlPingInfor::~HandlPingInfor() = default;

QString HandlPingInfor::userId() const
{
    const QString id = ProcessGlobals::instance().userId;
    // The process-wide id wins; the student's own user id is the fallback when it is empty.
    return id.isEmpty() ? m_context.data->m_selfUser.id : id;
}

QString HandlPingInfor::selectedLine() const
{
    // Without a chosen line (a fresh "stuconfig.ini") the line in use is the
    // selected one, so that the toolbar icon shows its quality.
    return m_context.data->m_presetAddress.isEmpty() ? m_context.data->m_address : m_context.data->m_presetAddress;
}

void HandlPingInfor::startPing(const QString &address, PingSlot slot)
{
    // Every ping is queued first, so the cap applies whether one line or a whole sweep is asked
    // for.
    m_waitingPings.append(qMakePair(address, slot));
    startWaitingPings();
}

void HandlPingInfor::startWaitingPings()
{
    // A list of lines is normally a handful; a huge one is measured a batch
    // at a time instead of starting a thread for every line at once.
    while (m_runningPings < kMaxRunningPings && !m_waitingPings.isEmpty()) {
        const auto next = m_waitingPings.takeFirst();
        // No parent: a window that closes does not wait for a running ping;
        // the thread deletes itself when done and its late answer goes nowhere.
        auto *thread = new PingThread(nullptr, m_context.runner);
        // Queued, because the signal is emitted from the ping's own thread; the slot then runs on
        // this object's thread, where the result maps live.
        connect(thread, &PingThread::sigSendPingInfor, this, next.second, Qt::QueuedConnection);
        // The lambda is tied to this object, so after the handler is gone a late finish neither
        // touches the counter nor starts more pings.
        connect(thread, &QThread::finished, this, [this] {
            --m_runningPings;
            startWaitingPings();
        }, Qt::QueuedConnection);
        ++m_runningPings;
        thread->startPing(next.first);
    }
}

// ------------------------------------------------------------ address sweep

void HandlPingInfor::requestSeverAddress()
{
    // Without an API host nothing is requested. The empty map still passes through the list slots,
    // so the window shows an empty list instead of a stale one.
    if (m_context.apiHost.isEmpty()) {
        emit sigSendAddressLostDelay(LineQuality::ResultMap());
        return;
    }
    // Each call replaces the manager; the previous one is deleted once control returns to the
    // event loop.
    if (m_listManager)
        m_listManager->deleteLater();
    m_listManager = new QNetworkAccessManager(this);
    connect(m_listManager, &QNetworkAccessManager::finished, this, &HandlPingInfor::getAllWebAddressList);

    const StudentData *d = m_context.data;
    const Signing::Params params{{QStringLiteral("userId"), userId()},
                                 {QStringLiteral("apiVersion"), d->m_apiVersion},
                                 {QStringLiteral("appVersion"), d->m_appVersion},
                                 {QStringLiteral("token"), d->m_token},
                                 {QStringLiteral("timestamp"), Signing::timestamp()}};
    m_listManager->post(formRequest(m_context.apiHost, QStringLiteral("/server/getCloudServerIpList?")),
                        Signing::signedText(params).toUtf8());
}

void HandlPingInfor::getAllWebAddressList(QNetworkReply *reply)
{
    // Scheduled first, so the reply is freed on every return path below.
    reply->deleteLater();
    // A failed reply counts as an empty body, so errors and empty answers take the same path.
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    if (body.isEmpty()) {
        qDebug().noquote() << "HandlPingInfor::getAllWebAddressList: no address list:" << reply->errorString();
        emit sigSendAddressLostDelay(LineQuality::ResultMap());
        return;
    }
    QStringList addresses;
    // An answer that is not an address list keeps the previous list and results as they were, and
    // no signal follows.
    if (!LineQuality::parseAddressList(body, &addresses)) {
        qDebug().noquote() << "HandlPingInfor::getAllWebAddressList: not an address list:" << body.left(300);
        return;
    }
    m_addressList = addresses;
    // Results are cleared only once a new list is in hand, so the completion check below compares
    // with this sweep's lines alone.
    m_addressResults.clear();
    // An empty list would never reach the size check below, so it is shown at once. No upload
    // follows.
    if (m_addressList.isEmpty()) {
        emit sigSendAddressLostDelay(m_addressResults);
        return;
    }
    for (const QString &address : qAsConst(m_addressList))
        startPing(address, &HandlPingInfor::onSigSendPingInfor);
}

void HandlPingInfor::onSigSendPingInfor(QString address, QString lost, QString delay)
{
    // A late answer of an earlier sweep for a line no longer listed.
    if (!m_addressList.contains(address))
        return;
    m_addressResults.insert(address, qMakePair(lost, delay));
    // The address list has no duplicates (parseAddressList drops them), so a result for every line
    // makes the two sizes equal exactly once per sweep.
    if (m_addressResults.size() == m_addressList.size()) {
        emit sigSendAddressLostDelay(m_addressResults);
        uploadSeverAddress();
    }
}

void HandlPingInfor::uploadSeverAddress()
{
    // The upload is skipped without an API host, even when the results came from a timed sweep of
    // stored lines.
    if (m_context.apiHost.isEmpty())
        return;
    if (m_uploadManager)
        m_uploadManager->deleteLater();
    m_uploadManager = new QNetworkAccessManager(this);
    connect(m_uploadManager, &QNetworkAccessManager::finished, this, &HandlPingInfor::onUploadAllWebAddressList);

    const StudentData *d = m_context.data;
    const Signing::Params params{{QStringLiteral("apiVersion"), d->m_apiVersion},
                                 {QStringLiteral("testList"), LineQuality::uploadTestList(m_addressResults)},
                                 {QStringLiteral("appVersion"), d->m_appVersion},
                                 {QStringLiteral("sysInfo"), d->m_sysInfo},
                                 {QStringLiteral("deviceInfo"), d->m_deviceInfo},
                                 {QStringLiteral("appSource"), QStringLiteral("QIRO")},
                                 {QStringLiteral("appNetwork"), m_macAddress},
                                 {QStringLiteral("appIp"), m_localIp},
                                 {QStringLiteral("userId"), userId()},
                                 {QStringLiteral("userType"), QStringLiteral("STU")}};
    m_uploadManager->post(formRequest(m_context.apiHost, QStringLiteral("/device/uploadPingTest?")),
                          Signing::paramText(params).toUtf8());
}

void HandlPingInfor::onUploadAllWebAddressList(QNetworkReply *reply)
{
    reply->deleteLater();
    // The body is read and dropped; nothing depends on the upload's answer.
    reply->readAll();
}

// -------------------------------------------------------------- timed sweep

void HandlPingInfor::handlPingInforThread(QList<QString> ipList)
{
    m_timedResults.clear();
    m_timedList.clear();
    // Duplicates are dropped because the result map keys by address. For ["a","a"] the map could
    // only hold 1 entry against a list of 2, and the sweep would never complete.
    for (const QString &ip : qAsConst(ipList))
        if (!m_timedList.contains(ip))
            m_timedList.append(ip);
    for (const QString &address : qAsConst(m_timedList))
        startPing(address, &HandlPingInfor::onSigTimeSendPingInfor);
}

void HandlPingInfor::onSigTimeSendPingInfor(QString address, QString lost, QString delay)
{
    if (!m_timedList.contains(address))
        return;
    m_timedResults.insert(address, qMakePair(lost, delay));
    // A complete timed sweep updates the list like an address sweep, and in addition sends the
    // "serverDelay" report to the classroom server instead of the upload.
    if (m_timedResults.size() == m_timedList.size()) {
        emit sigSendAddressLostDelay(m_timedResults);
        emit sigSendIpLostDelay(LineQuality::serverDelayReport(m_timedResults));
    }
}

void HandlPingInfor::requestSeverPing()
{
    // Stored lines are re-measured directly; the web service is asked only while the settings hold
    // none.
    const QStringList stored = m_context.settings->getItemLostKeys();
    if (stored.isEmpty())
        requestSeverAddress();
    else
        handlPingInforThread(stored);
}

// ---------------------------------------------------------------- the list

void HandlPingInfor::onSendAddressLostDelay(QMap<QString, QPair<QString, QString>> addressLostDelay)
{
    QList<QString> list;
    for (auto it = addressLostDelay.cbegin(); it != addressLostDelay.cend(); ++it)
        list.append(it.key() + QLatin1Char('=') + it.value().first + QLatin1Char('=') + it.value().second);
    emit sigSendAddressLostDelayInfro(list);
}

void HandlPingInfor::onSigSendAddressLostDelayInfro(QMap<QString, QPair<QString, QString>> addressLostDelay)
{
    m_lastShown = addressLostDelay;
    SettingFile *settings = m_context.settings;
    const QString selected = selectedLine();
    QList<QString> list;
    int n = 0;
    for (auto it = addressLostDelay.cbegin(); it != addressLostDelay.cend(); ++it, ++n) {
        const QString &address = it.key();
        // Each measurement is written to the settings, which is what getAllItemInfor and
        // requestSeverPing later read back.
        settings->setLost(address, it.value().first);
        settings->setDelay(address, it.value().second);

        // The stored choice is read again for each entry, so a rewrite made on one entry applies
        // to the entries after it.
        const QString stored = settings->getSelectItem(QStringLiteral("ipitem"));
        const bool byLaunchContext = address == selected;
        const bool isSelected = address == stored || byLaunchContext;
        // When the line in use is shown but the settings name another line, the settings are set
        // to the line in use. An empty stored choice is left as it is.
        if (byLaunchContext && !stored.isEmpty() && stored != selected)
            settings->setSelectItem(QStringLiteral("ipitem"), selected);
        const QString marker = isSelected ? address : QStringLiteral("0.0.0.0");

        const LineQuality::Rating rating = LineQuality::rate(it.value().first, it.value().second);
        // Only selected entries set the toolbar level, such as "3" for a line with loss.
        if (marker == address)
            emit sigSendCurrentNetwork(rating.level);
        list.append(address + QLatin1Char('=') + LineQuality::lineName(n) + QLatin1Char('=') + rating.text
                    + QLatin1Char('=') + marker);
    }
    emit sigSendAddressLostDelayStatues(list);
}

void HandlPingInfor::getAllItemInfor()
{
    // With nothing stored, a fresh sweep fills the list instead. Otherwise the stored values are
    // shown at once without pinging.
    const QStringList stored = m_context.settings->getItemLostKeys();
    if (stored.isEmpty()) {
        requestSeverAddress();
        return;
    }
    LineQuality::ResultMap results;
    for (const QString &address : stored)
        results.insert(address, qMakePair(m_context.settings->getLost(address), m_context.settings->getDelay(address)));
    onSigSendAddressLostDelayInfro(results);
}

// ------------------------------------------------------------ line choice

void HandlPingInfor::setSelectItemIp(QString ips)
{
    StudentData *d = m_context.data;
    // Choosing the line already in use changes nothing but still marks the choice as manual.
    if (ips != selectedLine()) {
        m_context.settings->setSelectItem(QStringLiteral("ipitem"), ips);
        d->m_address = ips;
        d->m_presetAddress = ips;
        // A line of the server list brings its own ports along.
        for (const QVariantMap &entry : qAsConst(m_context.params->m_serverList)) {
            if (entry.value(QStringLiteral("ip")).toString() != ips)
                continue;
            const int port = entry.value(QStringLiteral("port")).toInt();
            const int udpPort = entry.value(QStringLiteral("udpPort")).toInt();
            if (port > 0 && port < 65536)
                d->m_port = port;
            if (udpPort > 0 && udpPort < 65536)
                d->m_udpPort = udpPort;
            break;
        }
        qDebug().noquote() << "HandlPingInfor::setSelectItemIp: line changed to" << ips << d->m_port;
        emit sigChangeOldIpToNew();
        // The last shown results are rated again, so the marker and the toolbar level move to the
        // new line without a new ping.
        onSigSendAddressLostDelayInfro(m_lastShown);
    }
    m_context.params->m_manualLineChoice = true;
}

// ------------------------------------------------------------ line in use

void HandlPingInfor::getCurrentConnectServerDelay()
{
    const QString address = m_context.data->m_address;
    // Before any server address is known there is nothing to measure.
    if (address.isEmpty())
        return;
    startPing(address, &HandlPingInfor::onCurrentConnectServerDelay);
}

void HandlPingInfor::onCurrentConnectServerDelay(QString address, QString lost, QString delay)
{
    // parsePingText already turns non-numeric texts into "1", so both values are numbers here.
    const int lostValue = lost.toInt();
    const int delayValue = delay.toInt();
    // After a report with lost 0 and delay 40, a new delay of 55 is skipped (a change of 15) and
    // 65 is reported (a change of 25).
    if (!LineQuality::shouldReportCurrent(m_lastDelay, m_lastLost, lostValue, delayValue))
        return;
    // The remembered values change only when a report goes out, so the 20 ms change is measured
    // against the last reported delay, not the last measured one.
    m_lastDelay = delayValue;
    m_lastLost = lostValue;
    emit sigSendIpLostDelay(LineQuality::currentDelayReport(address, lost, delay));
}

void HandlPingInfor::startMonitoring(int sweepIntervalMs, int currentIntervalMs)
{
    // The timers are made on the first call only; later calls restart them with the new intervals
    // and do not connect them twice.
    if (!m_sweepTimer) {
        m_sweepTimer = new QTimer(this);
        connect(m_sweepTimer, &QTimer::timeout, this, &HandlPingInfor::requestSeverPing);
        m_currentTimer = new QTimer(this);
        connect(m_currentTimer, &QTimer::timeout, this, &HandlPingInfor::getCurrentConnectServerDelay);
    }
    m_sweepTimer->start(sweepIntervalMs);
    m_currentTimer->start(currentIntervalMs);
    getAllItemInfor();
    // The line in use is measured at once too, so that the server hears of
    // it before the first minute is over.
    getCurrentConnectServerDelay();
}
