/*
 * Implements the room's bookkeeping. append numbers entries from 1 in order, enter and leave
 * manage membership and reset a user's synchronisation, and synchronize walks the history in
 * batches through a per-user Cursor. synchronize and numberLive both end in nextNumber, which
 * stores the Resume point the user has reached under each new number; resumePoint later reads it
 * back for the number a client asks from. holdOwn and releaseOwn track unacknowledged own
 * commands, which lower the own resume point until a synchronisation passes them.
 */
#include "roomstate.h"

#include <algorithm>

RoomState::RoomState(const QString &lessonId)
    : m_lessonId(lessonId)
{
}

const RoomState::Entry &RoomState::append(const QString &sender, qint64 timestamp, const QString &body, Origin origin)
{
    // Entries are only appended with rising indices, so a position in m_history and its index grow
    // together; the bisection in synchronize relies on this. The returned reference is only good
    // until the next append.
    m_history.append(Entry{m_nextIndex++, sender, timestamp, body, origin});
    return m_history.last();
}

void RoomState::enter(const QString &userId)
{
    // A user who is already in keeps its place in the order.
    if (!m_order.contains(userId))
        m_order << userId;
    forgetReceived(userId);
    resetSync(userId);
}

void RoomState::leave(const QString &userId)
{
    // The duplicate record survives leaving and is only cleared by the next enter.
    m_order.removeAll(userId);
    resetSync(userId);
}

void RoomState::resetSync(const QString &userId)
{
    m_cursors.remove(userId);
    // Until its next synchronisation, the user's numbers would no longer say
    // what it has.
    const auto it = m_numbering.find(userId);
    if (it != m_numbering.end())
        it->live = false;
}

bool RoomState::startClass(qint64 at)
{
    // Only the first call records the start time.
    if (m_classStarted)
        return false;
    m_classStarted = true;
    m_startedAt = at;
    return true;
}

bool RoomState::isDuplicate(const QString &userId, const QString &sequence, const QString &body) const
{
    const auto it = m_lastReceived.constFind(userId);
    // Only the last message is compared, so a repeat of an older message is not caught.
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
    // With no cursor, or with from or includeSelf changed, the synchronisation starts over.
    if (it == m_cursors.end() || it->from != from || it->includeSelf != includeSelf) {
        const Resume resume = resumePoint(userId, from);
        // Example: Resume{others 40, own 35} with includeSelf "1" starts at index 36. Others'
        // entries 36–40 are then filtered out below through othersFrom = 40.
        const int after = includeSelf == QLatin1String("0") ? resume.others : resume.own;
        // Indices grow with the position, so the first entry after the resume point is found by bisection.
        const auto first = std::upper_bound(m_history.cbegin(), m_history.cend(), after,
                                            [](int index, const Entry &e) { return index < e.index; });
        it = m_cursors.insert(userId, Cursor{from, includeSelf, int(first - m_history.cbegin()), after, resume.others});
    }
    SyncBatch batch;
    const bool leaveOutOwn = includeSelf == QLatin1String("0");
    const int limit = qMax(1, batchSize);
    Cursor &cursor = *it;
    while (cursor.position < m_history.size() && batch.entries.size() < limit) {
        const Entry &e = m_history.at(cursor.position++);
        const bool own = e.sender == userId;
        // Own entries pass unless they are left out. Others' entries pass only above othersFrom,
        // since the user already had those.
        if (own ? !leaveOutOwn : e.index > cursor.othersFrom)
            batch.entries << e;
    }
    // Own entries at the tail would make a last, empty round: skip them now.
    while (leaveOutOwn && cursor.position < m_history.size() && m_history.at(cursor.position).sender == userId)
        ++cursor.position;
    // covered is the highest index scanned, never lower than before. When nothing has been
    // scanned, it stays at the resume point.
    batch.covered = cursor.position > 0 ? qMax(cursor.covered, m_history.at(cursor.position - 1).index) : cursor.covered;
    cursor.covered = batch.covered;
    // The batch is complete once the cursor reaches the end, including entries appended during the
    // synchronisation.
    batch.complete = cursor.position >= m_history.size();
    Numbering &numbering = m_numbering[userId];
    // What a synchronisation has passed, the user has or has seen: own
    // commands held back from the numbers are settled.
    for (auto held = numbering.heldOwn.begin(); held != numbering.heldOwn.end();)
        held = held.value() <= batch.covered ? numbering.heldOwn.erase(held) : std::next(held);
    // What others wrote up to where the synchronisation began the user had already.
    batch.number = nextNumber(userId, Resume{qMax(batch.covered, cursor.othersFrom), batch.covered});
    // The member goes live and its cursor is dropped, so its next request starts a new
    // synchronisation.
    if (batch.complete) {
        numbering.live = true;
        m_cursors.erase(it);
    }
    return batch;
}

RoomState::Resume RoomState::resumePoint(const QString &userId, const QString &number) const
{
    const auto it = m_numbering.constFind(userId);
    // An unknown user resumes from the start, Resume{0,0}.
    if (it == m_numbering.cend())
        return Resume();
    // "0", a non-number or a number never given all find nothing, because nextNumber stores
    // numbers from 1. These requests resume from the start.
    return it->covered.value(number.toInt(), Resume());
}

bool RoomState::receivesLive(const QString &userId) const
{
    const auto it = m_numbering.constFind(userId);
    return it != m_numbering.cend() && it->live;
}

int RoomState::numberLive(const QString &userId, int index)
{
    // The user has everything up to index except its held own commands. own drops to just before
    // the earliest held index: with held 12 and entry 20, the result is Resume{20, 11}.
    Resume covered{index, index};
    for (const int held : m_numbering.value(userId).heldOwn)
        covered.own = qMin(covered.own, held - 1);
    return nextNumber(userId, covered);
}

int RoomState::nextNumber(const QString &userId, Resume covered)
{
    Numbering &numbering = m_numbering[userId];
    // Numbers start at 1 for each user and never restart, not even on enter. Each number's Resume
    // is kept.
    numbering.covered.insert(++numbering.last, covered);
    return numbering.last;
}

void RoomState::holdOwn(const QString &userId, const QString &sequence, int index)
{
    // A repeated sequence overwrites the index held for it.
    m_numbering[userId].heldOwn.insert(sequence, index);
}

void RoomState::releaseOwn(const QString &userId, const QString &sequence)
{
    const auto it = m_numbering.find(userId);
    if (it != m_numbering.end())
        it->heldOwn.remove(sequence);
}
