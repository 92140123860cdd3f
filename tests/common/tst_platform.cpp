/*
 * Tests two kinds of Platform helper. The first kind derives the running program's full path and
 * base name from an argv[0] value. The second, endProcess, ends a process only when its id belongs
 * to a program with the given name. Each data row sets argv[0] and then reads back the path, the
 * name and a path beside the program. The process case starts three copies of /bin/sleep under two
 * names and checks which of them endProcess refuses.
 */
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void programNameFromArgv0_data()
    {
        QTest::addColumn<QString>("argv0");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("absolute") << "/opt/qiro/classroom" << "/opt/qiro/classroom" << "classroom";
        // A relative argv[0] is resolved against the current directory: with a current directory
        // of /home/u, "bin/lobby" becomes /home/u/bin/lobby, and its name is lobby.
        QTest::newRow("relative") << "bin/lobby" << QDir::currentPath() + "/bin/lobby" << "lobby";
    }
    void programNameFromArgv0()
    {
        QFETCH(QString, argv0);
        QFETCH(QString, path);
        QFETCH(QString, name);
        Platform::setProgramArgv0(argv0);
        // A row could leave the path as a null QString to skip this comparison; both rows shown
        // set it.
        if (!path.isNull())
            QCOMPARE(Platform::programPath(), path);
        QCOMPARE(Platform::programFileName(), name);
        // Only the ending is checked, because the folder in front depends on the argv[0] of the
        // row.
        QVERIFY(Platform::besideProgram(QStringLiteral("Dazod.dll")).endsWith(QStringLiteral("/Dazod.dll")));
    }

    // Only the named process of that program ends: another copy of the same
    // program, a process whose id names another program, and the caller stay.
    void endsOnlyTheNamedProcessOfThatProgram()
    {
        QTemporaryDir dir;
        // The process id makes the executable name unique to this test run, so no unrelated
        // process on the machine can carry it.
        const QString name = QStringLiteral("qirokill%1").arg(getpid());
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), dir.filePath(name)));
        // This second name starts with the first, so a match on a name prefix would wrongly accept
        // it.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), dir.filePath(name + QStringLiteral("x"))));

        QProcess target, sameName, other;
        target.start(dir.filePath(name), {QStringLiteral("30")});
        sameName.start(dir.filePath(name), {QStringLiteral("30")});
        other.start(dir.filePath(name + QStringLiteral("x")), {QStringLiteral("30")});
        QVERIFY(target.waitForStarted() && sameName.waitForStarted() && other.waitForStarted());

        // The id is real, but it runs the copy whose name is one character longer.
        QVERIFY(!Platform::endProcess(other.processId(), name)); // a longer name is another program
        // The test's own process is refused even when it is named correctly.
        QVERIFY(!Platform::endProcess(QCoreApplication::applicationPid(), QCoreApplication::applicationName()));
        // Id 0 is refused.
        QVERIFY(!Platform::endProcess(0, name));
        QVERIFY(Platform::endProcess(target.processId(), name));
        QVERIFY(target.waitForFinished(5000));
        // The second copy has the same name as the target but a different id, so it must still be
        // running.
        QCOMPARE(sameName.state(), QProcess::Running);
        QCOMPARE(other.state(), QProcess::Running);
        // Kills the two survivors and waits for them, so no sleep process outlives the test.
        for (QProcess *p : {&sameName, &other}) {
            p->kill();
            p->waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
