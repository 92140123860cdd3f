/*
 * Drives the lobby's network checks: a timed service delay ping, a timed connection type check
 * and, on request, a scan of the gateway's address block followed by a router delay ping. Each
 * ping runs in a PingThreadManager worker, a child that is released once its thread ends, and its
 * results come back as signals that are graded to status 3, 2 or 1 with a delay value. The scan
 * state (m_scanning, m_deviceCount, m_scanPending, m_lastBlockDone) links the blocks, so the count
 * is reported once, after every worker has finished, and only then does the router check start.
 */
#include "pingthreadmanageradapter.h"

#include "diagnosticssettings.h"
#include "pingplatform.h"
#include "pingthreadmanager.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace {

PingThreadManagerAdapter::Settings processSettings()
{
    // The QML-created adapter takes default-constructed Settings, so their defaults decide the
    // intervals and whether the file is read.
    return PingThreadManagerAdapter::Settings();
}

} // namespace

PingThreadManagerAdapter::PingThreadManagerAdapter(QObject *parent)
    : PingThreadManagerAdapter(processSettings(), parent)
{
}

PingThreadManagerAdapter::PingThreadManagerAdapter(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_delayTimer(new QTimer(this))
    , m_statusTimer(new QTimer(this))
{
    // Values given in Settings win; only an empty host or gateway is filled from the file, and a
    // missing file leaves both empty.
    if (m_settings.readEnvironmentFile) {
        const DiagnosticsSettings file = DiagnosticsSettings::read(m_settings.environmentFile);
        if (m_settings.serviceHost.isEmpty())
            m_settings.serviceHost = file.netTestHost;
        if (m_settings.fixedGateway.isEmpty())
            m_settings.fixedGateway = file.fixedGateway;
    }
    // This is resolved once for the connection type check; the scan and the router check resolve
    // it again each time.
    m_gateway = findGateway();

    connect(m_delayTimer, &QTimer::timeout, this, &PingThreadManagerAdapter::getPingIpNet);
    connect(m_statusTimer, &QTimer::timeout, this, &PingThreadManagerAdapter::getInternetStatus);
    m_delayTimer->start(m_settings.delayIntervalMs);
    m_statusTimer->start(m_settings.statusIntervalMs);
}

PingThreadManagerAdapter::~PingThreadManagerAdapter()
{
    m_delayTimer->stop();
    m_statusTimer->stop();
    // The workers are children and wait for their threads when deleted: ask
    // them all to give up first, so that closing the device test during a
    // scan does not hold the window until every ping is answered.
    const auto workers = findChildren<PingThreadManager *>(QString(), Qt::FindDirectChildrenOnly);
    for (PingThreadManager *worker : workers)
        worker->cancel();
}

QString PingThreadManagerAdapter::findGateway() const
{
    if (!m_settings.fixedGateway.isEmpty())
        return m_settings.fixedGateway;
    // Order of lookup: a fixed gateway first, then an injected lookup, then the platform's default
    // gateway.
    return m_settings.gatewayLookup ? m_settings.gatewayLookup() : PingPlatform::defaultGateway();
}

PingThreadManager *PingThreadManagerAdapter::newWorker()
{
    // Children of the adapter while they run; each is released once done, so
    // the five-second checks do not pile up threads for the life of the lobby.
    auto *worker = new PingThreadManager(this, m_settings.runner);
    // Deleted through deleteLater after its thread ends, so a worker never outlives its own run.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    return worker;
}

// Returns false only for a whole number of 1000 or more, which the callers then drop without a
// signal. Text containing '%' or "-1", non-numeric text and negative numbers report status 0,
// value 0. Examples: "45" gives 3, "120" gives 2, "400" gives 1.
bool PingThreadManagerAdapter::gradeDelay(const QString &delay, int *status, int *value)
{
    *status = 0;
    *value = 0;
    if (delay.contains(QLatin1Char('%')) || delay.contains(QLatin1String("-1")))
        return true;
    bool ok = false;
    const int v = delay.toInt(&ok);
    if (!ok || v < 0)
        return true;
    if (v >= 1000)
        return false;
    *value = v;
    *status = v <= 60 ? 3 : v <= 150 ? 2 : 1;
    return true;
}

// ------------------------------------------------------------ service delay

void PingThreadManagerAdapter::getPingIpNet()
{
    // One at a time: a ping that runs into its time limit is not joined by
    // another every five seconds.
    if (m_serviceWorker || m_settings.serviceHost.isEmpty())
        return;
    PingThreadManager *worker = newWorker();
    // Stays set until this worker finishes, which keeps getPingIpNet from starting a second
    // service ping.
    m_serviceWorker = worker;
    connect(worker, &PingThreadManager::sigPingInfo, this, &PingThreadManagerAdapter::getCurrentIpNetValue);
    // The pointer is cleared only while it still names this worker.
    connect(worker, &QThread::finished, this, [this, worker] {
        if (m_serviceWorker == worker)
            m_serviceWorker = nullptr;
    });
    worker->startPing(m_settings.serviceHost, PingThreadManager::ServiceDelay, QStringLiteral("5"));
}

void PingThreadManagerAdapter::getCurrentIpNetValue(QString delay)
{
    int status = 0;
    int value = 0;
    if (gradeDelay(delay, &status, &value))
        emit sigCurrentNetworkStatus(status, value);
}

// ------------------------------------------------------------ connection type

void PingThreadManagerAdapter::getCurrentInternetStatus()
{
    getInternetStatus();
}

void PingThreadManagerAdapter::getInternetStatus()
{
    QString name = m_settings.interfaceNameLookup ? m_settings.interfaceNameLookup()
                                                  : PingPlatform::firstActiveInterfaceName();
    // The '#' characters are removed before the name is tested; wireless reports 3 and anything
    // else reports 4.
    name.remove(QLatin1Char('#'));
    emit sigCurrentInternetStatus(PingPlatform::isWireless(name) ? 3 : 4);

    const QString prefix = m_gateway.left(3);
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !prefix.isEmpty()
            && address.toString().left(3) == prefix) {
            qDebug().noquote() << "===aaa===" << address.toString();
            break;
        }
    }
}

