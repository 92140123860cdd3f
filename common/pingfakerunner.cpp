/*
 * A ping runner for tests. Each call records itself and looks up its answer under m_mutex, then
 * sleeps outside the lock. That lets concurrent calls overlap, and m_running and m_maxRunning
 * measure the overlap. Cancellation is checked between sleep steps of at most 10 ms.
 */
#include "pingfakerunner.h"

#include "pingoutput.h"

#include <QThread>

void FakePingRunner::setAnswer(const QString &target, const QString &text, int delayMs)
{
    QMutexLocker locker(&m_mutex);
    // A second answer for the same target replaces the first.
    m_answers.insert(target, Answer{text, delayMs});
}

void FakePingRunner::setDefaultAnswer(const QString &text, int delayMs)
{
    QMutexLocker locker(&m_mutex);
    m_default = Answer{text, delayMs};
}

QString FakePingRunner::ping(const QString &target, int count, int waitMs)
{
    // The flag is never set, so ping() always waits the full delay.
    const std::atomic_bool never{false};
    return pingUnless(target, count, waitMs, never);
}

int FakePingRunner::cancelledCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_cancelled;
}

QString FakePingRunner::pingUnless(const QString &target, int count, int waitMs, const std::atomic_bool &cancelled)
{
    Answer answer;
    {
        QMutexLocker locker(&m_mutex);
        m_calls.append(Call{target, count, waitMs});
        answer = m_answers.value(target, m_default);
        // Counts this call as running before the sleep, keeping the highest count seen.
        m_maxRunning = qMax(m_maxRunning, ++m_running);
    }
    constexpr int kStepMs = 10;
    // A delay of 25 ms sleeps 10, 10 and 5 ms, checking cancellation before each step. A delay of
    // 0 returns at once.
    for (int slept = 0; slept < answer.delayMs; slept += kStepMs) {
        if (cancelled.load()) {
            QMutexLocker locker(&m_mutex);
            --m_running;
            ++m_cancelled;
            // A cancelled call returns an empty string and is no longer counted as running.
            return QString();
        }
        QThread::msleep(ulong(qMin(kStepMs, answer.delayMs - slept)));
    }
    QMutexLocker locker(&m_mutex);
    --m_running;
    return answer.text;
}

QList<FakePingRunner::Call> FakePingRunner::calls() const
{
    QMutexLocker locker(&m_mutex);
    return m_calls;
}

QStringList FakePingRunner::targets() const
{
    QMutexLocker locker(&m_mutex);
    QStringList list;
    for (const Call &call : m_calls)
        list << call.target;
    return list;
}

int FakePingRunner::callCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_calls.size();
}

int FakePingRunner::maxConcurrent() const
{
    QMutexLocker locker(&m_mutex);
    return m_maxRunning;
}

void FakePingRunner::clearCalls()
{
    QMutexLocker locker(&m_mutex);
    // Only the call log is cleared; the running, maximum and cancelled counters stay.
    m_calls.clear();
}

// summary(10, 9, 5) gives "=10=9=1(10%)()=5=5=5". With received 0 only the counts part comes back,
// and sent 0 gives an empty string.
QString FakePingRunner::summary(int sent, int received, int averageMs)
{
    PingOutput::Statistics s;
    s.sent = sent;
    s.received = received;
    s.hasTimes = received > 0;
    s.minMs = s.maxMs = s.averageMs = averageMs;
    return PingOutput::summaryText(s);
}
