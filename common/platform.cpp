#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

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
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString besideProgram(const QString &fileName)
{
    const QString path = programPath();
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

int killProcessesByName(const QString &baseName)
{
    const QString name = executableName(baseName);
#ifdef Q_OS_WIN
    return QProcess::execute(QStringLiteral("taskkill"), {QStringLiteral("/IM"), name, QStringLiteral("/F")}) == 0 ? 1 : 0;
#else
    const uid_t self = getuid();
    const pid_t ownPid = getpid();
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid || pid == ownPid)
            continue;
        struct stat info {};
        if (stat(QFile::encodeName(QStringLiteral("/proc/") + entry), &info) != 0 || info.st_uid != self)
            continue;
        // The executable's file name, not the 15-character "comm" field.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        QString exeName = exe.mid(exe.lastIndexOf(QLatin1Char('/')) + 1);
        exeName.remove(QLatin1String(" (deleted)"));
        if (exeName == name && ::kill(pid, SIGKILL) == 0)
            ++count;
    }
    return count;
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
