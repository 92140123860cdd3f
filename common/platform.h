#pragma once

#include <QString>

// The small layer between the programs and the operating system: where the
// temporary exchange directory lies, what the program is called, ending the
// program itself or one recorded process, and describing the machine.
namespace Platform {

// Documents location + "/Qiro/temp/"; the home directory stands in when there
// is no Documents location (the programs never write to a drive root).
QString tempDirectory();

// Full path and file name of the running program, taken from argv[0] and made
// absolute. The file name is the text after the last path separator.
void setProgramArgv0(const QString &argv0);
QString programPath();
QString programFileName();
// A file that lies beside the program ("Dazod.dll", the log file).
QString besideProgram(const QString &fileName);

// "classroom" -> "classroom.exe" on Windows, unchanged elsewhere.
QString executableName(const QString &baseName);

// Ends the running program at once, as a forced end would, with exitCode:
// nothing more runs in it (no event loop, no destructors), so whatever it
// holds (links, media, devices) goes with the process. Standard output and
// error are flushed first.
[[noreturn]] void endOwnProcess(int exitCode = 0);

// Ends the process pid when it is still a process of the current user whose
// executable name is exactly executableName(baseName) (a recorded id may have
// been reused by another program since). Never ends the caller. True when it
// was signalled.
bool endProcess(qint64 pid, const QString &baseName);

// Machine description from the firmware tables ("manufacturer", "SKU").
QString machineManufacturer();
QString machineSku();
// Operating system product name with every "#" and line feed removed.
QString operatingSystemName();

} // namespace Platform
