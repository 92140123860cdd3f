#pragma once

// Writes "ErrorCode: …" and "CallStack:" with one line per frame (function,
// module, file, line) into the log when the process dies of a fatal signal,
// then lets the process end. Runs on an alternate stack, so a stack overflow
// is reported as well.
namespace CrashHandler {

void install();

} // namespace CrashHandler
