/*
 * Keeps the message numbering and the send window of one unacknowledged message, with every member
 * behind one mutex. takeNext numbers a queued command only while m_ready is set, and acknowledge
 * sets it again. sentDirect records a direct system request so that its acknowledgement can be
 * matched, but it is never handed back by takeUnacknowledged.
 */
#include "sequencer.h"

#include <QMutexLocker>

int Sequencer::counter() const
{
    QMutexLocker locker(&m_mutex);
    return m_counter;
}

int Sequencer::takeNumber()
{
    QMutexLocker locker(&m_mutex);
    // The counter starts at 1, so the first call returns 2 and leaves number 1 to the enter
    // request.
    return ++m_counter;
}

void Sequencer::sentDirect(const QString &message)
{
    QMutexLocker locker(&m_mutex);
    m_lastSent = message;
    // Direct requests are not marked as queued, so unacknowledged() and takeUnacknowledged()
    // ignore them.
    m_lastSentQueued = false;
    m_ready = false;
}

void Sequencer::acknowledge()
{
    setReady(true);
}

bool Sequencer::acknowledge(const QString &number)
{
    QMutexLocker locker(&m_mutex);
    const int hash = m_lastSent.indexOf(QLatin1Char('#'));
    // Example: with "7#{...}" waiting, "7" sets ready, while "6" returns false and leaves ready
    // unchanged.
    if (hash < 0 || QStringView(m_lastSent).left(hash) != number)
        return false;
    m_ready = true;
    return true;
}

void Sequencer::setReady(bool ready)
{
    QMutexLocker locker(&m_mutex);
    m_ready = ready;
}

bool Sequencer::isReady() const
{
    QMutexLocker locker(&m_mutex);
    return m_ready;
}

void Sequencer::enqueue(const QString &command)
{
    QMutexLocker locker(&m_mutex);
    m_queue.append(command);
}

QString Sequencer::takeUnacknowledged()
{
    QMutexLocker locker(&m_mutex);
    if (m_ready || !m_lastSentQueued || m_lastSent.isEmpty())
        return QString();
    // Taken once: a second re-login must not hand it out twice.
    m_lastSentQueued = false;
    // Drops the "7#" prefix, so putBackFirst can renumber the command.
    return m_lastSent.mid(m_lastSent.indexOf(QLatin1Char('#')) + 1);
}

void Sequencer::putBackFirst(const QString &command)
{
    QMutexLocker locker(&m_mutex);
    m_queue.prepend(command);
    m_requeued.append(command);
    // Only the newest kRequeueLogSize entries are kept.
    if (m_requeued.size() > kRequeueLogSize)
        m_requeued.removeFirst();
}

QString Sequencer::takeNext()
{
    QMutexLocker locker(&m_mutex);
    if (!m_ready || m_queue.isEmpty())
        return QString();
    ++m_counter;
    m_ready = false;
    // Example: with the counter at 7, the next command goes out as "8#command".
    m_lastSent = QString::number(m_counter) + QLatin1Char('#') + m_queue.takeFirst();
    m_lastSentQueued = true;
    return m_lastSent;
}

QString Sequencer::lastSent() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastSent;
}

QString Sequencer::unacknowledged() const
{
    QMutexLocker locker(&m_mutex);
    return !m_ready && m_lastSentQueued ? m_lastSent : QString();
}

QStringList Sequencer::pending() const
{
    QMutexLocker locker(&m_mutex);
    return m_queue;
}

QStringList Sequencer::requeued() const
{
    QMutexLocker locker(&m_mutex);
    return m_requeued;
}
