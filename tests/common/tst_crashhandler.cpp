#include "crashhandler.h"
#include "debuglog.h"
#include "platform.h"
#include "signalsafetext.h"
#include "singleinstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>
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

// Smashes the size field of the chunk after a block too large for the
// per-thread cache, then frees the block: glibc checks the neighbour while
// holding the arena lock and aborts from inside free(), the lock still held.
// Anything that allocates afterwards waits for that lock forever.
[[gnu::noinline]] void corruptHeapThenFree()
{
    void *block = std::malloc(4000);
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    const size_t chunkSize = *reinterpret_cast<volatile size_t *>(address - sizeof(size_t)) & ~size_t(7);
    *reinterpret_cast<volatile size_t *>(address + chunkSize - sizeof(size_t)) = 0;
    std::free(block);
}

[[noreturn]] void hangForever()
{
    for (;;)
        pause();
}

enum class Crash { NullWrite, StackOverflow, HeapCorruption, WorkerStackOverflow, WorkerNullWrite };

// Crashes this process with the handler installed and the log open.
[[noreturn]] void crashHere(Crash crash, unsigned reportTimeLimit, void (*beforeSymbols)() = nullptr)
{
    DebugLog::UploadSettings settings;
    settings.apiHost = QStringLiteral("127.0.0.1:1");
    settings.timeoutMs = 100;
    DebugLog::instance()->setUploadSettings(settings);
    DebugLog::instance()->init(QStringLiteral("crashy"));
    CrashHandler::install(reportTimeLimit);
    CrashHandler::setBeforeSymbolsHook(beforeSymbols);
    switch (crash) {
    case Crash::NullWrite:
        writeThroughNull();
        break;
    case Crash::StackOverflow:
        recurseForever(0);
        break;
    case Crash::HeapCorruption:
        corruptHeapThenFree();
        break;
    case Crash::WorkerStackOverflow:
        std::thread([] { recurseForever(0); }).join();
        break;
    case Crash::WorkerNullWrite:
        std::thread(writeThroughNull).join();
        break;
    }
    _exit(0);
}

pid_t crashInChild(Crash crash, unsigned reportTimeLimit, void (*beforeSymbols)() = nullptr)
{
    const pid_t child = fork();
    if (child == 0)
        crashHere(crash, reportTimeLimit, beforeSymbols);
    return child;
}

// The child's wait status, or nothing when it has not ended within a
// generous bound (it is then killed).
std::optional<int> waitForEnd(pid_t child)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 120000) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        QThread::msleep(20);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return std::nullopt;
}

