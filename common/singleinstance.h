#pragma once

#include <QSharedMemory>
#include <QString>

// One running copy per user and key. The one-byte shared-memory segment is
// what other copies look for. On Unix a segment outlives a crashed process, so
// the decision is taken by an exclusive lock on a file instead: the kernel
// drops that lock when its process dies, however it dies, and the next copy
// then recovers the stale segment.
class SingleInstanceGuard final
{
public:
    explicit SingleInstanceGuard(const QString &key, const QString &lockDirectory = QString());
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // True when this process now holds the key; false when a live copy does.
    bool tryAcquire();
    void release();
    bool isHolder() const { return m_holder; }

private:
    bool lockFile();
    void unlockFile();

    QString m_key;
    QString m_lockPath;
    QSharedMemory m_memory;
    int m_lockFd = -1;
    bool m_holder = false;
};