// ------------------------------------------------------------ device scan

void PingThreadManagerAdapter::getRoutingDeviceNumber()
{
    // A request made during a scan is dropped, so two scans never share the counters.
    if (m_scanning) {
        qDebug() << "PingThreadManagerAdapter::getRoutingDeviceNumber: a scan is running";
        return;
    }
    m_gateway = findGateway();
    // The count starts at 1 and each answering address adds one. Without a dotted gateway it
    // reports 1 at once and a router value of 0, 0.
    m_deviceCount = 1;
    if (PingThreadManager::lastNumber(m_gateway) < 0) {
        qDebug().noquote() << "PingThreadManagerAdapter::getRoutingDeviceNumber: no gateway:" << m_gateway;
        emit sigWifiDeviceCount(m_deviceCount);
        emit sigCurrentRoutingValue(0, 0);
        return;
    }
    m_scanning = true;
    m_lastBlockDone = false;
    m_scanPending = 0;
    // Blocks end at multiples of 20 and at 255 (2-20, 21-40, ..., 241-255). The worker for a
    // block's last address asks for the next block, and address 1 is never pinged here.
    getRoutingTowDeviceNumber(2, 20);
}

void PingThreadManagerAdapter::getRoutingTowDeviceNumber(int startNumber, int endNumber)
{
    if (!m_scanning)
        return;
    const QStringList parts = m_gateway.split(QLatin1Char('.'));
    const QString prefix = parts.mid(0, 3).join(QLatin1Char('.')) + QLatin1Char('.');
    const int gatewayNumber = PingThreadManager::lastNumber(m_gateway);
    bool skippedBlockEnd = false;
    for (int i = qMax(1, startNumber); i <= qMin(255, endNumber); ++i) {
        if (i == gatewayNumber) {
            // The worker for a block's last address starts the next block;
            // when that address is the router, the scan goes on from here.
            skippedBlockEnd = i % 20 == 0 || i == 255;
            continue;
        }
        PingThreadManager *worker = newWorker();
        connect(worker, &PingThreadManager::sigDeviceCount, this, &PingThreadManagerAdapter::getDeviceCount);
        connect(worker, &PingThreadManager::sigPingComplete, this, &PingThreadManagerAdapter::getDeviceComplete);
        connect(worker, &PingThreadManager::sigPingTowRouting, this, &PingThreadManagerAdapter::getRoutingTowDeviceNumber);
        connect(worker, &QThread::finished, this, [this] {
            --m_scanPending;
            finishScanIfDone();
        });
        // It is counted before its thread starts, so m_scanPending never falls below the number of
        // workers still running.
        ++m_scanPending;
        worker->startPing(prefix + QString::number(i), PingThreadManager::DeviceScan, QStringLiteral("3"));
    }
    if (skippedBlockEnd) {
        // With the router at 255, no worker is left to report the end, so completion is queued
        // here instead.
        if (gatewayNumber == 255)
            QMetaObject::invokeMethod(this, &PingThreadManagerAdapter::getDeviceComplete, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(this, [this, gatewayNumber] {
                getRoutingTowDeviceNumber(gatewayNumber + 1, qMin(gatewayNumber + 20, 255));
            }, Qt::QueuedConnection);
    }
}

void PingThreadManagerAdapter::getDeviceCount()
{
    // Late answers that arrive after the scan has ended are ignored.
    if (m_scanning)
        ++m_deviceCount;
}

void PingThreadManagerAdapter::getDeviceComplete()
{
    if (!m_scanning)
        return;
    // Address 255 has reported, but other workers may still be running, so finishScanIfDone
    // decides when the scan is over.
    m_lastBlockDone = true;
    finishScanIfDone();
}

void PingThreadManagerAdapter::finishScanIfDone()
{
    // The last address may answer before others of its block: the count is
    // reported once every worker of the scan has finished.
    if (!m_scanning || !m_lastBlockDone || m_scanPending > 0)
        return;
    // It is cleared before the count goes out, so from here on a new scan request is accepted.
    m_scanning = false;
    emit sigWifiDeviceCount(m_deviceCount);
    startRouterCheck();
}

void PingThreadManagerAdapter::startRouterCheck()
{
    m_gateway = findGateway();
    qDebug().noquote() << "===reg::==" << m_gateway;
    PingThreadManager *worker = newWorker();
    connect(worker, &PingThreadManager::sigPingRouting, this, &PingThreadManagerAdapter::getRoutingValue);
    // The router check pings the freshly resolved gateway eight times; its answer is graded like
    // the service delay.
    worker->startPing(m_gateway, PingThreadManager::RouterDelay, QStringLiteral("8"));
}

void PingThreadManagerAdapter::getRoutingValue(QString delay)
{
    int status = 0;
    int value = 0;
    // A delay of 1000 or more emits nothing, so the screen keeps its last router value.
    if (gradeDelay(delay, &status, &value))
        emit sigCurrentRoutingValue(status, value);
}
