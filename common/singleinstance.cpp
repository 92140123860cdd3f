#include "singleinstance.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

SingleInstanceGuard::SingleInstanceGuard(const QString &key, const QString &lockDirectory)
    : m_key(key)
    , m_memory(key)
{
    // Per user: the lock lives in the user's data directory.
    QString dir = lockDirectory;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Qiro");
    if (dir.isEmpty() || !QDir().mkpath(dir))
        dir = QDir::tempPath();
    m_lockPath = dir + QStringLiteral("/%1.lock").arg(key);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

bool SingleInstanceGuard::lockFile()
{
#ifdef Q_OS_UNIX
    // The folder may be the shared temporary one: a link planted under our
    // name is never followed, and only a plain file of our own is used.
    m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat info {};
    if (m_lockFd >= 0 && (::fstat(m_lockFd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid())) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    if (m_lockFd < 0) {
        qDebug() << "SingleInstanceGuard: cannot use lock file" << m_lockPath;
        return true; // without a lock file the segment alone decides
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    return true;
#else
    return true; // elsewhere segments die with their process
#endif
}

void SingleInstanceGuard::unlockFile()
{
#ifdef Q_OS_UNIX
    if (m_lockFd >= 0) {
        ::flock(m_lockFd, LOCK_UN);
        ::close(m_lockFd);
        m_lockFd = -1;
    }
#endif
}

bool SingleInstanceGuard::tryAcquire()
{
    if (m_holder)
        return true;
    const bool locked = lockFile();
    if (!locked)
        return false;

    if (m_memory.attach(QSharedMemory::ReadWrite)) {
        if (m_lockFd < 0) {
            // No lock to tell a live copy from a dead one: trust the segment.
            m_memory.detach();
            return false;
        }
        // We hold the lock, so the segment belongs to a copy that ended
        // abnormally; detaching as its last user removes it.
        qDebug() << "SingleInstanceGuard: recovered the segment of a copy that ended abnormally:" << m_key;
        m_memory.detach();
    }
    if (!m_memory.create(1, QSharedMemory::ReadWrite))
        qDebug() << "SingleInstanceGuard: cannot create segment" << m_key << m_memory.errorString();
    m_holder = true;
    return true;
}

void SingleInstanceGuard::release()
{
    if (!m_holder)
        return;
    if (m_memory.isAttached())
        m_memory.detach();
    unlockFile();
    m_holder = false;
}
