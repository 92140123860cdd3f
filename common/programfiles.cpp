/*
 * Decides where a program reads its installed files and writes its own. current() gathers the
 * program folder, whether files can be created in it, and the per-user folder. The Folders
 * overloads apply the rule to that snapshot, and the one-argument forms build a fresh snapshot on
 * every call. When the program folder is writable, reading and writing both use it; otherwise
 * writes go to the per-user folder, created on demand with owner-only permissions.
 */
#include "programfiles.h"

#include "environment.h"
#include "platform.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QString folderOf(const QString &filePath)
{
    const int slash = filePath.lastIndexOf(QLatin1Char('/'));
    // A path without '/' lies in the current directory.
    return slash < 0 ? QStringLiteral(".") : filePath.left(slash);
}

bool canCreateFilesIn(const QString &folder)
{
#ifdef Q_OS_UNIX
    // access() asks the kernel with the real ids, as the later open() will.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
#else
    return QFileInfo(folder).isWritable();
#endif
}

void makeUserFolder(const QString &folder)
{
    if (QFileInfo::exists(folder))
        return;
    if (!QDir().mkpath(folder)) {
        qWarning().noquote() << "ProgramFiles::makeUserFolder cannot create" << folder;
        return;
    }
    // Owner read, write and search only, that is mode 0700.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

namespace ProgramFiles {

QString writableFile(const Folders &folders, const QString &fileName)
{
    // Unlike installedFile, this never checks whether the file exists.
    const QString &folder = folders.programFolderWritable ? folders.programFolder : folders.userFolder;
    return folder + QLatin1Char('/') + fileName;
}

QString installedFile(const Folders &folders, const QString &fileName)
{
    if (!folders.programFolderWritable) {
        const QString own = folders.userFolder + QLatin1Char('/') + fileName;
        if (QFileInfo::exists(own))
            return own;
    }
    return folders.programFolder + QLatin1Char('/') + fileName;
}

QString userFolder()
{
    // GenericDataLocation is $XDG_DATA_HOME, or ~/.local/share when unset.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QLatin1Char('/') + QLatin1String(kUserFolderName);
}

Folders current()
{
    Folders folders;
    folders.programFolder = folderOf(Platform::programPath());
    folders.programFolderWritable = canCreateFilesIn(folders.programFolder);
    folders.userFolder = userFolder();
    return folders;
}

QString writableFile(const QString &fileName)
{
    const Folders folders = current();
    // The folder is created only when it will be used, so a writable program folder leaves no
    // per-user folder behind.
    if (!folders.programFolderWritable)
        makeUserFolder(folders.userFolder);
    return writableFile(folders, fileName);
}

QString installedFile(const QString &fileName)
{
    return installedFile(current(), fileName);
}

QString environmentFile()
{
    return installedFile(QLatin1String(Environment::kFileName));
}

QString writableCopy(const QString &path)
{
    return writableCopy(current(), path);
}

QString writableCopy(const Folders &folders, const QString &path)
{
    // The folders are compared as text, so a file in a subfolder of the program folder is returned
    // unchanged.
    if (folders.programFolderWritable || folderOf(path) != folders.programFolder)
        return path;
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString own = folders.userFolder + QLatin1Char('/') + fileName;
    // An existing copy is kept as it is, so earlier changes survive and the installed file is
    // copied only once.
    if (!QFileInfo::exists(own)) {
        makeUserFolder(folders.userFolder);
        // When the installed file is missing, nothing is copied, yet the per-user path is still
        // returned.
        if (QFileInfo::exists(path) && !QFile::copy(path, own))
            qWarning().noquote() << "ProgramFiles::writableCopy cannot copy" << path << "to" << own;
        // The copy keeps the installed file's read-only mode; the user owns it now.
        QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner);
    }
    return own;
}

} // namespace ProgramFiles
