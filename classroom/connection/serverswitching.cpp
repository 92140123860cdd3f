/*
 * Helpers for walking the classroom server list after repeated link drops. The two list functions
 * take values and return results without touching shared state. AddressSwitchState keeps the drop
 * count, the switching flag and the attempt count between calls.
 */
#include "serverswitching.h"

namespace ServerSwitching {

QList<QVariantMap> normaliseServerList(const QList<QVariantMap> &list, const QString &address, int port, int udpPort)
{
    QList<QVariantMap> result;
    for (const QVariantMap &entry : list) {
        if (entry.value(QStringLiteral("ip")).toString() != address)
            result.append(entry);
    }
    result.append(QVariantMap{
        {QStringLiteral("ip"), address},
        {QStringLiteral("port"), QString::number(port)},
        {QStringLiteral("udpPort"), QString::number(udpPort)},
    });
    return result;
}

int nextServerIndex(const QList<QVariantMap> &list, const QString &address)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).value(QStringLiteral("ip")).toString() == address)
            return i + 1 < list.size() ? i + 1 : 0;
    }
    return -1;
}

} // namespace ServerSwitching

bool AddressSwitchState::linkLost()
{
    if (m_switching)
        return false;
    if (++m_lostLinkCount < kDropsBeforeSwitch)
        return false;
    m_switching = true;
    m_lostLinkCount = 0;
    return true;
}

AddressSwitchState::Attempt AddressSwitchState::nextAttempt(int n)
{
    // With n = 3, calls made at counts 0, 1 and 2 return Connect, the call at count 3 returns
    // ConnectWithOtherProtocol, and counts 4 and 5 return Connect again. The seventh call returns
    // Fail. Nothing in this class lowers m_attempts, so every call after that returns Fail too.
    if (m_attempts >= 2 * n)
        return Attempt::Fail;
    const bool flip = m_attempts == n;
    ++m_attempts;
    return flip ? Attempt::ConnectWithOtherProtocol : Attempt::Connect;
}

bool AddressSwitchState::finish()
{
    const bool was = m_switching;
    m_switching = false;
    return was;
}
