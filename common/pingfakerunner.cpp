#include "pingfakerunner.h"

#include "pingoutput.h"

#include <QThread>

void FakePingRunner::setAnswer(const QString &target, const QString &text, int delayMs)
{
    QMutexLocker locker(&m_mutex);
    m_answers.insert(target, Answer{text, delayMs});
}

void FakePingRunner::setDefaultAnswer(const QString &text, int delayMs)
{
    QMutexLocker locker(&m_mutex);
    m_default = Answer{text, delayMs};
}

QString FakePingRunner::ping(const QString &target, int count, int waitMs)
{
    Answer answer;
    {
        QMutexLocker locker(&m_mutex);
        m_calls.append(Call{target, count, waitMs});
        answer = m_answers.value(target, m_default);
        m_maxRunning = qMax(m_maxRunning, ++m_running);
    }
    if (answer.delayMs > 0)
        QThread::msleep(ulong(answer.delayMs));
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
    m_calls.clear();
}

QString FakePingRunner::summary(int sent, int received, int averageMs)
{
    PingOutput::Statistics s;
    s.sent = sent;
    s.received = received;
    s.hasTimes = received > 0;
    s.minMs = s.maxMs = s.averageMs = averageMs;
    return PingOutput::summaryText(s);
}
