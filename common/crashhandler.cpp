#include "crashhandler.h"

#include "debuglog.h"
#include "signalsafetext.h"

#include <QtGlobal>

#ifdef QIRO_HAVE_BACKWARD
#include <backward.hpp>
#endif

#ifdef Q_OS_UNIX
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>
#endif

namespace {

#ifdef Q_OS_UNIX

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Symbol lookup runs here too; untouched pages cost nothing.
constexpr size_t kAltStackSize = 1024 * 1024;
// Frames kept, counted from the faulting one; the handler's own frames come
// first in an unwind and are dropped, so a few more are collected.
constexpr int kMaxFrames = 64;
constexpr int kMaxUnwound = kMaxFrames + 16;
constexpr size_t kModuleCapacity = 512;

alignas(16) char g_altStack[kAltStackSize];

struct Frame
{
    uintptr_t pc = 0;
    bool exact = false; // the faulting instruction itself, not a return address
    uintptr_t moduleOffset = 0;
    char module[kModuleCapacity] = {};

    // An address inside the instruction that belongs to this frame: a return
    // address points past the call.
    uintptr_t lookupPc() const { return exact || pc == 0 ? pc : pc - 1; }
};

// One log line: the time stamp the log puts before every line, then the
// text. The whole line goes out in a single write, so an interrupted handler
// never leaves half a line.
class LogLine
{
public:
    SignalSafeText<2048> &begin();
    void send();

private:
    SignalSafeText<2048> m_text;
    size_t m_stampLength = 0;
};

// Prepared at install time; read by the handler.
DebugLog *g_log = nullptr;
unsigned g_timeLimit = CrashHandler::kDefaultReportTimeLimitSeconds;
long g_utcOffset = 0;
void (*g_beforeSymbols)() = nullptr;

// Crash state. Only the reporting thread writes the frames; the alarm handler
// and a fault inside the handler read them.
std::atomic<long> g_reportingThread{0};
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_nestedFaults = 0;
Frame g_frames[kMaxUnwound];
std::atomic<int> g_frameCount{0};
std::atomic<int> g_firstFrame{0};
std::atomic<int> g_nextFrame{0}; // first frame whose line is not yet written
LogLine g_line;   // the reporting path
LogLine g_rescue; // the alarm and the fault-inside-the-handler paths
char g_mapsChunk[4096];
char g_mapsLine[kModuleCapacity + 256];

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= size_t(written);
    }
}

SignalSafeText<2048> &LogLine::begin()
{
    m_text.clear();
    m_text.appendDateTime(std::int64_t(::time(nullptr)) + g_utcOffset).append(' ');
    m_stampLength = m_text.size();
    return m_text;
}

void LogLine::send()
{
    m_text.appendLineEnd();
    const int fd = g_log ? g_log->crashFileDescriptor() : -1;
    if (fd >= 0)
        writeAll(fd, m_text.data(), m_text.size());
    writeAll(STDERR_FILENO, m_text.data() + m_stampLength, m_text.size() - m_stampLength);
}

