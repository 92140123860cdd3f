#include "crashhandler.h"
#include "debuglog.h"
#include "platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Deep enough to run out of stack; volatile keeps the frames alive.
volatile bool g_keepGoing = true;

[[gnu::noinline]] int recurseForever(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    return g_keepGoing ? recurseForever(depth + 1) + frame[0] : 0;
}

[[gnu::noinline]] void writeThroughNull()
{
    volatile int *volatile pointer = nullptr;
    *pointer = 42;
}

} // namespace

// Each crash happens in a forked child with the handler installed and the log
// open; the parent reads what the child left in the log.
class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void crashIsLogged_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("function");
        QTest::newRow("null pointer write") << 0 << "writeThroughNull";
        QTest::newRow("stack overflow") << 1 << "recurseForever";
    }
    void crashIsLogged()
    {
        QFETCH(int, kind);
        QFETCH(QString, function);
        QTemporaryDir dir;
        Platform::setProgramArgv0(dir.filePath(QStringLiteral("crashy")));

        const pid_t child = fork();
        if (child == 0) {
            DebugLog::UploadSettings settings;
            settings.apiHost = QStringLiteral("127.0.0.1:1");
            settings.timeoutMs = 100;
            DebugLog::instance()->setUploadSettings(settings);
            DebugLog::instance()->init(QStringLiteral("crashy"));
            CrashHandler::install();
            if (kind == 0)
                writeThroughNull();
            else
                recurseForever(0);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status, 16)));
        QCOMPARE(WTERMSIG(status), SIGSEGV);

        QFile log(dir.filePath(QStringLiteral("crashy_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(QStringLiteral("ErrorCode: 0000000B, Address: ")), qPrintable(text.left(500)));
        QVERIFY(text.contains(QStringLiteral("CallStack:")));
        // A frame names the function, the module and the source line.
        const QRegularExpression frame(function + QStringLiteral(".*\\(\\) : \\[.*tst_crashhandler\\] \\(File:.*tst_crashhandler.cpp, Line\\d+\\)"));
        QVERIFY2(frame.match(text).hasMatch(), qPrintable(text.left(1500)));
    }
};

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
