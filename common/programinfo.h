#pragma once

#include <QString>

// The informational options every program answers before it opens a window:
// "--help" (or "-h") prints `help` and "--version" (or "-v") prints
// "<name> <version>" on standard output. Both work without a display.
namespace ProgramInfo {

// The version of this build (the project version, "4.01.13.131").
QString version();

// "<name> <version>".
QString versionLine(const QString &name);

// Returns the exit code (0) when argv asks for help or the version, after
// printing it; -1 when the program should start as usual. Other arguments are
// left to Qt (for example "-platform offscreen").
int answer(int argc, char *argv[], const QString &name, const QString &help);

} // namespace ProgramInfo