[[noreturn]] void endProcess(int signalNumber)
{
    // The default action ends the process with the usual status.
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    sigaction(signalNumber, &dflt, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

// ---- Frames, without allocating ----

struct UnwindState
{
    int skipHandlerFrames = 1; // captureFrames itself
};

_Unwind_Reason_Code collectFrame(_Unwind_Context *context, void *arg)
{
    auto *state = static_cast<UnwindState *>(arg);
    if (state->skipHandlerFrames > 0) {
        --state->skipHandlerFrames;
        return _URC_NO_REASON;
    }
    const int count = g_frameCount.load();
    if (count >= kMaxUnwound)
        return _URC_END_OF_STACK;
    int beforeInstruction = 0;
    const uintptr_t pc = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (pc == 0)
        return _URC_END_OF_STACK;
    g_frames[count].pc = pc;
    g_frames[count].exact = beforeInstruction != 0;
    g_frameCount.store(count + 1); // counted as soon as stored: a fault further up keeps these
    return _URC_NO_REASON;
}

uintptr_t faultingPc(void *ucontext)
{
#if defined(__linux__) && defined(__x86_64__)
    return ucontext ? uintptr_t(static_cast<ucontext_t *>(ucontext)->uc_mcontext.gregs[REG_RIP]) : 0;
#elif defined(__linux__) && defined(__aarch64__)
    return ucontext ? uintptr_t(static_cast<ucontext_t *>(ucontext)->uc_mcontext.pc) : 0;
#else
    Q_UNUSED(ucontext)
    return 0;
#endif
}

[[gnu::noinline]] void captureFrames(void *ucontext)
{
    g_frameCount.store(0);
    UnwindState state;
    _Unwind_Backtrace(collectFrame, &state);

    // The stack starts with the handler and the signal trampoline; the report
    // starts at the faulting instruction when the unwind found it.
    const uintptr_t pc = faultingPc(ucontext);
    const int count = g_frameCount.load();
    int first = 0;
    for (int i = 0; pc != 0 && i < count; ++i) {
        if (g_frames[i].pc == pc) {
            first = i;
            break;
        }
    }
    if (count - first > kMaxFrames)
        g_frameCount.store(first + kMaxFrames);
    g_firstFrame.store(first);
    g_nextFrame.store(first);
}

bool parseHex(const char *&p, uintptr_t &value)
{
    value = 0;
    const char *start = p;
    for (;; ++p) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + uintptr_t(digit);
    }
    return p != start;
}

void skipField(const char *&p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    while (*p && *p != ' ' && *p != '\t')
        ++p;
}

// One line of /proc/self/maps: "start-end perms offset dev inode path".
void matchMapping(const char *line, int first, int count)
{
    const char *p = line;
    uintptr_t start = 0, end = 0, offset = 0;
    if (!parseHex(p, start) || *p++ != '-' || !parseHex(p, end))
        return;
    skipField(p); // permissions
    while (*p == ' ')
        ++p;
    if (!parseHex(p, offset))
        return;
    skipField(p); // device
    skipField(p); // inode
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '\0')
        return; // anonymous memory names no module
    for (int i = first; i < count; ++i) {
        Frame &frame = g_frames[i];
        const uintptr_t pc = frame.lookupPc();
        if (frame.module[0] != '\0' || pc < start || pc >= end)
            continue;
        size_t length = 0;
        while (p[length] && length + 1 < kModuleCapacity) {
            frame.module[length] = p[length];
            ++length;
        }
        frame.module[length] = '\0';
        frame.moduleOffset = frame.pc - start + offset;
    }
}

// Names the module of every frame from the kernel's list of mappings: plain
// reads, no loader lock, no allocation.
void findModules()
{
    const int first = g_firstFrame.load();
    const int count = g_frameCount.load();
    for (int i = first; i < count; ++i)
        g_frames[i].module[0] = '\0';
#ifdef __linux__
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    size_t lineLength = 0;
    for (;;) {
        const ssize_t got = ::read(fd, g_mapsChunk, sizeof g_mapsChunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = g_mapsChunk[i];
            if (c == '\n') {
                g_mapsLine[lineLength] = '\0';
                matchMapping(g_mapsLine, first, count);
                lineLength = 0;
            } else if (lineLength + 1 < sizeof g_mapsLine) {
                g_mapsLine[lineLength++] = c;
            }
        }
    }
    ::close(fd);
#endif
}

// "0x…() : [module+0x…] (File:N/A, LineN/A)": everything known without
// looking up symbols, enough to resolve the frame offline.
void writeRawFrame(LogLine &line, const Frame &frame)
{
    auto &text = line.begin();
    text.append("0x").appendHex(frame.pc, 8).append("() : [");
    if (frame.module[0] != '\0')
        text.append(frame.module).append("+0x").appendHex(frame.moduleOffset);
    else
        text.append("N/A");
    text.append("] (File:N/A, LineN/A)");
    line.send();
}

