#pragma once

#include "pingrunner.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

// A ping runner for tests: answers from a table of target -> (text, delay),
// after sleeping the delay on the calling thread, and records every call. A
// target without a row gets the default answer (no statistics unless set).
class FakePingRunner final : public PingRunner
{
public:
    struct Call
    {
        QString target;
        int count = 0;
        int waitMs = 0;
    };

    void setAnswer(const QString &target, const QString &text, int delayMs = 0);
    void setDefaultAnswer(const QString &text, int delayMs = 0);

    QString ping(const QString &target, int count, int waitMs) override;
    // Sleeps the delay in short steps and gives up early once cancelled.
    QString pingUnless(const QString &target, int count, int waitMs, const std::atomic_bool &cancelled) override;
    // Calls given up because they were cancelled.
    int cancelledCount() const;

    QList<Call> calls() const;
    QStringList targets() const;
    int callCount() const;
    // The most calls that were running at the same time.
    int maxConcurrent() const;
    void clearCalls();

    // The summary the system runner returns for these figures.
    static QString summary(int sent, int received, int averageMs);

private:
    struct Answer
    {
        QString text;
        int delayMs = 0;
    };
    mutable QMutex m_mutex;
    QHash<QString, Answer> m_answers;
    Answer m_default;
    QList<Call> m_calls;
    int m_running = 0;
    int m_maxRunning = 0;
    int m_cancelled = 0;
};