QString logText(const QTemporaryDir &dir)
{
    QFile log(dir.filePath(QStringLiteral("crashy_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(log.readAll());
}

// A frame written without symbols: address, module and offset in the module.
const QRegularExpression kRawTestFrame(QStringLiteral(
    "0x[0-9A-F]+\\(\\) : \\[[^\\]]*tst_crashhandler\\+0x[0-9A-F]+\\] \\(File:N/A, LineN/A\\)"));

} // namespace

// Each crash happens in a forked child; the parent reads what the child left
// in the log.
class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void crashIsLogged_data()
    {
        QTest::addColumn<int>("crash");
        QTest::addColumn<QString>("function");
        QTest::newRow("null pointer write") << int(Crash::NullWrite) << "writeThroughNull";
        QTest::newRow("stack overflow") << int(Crash::StackOverflow) << "recurseForever";
        QTest::newRow("stack overflow on a worker thread") << int(Crash::WorkerStackOverflow) << "recurseForever";
        QTest::newRow("null pointer write on a worker thread") << int(Crash::WorkerNullWrite) << "writeThroughNull";
    }
    void crashIsLogged()
    {
        QFETCH(int, crash);
        QFETCH(QString, function);
        QTemporaryDir dir;
        Platform::setProgramArgv0(dir.filePath(QStringLiteral("crashy")));

        // A generous time limit: names are always looked up in full here.
        const std::optional<int> status = waitForEnd(crashInChild(Crash(crash), 600));
        QVERIFY2(status, "the crashed process did not end");
        QVERIFY2(WIFSIGNALED(*status), qPrintable(QString::number(*status, 16)));
        QCOMPARE(WTERMSIG(*status), SIGSEGV);

        const QString text = logText(dir);
        QVERIFY2(text.contains(QStringLiteral("ErrorCode: 0000000B, Address: ")), qPrintable(text.left(500)));
        QVERIFY(text.contains(QStringLiteral("CallStack:")));
        // A frame names the function, the module and the source line.
        const QRegularExpression frame(function + QStringLiteral(".*\\(\\) : \\[.*tst_crashhandler\\] \\(File:.*tst_crashhandler.cpp, Line\\d+\\)"));
        QVERIFY2(frame.match(text).hasMatch(), qPrintable(text.left(1500)));
        // Looked-up frames are not written a second time in raw form.
        QVERIFY2(!kRawTestFrame.match(text).hasMatch(), qPrintable(text.left(1500)));
        // The report starts at the faulting function, not in the handler.
        const QStringList lines = text.split(QLatin1Char('\n'));
        const int callStack = lines.indexOf(QRegularExpression(QStringLiteral(".*CallStack:$")));
        QVERIFY(callStack >= 0 && callStack + 1 < lines.size());
        QVERIFY2(lines.at(callStack + 1).contains(function), qPrintable(lines.at(callStack + 1)));
    }

    // A crash inside malloc, with its lock held: the process still ends, and
    // the log says what happened.
    void heapCorruptionEndsTheProcess()
    {
        QTemporaryDir dir;
        Platform::setProgramArgv0(dir.filePath(QStringLiteral("crashy")));

        const std::optional<int> status =
            waitForEnd(crashInChild(Crash::HeapCorruption, CrashHandler::kDefaultReportTimeLimitSeconds));
        QVERIFY2(status, "the process that crashed inside malloc did not end");
        QVERIFY2(WIFSIGNALED(*status), qPrintable(QString::number(*status, 16)));
        QCOMPARE(WTERMSIG(*status), SIGABRT);

        const QString text = logText(dir);
        QVERIFY2(text.contains(QStringLiteral("ErrorCode: 00000006, Address: ")), qPrintable(text.left(500)));
        const int callStack = text.indexOf(QStringLiteral("CallStack:"));
        QVERIFY(callStack >= 0);
        // Frames follow, resolved or raw; one of them is in this program.
        const QString frames = text.mid(callStack);
        QVERIFY2(frames.contains(QStringLiteral("() : [")), qPrintable(text.left(1500)));
        QVERIFY2(frames.contains(QStringLiteral("tst_crashhandler")), qPrintable(text.left(3000)));
    }

    // When looking up names hangs (the alarm ends it) or faults itself, the
    // process ends with the first signal, and the frames are in the log as
    // addresses with their module and offset.
    void failedSymbolLookupStillEndsTheProcess_data()
    {
        QTest::addColumn<void *>("lookup");
        QTest::addColumn<unsigned>("timeLimit");
        QTest::newRow("lookup hangs") << reinterpret_cast<void *>(&hangForever) << 1u;
        QTest::newRow("lookup faults") << reinterpret_cast<void *>(&writeThroughNull) << 600u;
    }
    void failedSymbolLookupStillEndsTheProcess()
    {
        QFETCH(void *, lookup);
        QFETCH(unsigned, timeLimit);
        QTemporaryDir dir;
        Platform::setProgramArgv0(dir.filePath(QStringLiteral("crashy")));

        const std::optional<int> status =
            waitForEnd(crashInChild(Crash::NullWrite, timeLimit, reinterpret_cast<void (*)()>(lookup)));
        QVERIFY2(status, "the process with a failed symbol lookup did not end");
        QVERIFY2(WIFSIGNALED(*status), qPrintable(QString::number(*status, 16)));
        QCOMPARE(WTERMSIG(*status), SIGSEGV);

        const QString text = logText(dir);
        QVERIFY2(text.contains(QStringLiteral("ErrorCode: 0000000B, Address: 00000000")), qPrintable(text.left(500)));
        QVERIFY(text.contains(QStringLiteral("CallStack:")));
        QVERIFY2(kRawTestFrame.match(text).hasMatch(), qPrintable(text.left(1500)));
        // Exactly one report: the fault inside the handler adds no second one.
        QCOMPARE(text.count(QStringLiteral("ErrorCode: ")), 1);
    }

    // The user can start the program again after it crashed inside malloc:
    // the crashed copy ends and its single-instance key is free.
    void crashInsideMallocFreesTheSingleInstanceKey()
    {
        QTemporaryDir dir;
        Platform::setProgramArgv0(dir.filePath(QStringLiteral("crashy")));
        const QString key = QStringLiteral("qiro-crash-test-%1").arg(getpid());

        const pid_t child = fork();
        if (child == 0) {
            SingleInstanceGuard guard(key, dir.path());
            if (!guard.tryAcquire())
                _exit(3);
            crashHere(Crash::HeapCorruption, CrashHandler::kDefaultReportTimeLimitSeconds);
        }
        const std::optional<int> status = waitForEnd(child);
        QVERIFY2(status, "the process that crashed inside malloc did not end");
        QVERIFY2(WIFSIGNALED(*status), qPrintable(QString::number(*status, 16)));

        SingleInstanceGuard next(key, dir.path());
        QVERIFY(next.tryAcquire());
    }

    void numbersAreFormattedByHand_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<int>("minDigits");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("zero") << quint64(0) << 1 << "0" << "0";
        QTest::newRow("padded") << quint64(11) << 8 << "0000000B" << "00000011";
        QTest::newRow("wider than the padding") << quint64(0x123456789ULL) << 8 << "123456789" << "4886718345";
        QTest::newRow("largest") << ~quint64(0) << 1 << "FFFFFFFFFFFFFFFF" << "18446744073709551615";
    }
    void numbersAreFormattedByHand()
    {
        QFETCH(quint64, value);
        QFETCH(int, minDigits);
        QFETCH(QString, hex);
        QFETCH(QString, decimal);
        SignalSafeText<64> text;
        text.appendHex(value, minDigits);
        QCOMPARE(QString::fromLatin1(text.data(), int(text.size())), hex);
        text.clear();
        text.appendDecimal(value, minDigits);
        QCOMPARE(QString::fromLatin1(text.data(), int(text.size())), decimal);
    }

    void timeStampMatchesTheLog_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("epoch") << qint64(0);
        QTest::newRow("before the epoch") << qint64(-1);
        QTest::newRow("leap day 2000") << qint64(951782400 + 86399);
        QTest::newRow("leap day 2024") << qint64(1709164800);
        QTest::newRow("end of 2099") << qint64(4102444799);
        QTest::newRow("today") << QDateTime::currentSecsSinceEpoch();
    }
    void timeStampMatchesTheLog()
    {
        QFETCH(qint64, seconds);
        SignalSafeText<32> text;
        text.appendDateTime(seconds);
        QCOMPARE(QString::fromLatin1(text.data(), int(text.size())),
                 QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }

    void fullLineIsCutAndStillEnds()
    {
        SignalSafeText<8> text;
        text.append("ErrorCode: 0000000B").appendLineEnd();
        QCOMPARE(QByteArray(text.data(), int(text.size())), QByteArray("ErrorCo\n"));
    }
};

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