void writeRemainingRawFrames(LogLine &line)
{
    const int count = g_frameCount.load();
    for (int i = g_nextFrame.load(); i < count; i = g_nextFrame.load()) {
        writeRawFrame(line, g_frames[i]);
        g_nextFrame.store(i + 1);
    }
}

// ---- Names, which may allocate: only under the alarm ----

void onTimeLimit(int, siginfo_t *, void *)
{
    // Should even these writes hang, the next alarm ends the process.
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    sigaction(SIGALRM, &dflt, nullptr);
    alarm(2);
    writeRemainingRawFrames(g_rescue);
    endProcess(g_signal);
}

void armTimeLimit()
{
    struct sigaction action {};
    action.sa_sigaction = onTimeLimit;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    alarm(g_timeLimit);
}

void writeSymbolisedFrames()
{
#ifdef QIRO_HAVE_BACKWARD
    backward::TraceResolver resolver;
    const int count = g_frameCount.load();
    for (int i = g_nextFrame.load(); i < count; i = g_nextFrame.load()) {
        const Frame &frame = g_frames[i];
        const backward::ResolvedTrace trace =
            resolver.resolve(backward::Trace(reinterpret_cast<void *>(frame.lookupPc()), size_t(i)));
        const std::string &function = trace.source.function.empty() ? trace.object_function : trace.source.function;

        auto &text = g_line.begin();
        if (function.empty())
            text.append("0x").appendHex(frame.pc, 8);
        else
            text.append(function.c_str());
        text.append("() : [");
        if (!trace.object_filename.empty())
            text.append(trace.object_filename.c_str());
        else
            text.append(frame.module[0] != '\0' ? frame.module : "N/A");
        text.append("] (File:").append(trace.source.filename.empty() ? "N/A" : trace.source.filename.c_str());
        text.append(", Line");
        if (trace.source.line != 0)
            text.appendDecimal(trace.source.line);
        else
            text.append("N/A");
        text.append(')');
        g_line.send();
        g_nextFrame.store(i + 1);
    }
#endif
}

void onFatalSignal(int signalNumber, siginfo_t *info, void *ucontext)
{
    const long self = long(syscall(SYS_gettid));
    long reporting = 0;
    if (!g_reportingThread.compare_exchange_strong(reporting, self)) {
        if (reporting == self) {
            // A fault while looking up names (the heap is beyond use):
            // finish with what needs no lookup. A fault in that too ends
            // the process at once.
            if (g_nestedFaults++ == 0)
                writeRemainingRawFrames(g_rescue);
            endProcess(g_signal);
        }
        // Another thread is reporting and ends the process.
        for (;;)
            pause();
    }
    g_signal = signalNumber;
    // The limit covers the whole report; the lookup of names is what may hang.
    armTimeLimit();

    auto &error = g_line.begin();
    error.append("ErrorCode: ").appendHex(quint64(signalNumber), 8);
    error.append(", Address: ");
    if (info)
        error.appendHex(quint64(reinterpret_cast<quintptr>(info->si_addr)), 8);
    else
        error.append("N/A");
    error.append(", Flags: ");
    if (info)
        error.appendHex(quint64(quint32(info->si_code)), 8);
    else
        error.append("N/A");
    g_line.send();
    g_line.begin().append("CallStack:");
    g_line.send();

    captureFrames(ucontext);
    findModules();

    if (g_beforeSymbols)
        g_beforeSymbols();
    writeSymbolisedFrames();
    writeRemainingRawFrames(g_line); // without a symbol library
    alarm(0);
    endProcess(signalNumber);
}

// ---- An alternate stack on every thread ----
//
// A signal is delivered on the stack of the thread that faulted; after a
// stack overflow there is none left, unless the thread has an alternate
// stack. sigaltstack is per thread, so every thread gets its own: the main
// thread the static one, every thread started later one mapped at its start
// and unmapped when it ends.

