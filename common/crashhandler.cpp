#include "crashhandler.h"

#include "debuglog.h"

#include <QByteArray>

#ifdef QIRO_HAVE_BACKWARD
#include <backward.hpp>
#endif

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kAltStackSize = 256 * 1024;
alignas(16) char g_altStack[kAltStackSize];

QByteArray hex8(quint64 value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(8, '0');
}

void writeLine(const QByteArray &line)
{
    DebugLog::instance()->writeCrashText(line);
}

void writeStack([[maybe_unused]] siginfo_t *info, [[maybe_unused]] void *ucontext)
{
    writeLine("CallStack:");
#ifdef QIRO_HAVE_BACKWARD
    backward::StackTrace trace;
    trace.load_here(64, ucontext, info ? info->si_addr : nullptr);
    backward::TraceResolver resolver;
    resolver.load_stacktrace(trace);
    for (size_t i = 0; i < trace.size(); ++i) {
        const backward::ResolvedTrace frame = resolver.resolve(trace[i]);
        const QByteArray function = frame.source.function.empty()
                                        ? QByteArray(frame.object_function.empty() ? "N/A" : frame.object_function.c_str())
                                        : QByteArray(frame.source.function.c_str());
        const QByteArray module = frame.object_filename.empty() ? QByteArray("N/A") : QByteArray(frame.object_filename.c_str());
        const QByteArray file = frame.source.filename.empty() ? QByteArray("N/A") : QByteArray(frame.source.filename.c_str());
        const QByteArray line = frame.source.line ? QByteArray::number(frame.source.line) : QByteArray("N/A");
        writeLine(function + "() : [" + module + "] (File:" + file + ", Line" + line + ")");
    }
#else
    writeLine("N/A() : [N/A] (File:N/A, LineN/A)");
#endif
}

void onFatalSignal(int signalNumber, siginfo_t *info, void *ucontext)
{
    const QByteArray address = info ? hex8(quint64(reinterpret_cast<quintptr>(info->si_addr))) : QByteArray("N/A");
    const QByteArray flags = info ? hex8(quint64(quint32(info->si_code))) : QByteArray("N/A");
    writeLine("ErrorCode: " + hex8(quint64(signalNumber)) + ", Address: " + address + ", Flags: " + flags);
    writeStack(info, ucontext);

    // Let the default action end the process with the usual status.
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    sigaction(signalNumber, &dflt, nullptr);
    raise(signalNumber);
}

#endif

} // namespace

namespace CrashHandler {

void install()
{
#ifdef Q_OS_UNIX
    stack_t stack {};
    stack.ss_sp = g_altStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kFatalSignals)
        sigaction(signalNumber, &action, nullptr);
#endif
}

} // namespace CrashHandler
