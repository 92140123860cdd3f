/*
 * Wraps the operating-system calls the programs need: the temporary directory, the running
 * program's path, ending processes, and describing the machine. setProgramArgv0 fills a stored
 * program path that programPath, programFileName and besideProgram read. programPath fills it from
 * QCoreApplication when nothing was stored. Paths are kept with '/' separators so the
 * lastIndexOf('/') splits work on every platform.
 */
#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// Function-local static, created on first use and shared by setProgramArgv0 and programPath.
QString &storedProgramPath()
{
    static QString path;
    return path;
}

QString readFirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Empty when the file cannot be opened; only the first line is read, with surrounding
    // whitespace trimmed.
    return QString::fromUtf8(file.readLine()).trimmed();
}

} // namespace

namespace Platform {

QString tempDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/Qiro/temp/");
}

void setProgramArgv0(const QString &argv0)
{
    // A bare name (started through PATH) says nothing about the directory.
    const bool hasDirectory = argv0.contains(QLatin1Char('/')) || argv0.contains(QLatin1Char('\\'));
    // A relative argv0 such as "./bin/app" is resolved against the current directory.
    QString path = hasDirectory ? QFileInfo(argv0).absoluteFilePath() : QString();
    if (path.isEmpty() && QCoreApplication::instance())
        path = QCoreApplication::applicationFilePath();
    if (path.isEmpty())
        path = argv0;
    storedProgramPath() = QDir::fromNativeSeparators(path);
}

QString programPath()
{
    if (storedProgramPath().isEmpty() && QCoreApplication::instance())
        storedProgramPath() = QCoreApplication::applicationFilePath();
    return storedProgramPath();
}

QString programFileName()
{
    const QString path = programPath();
    // With no '/', lastIndexOf gives -1, so the whole path is the file name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString besideProgram(const QString &fileName)
{
    const QString path = programPath();
    // With no '/', the prefix is empty and the bare file name is returned.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + fileName;
}

QString executableName(const QString &baseName)
{
#ifdef Q_OS_WIN
    return baseName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? baseName : baseName + QLatin1String(".exe");
#else
    return baseName;
#endif
}

void endOwnProcess(int exitCode)
{
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef Q_OS_WIN
    ::TerminateProcess(::GetCurrentProcess(), UINT(exitCode));
#endif
    // _Exit skips atexit handlers and static destructors, which is why the stdio buffers are
    // flushed first.
    std::_Exit(exitCode);
}

bool endProcess(qint64 pid, const QString &baseName)
{
    if (pid <= 0)
        return false;
    const QString name = executableName(baseName);
#ifdef Q_OS_WIN
    return QProcess::execute(QStringLiteral("taskkill"),
                             {QStringLiteral("/PID"), QString::number(pid), QStringLiteral("/FI"),
                              QStringLiteral("IMAGENAME eq ") + name, QStringLiteral("/F")}) == 0;
#else
    if (pid == getpid())
        return false;
    const QString entry = QStringLiteral("/proc/%1").arg(pid);
    struct stat info {};
    // Only a process whose /proc entry belongs to the caller's real user is considered.
    if (stat(QFile::encodeName(entry), &info) != 0 || info.st_uid != getuid())
        return false;
    // The executable's file name, not the 15-character "comm" field.
    const QString exe = QFileInfo(entry + QStringLiteral("/exe")).symLinkTarget();
    QString exeName = exe.mid(exe.lastIndexOf(QLatin1Char('/')) + 1);
    // Linux appends " (deleted)" to the link target once the running executable's file has been
    // removed or replaced.
    exeName.remove(QLatin1String(" (deleted)"));
    return exeName == name && ::kill(pid_t(pid), SIGKILL) == 0;
#endif
}

QString machineManufacturer()
{
    return readFirstLine(QStringLiteral("/sys/class/dmi/id/sys_vendor"));
}

QString machineSku()
{
    return readFirstLine(QStringLiteral("/sys/class/dmi/id/product_sku"));
}

QString operatingSystemName()
{
    QString name = QSysInfo::prettyProductName();
    name.remove(QLatin1Char('#'));
    name.remove(QLatin1Char('\n'));
    return name;
}

} // namespace Platform
