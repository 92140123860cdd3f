#pragma once

// Writes "ErrorCode: …" and "CallStack:" with one line per frame (function,
// module, file, line) into the log when the process dies of a fatal signal,
// then lets the process end with that signal. Runs on an alternate stack, so
// a stack overflow is reported as well.
//
// The handler must work when the heap is corrupt or the crash happened inside
// malloc, so up to the point where names are looked up it only formats into
// fixed buffers and calls write(2). Looking up function, file and line may
// allocate; it runs under an alarm, and when it hangs or faults the frames
// not yet written go out as raw addresses with their module and offset.
namespace CrashHandler {

constexpr unsigned kDefaultSymbolTimeLimitSeconds = 5;

// Call early in main. The log opened later by DebugLog::init is picked up at
// crash time.
void install(unsigned symbolTimeLimitSeconds = kDefaultSymbolTimeLimitSeconds);

// For tests: called by the handler right before the names are looked up,
// inside the time limit.
void setBeforeSymbolsHook(void (*hook)());

} // namespace CrashHandler
