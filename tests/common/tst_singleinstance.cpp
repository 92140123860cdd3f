#include "singleinstance.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Each case runs the first copy in a forked child, so the guard sees a real
// other process: alive, or killed without any clean-up.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void liveCopyKeepsTheKey()
    {
        int ready[2];
        QVERIFY(pipe(ready) == 0);
        const pid_t child = fork();
        if (child == 0) {
            SingleInstanceGuard guard(key(), m_dir.path());
            const char ok = guard.tryAcquire() ? '1' : '0';
            [[maybe_unused]] auto n = write(ready[1], &ok, 1);
            pause(); // until killed
            _exit(0);
        }
        char ok = 0;
        QCOMPARE(read(ready[0], &ok, 1), ssize_t(1));
        QCOMPARE(ok, '1');

        SingleInstanceGuard second(key(), m_dir.path());
        const bool acquired = second.tryAcquire();
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ready[0]);
        close(ready[1]);
        QVERIFY(!acquired);
    }

    void killedCopyDoesNotBlockTheNext()
    {
        const pid_t child = fork();
        if (child == 0) {
            SingleInstanceGuard guard(key(), m_dir.path());
            if (!guard.tryAcquire())
                _exit(3);
            raise(SIGKILL); // no destructor, no detach: like a crash
            _exit(4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY(WIFSIGNALED(status));

        SingleInstanceGuard next(key(), m_dir.path());
        QVERIFY(next.tryAcquire());
        next.release();
        // Released cleanly: yet another copy starts too.
        SingleInstanceGuard after(key(), m_dir.path());
        QVERIFY(after.tryAcquire());
    }

    // The lock may live in the shared temporary folder, where anybody can
    // plant a link under its name: the link is never followed.
    void plantedLinkIsNotFollowed_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file that does not exist") << false;
        QTest::newRow("link to an existing file") << true;
    }
    void plantedLinkIsNotFollowed()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir lockDir;
        QTemporaryDir victimDir;
        const QString victim = victimDir.filePath(QStringLiteral("victim"));
        if (targetExists) {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep");
        }
        QVERIFY(QFile::link(victim, lockDir.filePath(key() + QStringLiteral(".lock"))));

        SingleInstanceGuard guard(key(), lockDir.path());
        guard.tryAcquire();
        QCOMPARE(QFileInfo::exists(victim), targetExists);
        if (targetExists) {
            // Not locked through the link: a lock of our own on it succeeds
            // (locks of two open files exclude each other, even in one process).
            const int fd = ::open(QFile::encodeName(victim).constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            QVERIFY(free);
        }
        guard.release();
    }

private:
    // Taken once, in the parent: children must use the same key.
    const QString m_key = QStringLiteral("qiro-test-%1").arg(getpid());
    QString key() const { return m_key; }

    QTemporaryDir m_dir;
};

QTEST_APPLESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
