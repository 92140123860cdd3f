#include "pingthreadmanager.h"

#include "pingoutput.h"
#include "pingrunner.h"

#include <QDebug>
#include <QStringList>

PingThreadManager::PingThreadManager(QObject *parent, PingRunner *runner)
    : QThread(parent)
    , m_runner(runner ? runner : PingRunner::shared())
{
}

PingThreadManager::~PingThreadManager()
{
    // Its owner is going (the device test closed): do not hold the window
    // until the ping's echoes are in.
    cancel();
    wait();
}

void PingThreadManager::startPing(const QString &target, int mode, const QString &count)
{
    m_target = target;
    m_mode = mode;
    m_count = count;
    start(QThread::InheritPriority);
}

QStringList PingThreadManager::summaryParts(const QString &text)
{
    const QStringList parts = PingOutput::keptCharacters(text).split(QLatin1Char('='));
    return parts.size() < 4 ? QStringList() : parts;
}

int PingThreadManager::lastNumber(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return -1;
    bool ok = false;
    const int n = parts.at(3).toInt(&ok);
    return ok ? n : -1;
}

void PingThreadManager::run()
{
    const QString text = m_runner->pingUnless(m_target, m_count.toInt(), kWaitMs, m_cancelled);
    if (m_cancelled)
        return;
    const QStringList parts = summaryParts(text);
    if (parts.isEmpty()) {
        qDebug() << "===ping::fail====" << m_mode;
        // The router check listens for its own signal; the scan must go on
        // to the next block even when one address gave no usable output.
        if (m_mode == RouterDelay)
            emit sigPingRouting(QStringLiteral("-1"));
        else
            emit sigPingInfo(QStringLiteral("-1"));
        if (m_mode == DeviceScan)
            continueScan();
        return;
    }
    const QString last = parts.last();
    switch (m_mode) {
    case ServiceDelay:
        emit sigPingInfo(last);
        break;
    case RouterDelay:
        emit sigPingRouting(last);
        break;
    case DeviceScan:
        if (!last.contains(QLatin1Char('(')))
            emit sigDeviceCount();
        continueScan();
        break;
    default:
        break;
    }
}

void PingThreadManager::continueScan()
{
    const int n = lastNumber(m_target);
    if (n > 0 && n % 20 == 0 && n <= 254)
        emit sigPingTowRouting(n + 1, qMin(n + 20, 255));
    else if (n == 255)
        emit sigPingComplete();
}
