#include "singleinstance.h"

#include <QDebug>
#include <QDir>

SingleInstanceGuard::SingleInstanceGuard(const QString &key, const QString &lockDirectory)
    : m_key(key)
    , m_memory(key)
{
    const QString dir = lockDirectory.isEmpty() ? QDir::tempPath() : lockDirectory;
    m_lock = std::make_unique<QLockFile>(dir + QStringLiteral("/qiro-%1.lock").arg(key));
    // The holder lives as long as its process; only a dead owner makes it stale.
    m_lock->setStaleLockTime(0);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

bool SingleInstanceGuard::tryAcquire()
{
    if (m_holder)
        return true;
    // tryLock removes a lock file whose owner process no longer exists.
    if (!m_lock->tryLock(0))
        return false;

    // We hold the lock, so any segment still there belongs to a dead copy:
    // attaching and detaching as its last user removes it.
    if (m_memory.attach(QSharedMemory::ReadWrite)) {
        qDebug() << "SingleInstanceGuard: recovered the segment of a copy that ended abnormally:" << m_key;
        m_memory.detach();
    }
    if (!m_memory.create(1, QSharedMemory::ReadWrite)) {
        qDebug() << "SingleInstanceGuard: cannot create segment" << m_key << m_memory.errorString();
        // The lock alone still keeps a second copy out.
    }
    m_holder = true;
    return true;
}

void SingleInstanceGuard::release()
{
    if (!m_holder)
        return;
    if (m_memory.isAttached())
        m_memory.detach();
    m_lock->unlock();
    m_holder = false;
}
