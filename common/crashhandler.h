#pragma once

// Writes "ErrorCode: …" and "CallStack:" with one line per frame (function,
// module, file, line) into the log when the process dies of a fatal signal,
// then lets the process end with that signal. Runs on an alternate stack of
// the crashing thread, so a stack overflow is reported as well, on the main
// thread or any other.
//
// The handler must work when the heap is corrupt or the crash happened inside
// malloc, so up to the point where names are looked up it only formats into
// fixed buffers and calls write(2). Looking up function, file and line may
// allocate or hang; an alarm bounds the whole report, and when the lookup
// hangs or faults, the frames not yet written go out as raw addresses with
// their module and offset before the process ends.
namespace CrashHandler {

constexpr unsigned kDefaultReportTimeLimitSeconds = 5;

// Call early in main, before any other thread starts: on Linux every thread
// started afterwards gets its own alternate stack. The log opened later by
// DebugLog::init is picked up at crash time. After the time limit the report
// is cut short and the process ends.
void install(unsigned reportTimeLimitSeconds = kDefaultReportTimeLimitSeconds);

// For tests: called by the handler right before the names are looked up,
// inside the time limit.
void setBeforeSymbolsHook(void (*hook)());

} // namespace CrashHandler
