#pragma once

#include <QString>
#include <QStringList>

class QProcess;

// Programs the lobby starts from its own directory: `classroom`, and the
// outside programs `tutorlive`, `auditlive`, `player` and `update`, which are
// installed beside it but are not part of this system. A program that is not
// there is named in a message for the user instead of failing silently.
namespace OutsideProgram {

// Directory of the running program + the platform's executable name.
QString path(const QString &baseName);
// "找不到程序 <name>, 请重新安装学生端." for the user.
QString missingMessage(const QString &baseName);

// Starts process on the program with args when it exists. Otherwise nothing
// starts, *message (when given) gets missingMessage() and false is returned.
bool start(QProcess *process, const QString &baseName, const QStringList &args, QString *message = nullptr);
// Started on its own: it outlives the lobby. *pid (when given) gets its process id.
// Every program started here is recorded by name and process id.
bool startDetached(const QString &baseName, const QStringList &args, QString *message = nullptr, qint64 *pid = nullptr);

// Ends the copies of baseName this lobby started (and recorded) that still
// run under that name; programs it did not start are never touched. Returns
// how many were ended.
int endStarted(const QString &baseName);
// Adds a started program to the record (start() and startDetached() do it themselves).
void recordStarted(const QString &baseName, qint64 pid);

} // namespace OutsideProgram
