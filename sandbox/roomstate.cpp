#include "roomstate.h"

#include <algorithm>

RoomState::RoomState(const QString &lessonId)
    : m_lessonId(lessonId)
{
}

const RoomState::Entry &RoomState::append(const QString &sender, qint64 timestamp, const QString &body, Origin origin)
{
    m_history.append(Entry{m_nextIndex++, sender, timestamp, body, origin});
    return m_history.last();
}

void RoomState::enter(const QString &userId)
{
    if (!m_order.contains(userId))
        m_order << userId;
    forgetReceived(userId);
    resetSync(userId);
}

void RoomState::leave(const QString &userId)
{
    m_order.removeAll(userId);
    resetSync(userId);
}

bool RoomState::startClass(qint64 at)
{
    if (m_classStarted)
        return false;
    m_classStarted = true;
    m_startedAt = at;
    return true;
}

bool RoomState::isDuplicate(const QString &userId, const QString &sequence, const QString &body) const
{
    const auto it = m_lastReceived.constFind(userId);
    return it != m_lastReceived.cend() && it->first == sequence && it->second == body;
}

void RoomState::noteReceived(const QString &userId, const QString &sequence, const QString &body)
{
    m_lastReceived.insert(userId, qMakePair(sequence, body));
}

RoomState::SyncBatch RoomState::synchronize(const QString &userId, const QString &from, const QString &includeSelf,
                                            int batchSize)
{
    auto it = m_cursors.find(userId);
    if (it == m_cursors.end() || it->from != from || it->includeSelf != includeSelf) {
        // Indices grow with the position, so the first entry after `from` is found by bisection.
        const int after = from.toInt();
        const auto first = std::upper_bound(m_history.cbegin(), m_history.cend(), after,
                                            [](int index, const Entry &e) { return index < e.index; });
        it = m_cursors.insert(userId, Cursor{from, includeSelf, int(first - m_history.cbegin()), int(m_history.size())});
    }
    SyncBatch batch;
    const bool leaveOutOwn = includeSelf == QLatin1String("0");
    const int limit = qMax(1, batchSize);
    Cursor &cursor = *it;
    while (cursor.position < cursor.end && batch.entries.size() < limit) {
        const Entry &e = m_history.at(cursor.position++);
        if (!leaveOutOwn || e.sender != userId)
            batch.entries << e;
    }
    // Own entries at the tail would make a last, empty round: skip them now.
    while (leaveOutOwn && cursor.position < cursor.end && m_history.at(cursor.position).sender == userId)
        ++cursor.position;
    batch.complete = cursor.position >= cursor.end;
    if (batch.complete)
        m_cursors.erase(it);
    return batch;
}
