#pragma once

#include <QLockFile>
#include <QSharedMemory>
#include <QString>

#include <memory>

// One running copy per user and key. The one-byte shared-memory segment is
// what other copies look for; a lock file beside it lets a new copy recognise
// a segment left behind by a crashed one (on Unix segments outlive their
// process) and take it over instead of refusing to start forever.
class SingleInstanceGuard final
{
public:
    explicit SingleInstanceGuard(const QString &key, const QString &lockDirectory = QString());
    ~SingleInstanceGuard();

    // True when this process now holds the key; false when a live copy does.
    bool tryAcquire();
    void release();
    bool isHolder() const { return m_holder; }

private:
    QString m_key;
    QSharedMemory m_memory;
    std::unique_ptr<QLockFile> m_lock;
    bool m_holder = false;
};