std::atomic<bool> g_threadStacks{false};
pthread_key_t g_threadStackKey;
// Names are looked up on the crashed thread's alternate stack, too; pages
// never touched cost no memory.
constexpr size_t kThreadAltStackSize = 1024 * 1024;
constexpr size_t kGuardSize = 4096;

void releaseThreadAltStack(void *mapping)
{
    stack_t off {};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(mapping, kThreadAltStackSize + kGuardSize);
}

void giveThreadAltStack()
{
    stack_t current {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    void *mapping = mmap(nullptr, kThreadAltStackSize + kGuardSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    // A guard page below it: a handler that overflows this stack faults
    // instead of writing over other memory.
    mprotect(mapping, kGuardSize, PROT_NONE);
    stack_t stack {};
    stack.ss_sp = static_cast<char *>(mapping) + kGuardSize;
    stack.ss_size = kThreadAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(mapping, kThreadAltStackSize + kGuardSize);
        return;
    }
    pthread_setspecific(g_threadStackKey, mapping);
}

struct ThreadStart
{
    void *(*routine)(void *);
    void *argument;
};

void *startWithAltStack(void *start)
{
    const ThreadStart what = *static_cast<ThreadStart *>(start);
    delete static_cast<ThreadStart *>(start);
    giveThreadAltStack();
    return what.routine(what.argument);
}

void prepare()
{
    // Everything the handler touches exists before a crash: the log object,
    // the time zone offset, and the unwinder (its first use may load code).
    g_log = DebugLog::instance();
    const time_t now = ::time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local))
        g_utcOffset = local.tm_gmtoff;
    UnwindState state;
    _Unwind_Backtrace(collectFrame, &state);
    g_frameCount.store(0);
}

#endif

} // namespace

namespace CrashHandler {

void install(unsigned reportTimeLimitSeconds)
{
#ifdef Q_OS_UNIX
    g_timeLimit = reportTimeLimitSeconds > 0 ? reportTimeLimitSeconds : 1;
    prepare();

    stack_t stack {};
    stack.ss_sp = g_altStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
    if (!g_threadStacks.load()) {
        pthread_key_create(&g_threadStackKey, releaseThreadAltStack);
        g_threadStacks.store(true);
    }

    // No SA_RESETHAND: a fault inside the handler comes back to it and
    // finishes the report with raw frames. SA_NODEFER lets it come back.
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kFatalSignals)
        sigaction(signalNumber, &action, nullptr);
#else
    Q_UNUSED(reportTimeLimitSeconds)
#endif
}

void setBeforeSymbolsHook(void (*hook)())
{
#ifdef Q_OS_UNIX
    g_beforeSymbols = hook;
#else
    Q_UNUSED(hook)
#endif
}

} // namespace CrashHandler

// Sanitizer runtimes start threads through their own pthread_create and give
// each an alternate stack themselves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QIRO_NO_THREAD_START_HOOK
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QIRO_NO_THREAD_START_HOOK
#endif
#endif

#if defined(__linux__) && defined(__GLIBC__) && !defined(QIRO_NO_THREAD_START_HOOK)
// Every thread of the process starts here: Qt's, the standard library's and
// those of the media SDKs alike, so each gets its alternate stack before it
// runs anything. The C library's own pthread_create does the work.
extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*routine)(void *),
                              void *argument)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const Create libcCreate = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!libcCreate)
        return EAGAIN;
    if (!g_threadStacks.load())
        return libcCreate(thread, attributes, routine, argument);
    auto *start = new (std::nothrow) ThreadStart{routine, argument};
    if (!start)
        return libcCreate(thread, attributes, routine, argument);
    const int result = libcCreate(thread, attributes, startWithAltStack, start);
    if (result != 0)
        delete start;
    return result;
}
#endif
