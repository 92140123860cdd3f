#include "services/outsideprogram.h"
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

// The lobby ends only the programs it started itself: a copy of `classroom`
// the student started some other way keeps running.
class TstOutsideProgram : public QObject
{
    Q_OBJECT

    static bool alive(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        return !status.readAll().contains("State:\tZ"); // a zombie has ended
    }

private slots:
    void endsOnlyTheCopiesItStarted()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), dir.filePath(QStringLiteral("classroom"))));
        Platform::setProgramArgv0(dir.filePath(QStringLiteral("lobby")));

        qint64 started = 0;
        QVERIFY(OutsideProgram::startDetached(QStringLiteral("classroom"), {QStringLiteral("30")}, nullptr, &started));
        QVERIFY(started > 0);

        QProcess foreign; // the same program, not started by the lobby
        foreign.start(dir.filePath(QStringLiteral("classroom")), {QStringLiteral("30")});
        QVERIFY(foreign.waitForStarted());

        QCOMPARE(OutsideProgram::endStarted(QStringLiteral("classroom")), 1);
        QTRY_VERIFY(!alive(started));
        QCOMPARE(foreign.state(), QProcess::Running);
        QCOMPARE(OutsideProgram::endStarted(QStringLiteral("classroom")), 0); // nothing left on record
        foreign.kill();
        foreign.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TstOutsideProgram)
#include "tst_outsideprogram.moc"
