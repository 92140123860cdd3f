#pragma once

#include <QString>

// Where the programs keep the files that lie "beside the program".
//
// A program folder the user can write to (a build, a copied folder) holds
// everything, as before. A program folder the user cannot write to (the
// package installs into /opt/qiro-student/, owned by root) keeps only what the
// installation provides; the files the programs write (the saved sign-in
// "Qutt.dll", the daily logs, the quality-report buffer) go to a per-user
// folder, userFolder(). The installed "Dazod.dll" is the default environment
// there; a "Dazod.dll" in the per-user folder overrides it.
namespace ProgramFiles {

inline constexpr const char *kUserFolderName = "qiro-student";

// The rule itself, free of the running process, for tests.
struct Folders
{
    QString programFolder;          // without a trailing "/"
    bool programFolderWritable = true;
    QString userFolder;             // without a trailing "/"
};
// Where a file the program writes lives.
QString writableFile(const Folders &folders, const QString &fileName);
// Where a file the installation provides is read: the per-user copy when the
// program folder is read-only and the copy exists, else beside the program.
QString installedFile(const Folders &folders, const QString &fileName);
// A file about to be rewritten (see writableCopy below).
QString writableCopy(const Folders &folders, const QString &path);

// The folders of the running program: its own folder (Platform::programPath),
// whether the user can create files in it, and the per-user folder:
// $XDG_DATA_HOME/qiro-student, by default ~/.local/share/qiro-student.
Folders current();
QString userFolder();

// writableFile() and installedFile() for the running program. writableFile()
// creates the per-user folder (mode 0700) when it is used.
QString writableFile(const QString &fileName);
QString installedFile(const QString &fileName);
// "Dazod.dll" for reading.
QString environmentFile();

// A file the program is about to rewrite: when `path` is an installed file in
// a read-only program folder, a per-user copy is made (once) and its path
// returned, so that the change lands where installedFile() reads it next time.
// Any other path is returned unchanged.
QString writableCopy(const QString &path);

} // namespace ProgramFiles
