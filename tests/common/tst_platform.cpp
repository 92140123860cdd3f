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
        QTest::newRow("relative") << "bin/lobby" << QDir::currentPath() + "/bin/lobby" << "lobby";
    }
    void programNameFromArgv0()
    {
        QFETCH(QString, argv0);
        QFETCH(QString, path);
        QFETCH(QString, name);
        Platform::setProgramArgv0(argv0);
        if (!path.isNull())
            QCOMPARE(Platform::programPath(), path);
        QCOMPARE(Platform::programFileName(), name);
        QVERIFY(Platform::besideProgram(QStringLiteral("Dazod.dll")).endsWith(QStringLiteral("/Dazod.dll")));
    }

    void endsOnlyExactNames()
    {
        QTemporaryDir dir;
        const QString name = QStringLiteral("qirokill%1").arg(getpid());
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), dir.filePath(name)));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), dir.filePath(name + QStringLiteral("x"))));

        QProcess a, b, other;
        a.start(dir.filePath(name), {QStringLiteral("30")});
        b.start(dir.filePath(name), {QStringLiteral("30")});
        other.start(dir.filePath(name + QStringLiteral("x")), {QStringLiteral("30")});
        QVERIFY(a.waitForStarted() && b.waitForStarted() && other.waitForStarted());

        QCOMPARE(Platform::killProcessesByName(name), 2);
        QVERIFY(a.waitForFinished(5000));
        QVERIFY(b.waitForFinished(5000));
        QCOMPARE(other.state(), QProcess::Running); // a longer name is another program
        other.kill();
        other.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
