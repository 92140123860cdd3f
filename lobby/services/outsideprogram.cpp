/*
 * Locates helper programs beside the running executable and starts them, attached or detached,
 * once present() has confirmed the file exists and is executable. When the file is missing,
 * present() logs it and fills the caller's message. Each successful start goes into a process-wide
 * record that maps a name to process ids. endStarted() works from that record alone, so it can end
 * only copies this lobby started, and it then empties the name's entries.
 */
#include "outsideprogram.h"

#include "platform.h"

#include <QDebug>
#include <QFileInfo>
#include <QMultiHash>
#include <QProcess>

namespace OutsideProgram {

QString path(const QString &baseName)
{
    return Platform::besideProgram(Platform::executableName(baseName));
}

QString missingMessage(const QString &baseName)
{
    return QStringLiteral("找不到程序 %1, 请重新安装学生端.").arg(Platform::executableName(baseName));
}

namespace {

// A function-local static, built on first use, that lives for the whole process; one name can hold
// several ids, one per started copy.
QMultiHash<QString, qint64> &started()
{
    static QMultiHash<QString, qint64> record;
    return record;
}

bool present(const QString &baseName, QString *message)
{
    const QFileInfo info(path(baseName));
    if (info.isFile() && info.isExecutable())
        return true;
    qDebug().noquote() << "OutsideProgram::start: missing" << info.filePath();
    if (message)
        *message = missingMessage(baseName);
    return false;
}

} // namespace

bool start(QProcess *process, const QString &baseName, const QStringList &args, QString *message)
{
    if (!present(baseName, message))
        return false;
    process->setWorkingDirectory(QFileInfo(path(baseName)).absolutePath());
    process->start(path(baseName), args);
    // recordStarted() drops ids that are not positive, so a process that has no id yet is not
    // recorded.
    recordStarted(baseName, process->processId());
    return true;
}

bool startDetached(const QString &baseName, const QStringList &args, QString *message, qint64 *pid)
{
    if (!present(baseName, message))
        return false;
    qint64 startedPid = 0;
    const bool started = QProcess::startDetached(path(baseName), args, QFileInfo(path(baseName)).absolutePath(), &startedPid);
    if (!started && message)
        *message = missingMessage(baseName);
    if (started)
        recordStarted(baseName, startedPid);
    if (pid)
        *pid = startedPid;
    return started;
}

void recordStarted(const QString &baseName, qint64 pid)
{
    // A duplicate (name, id) pair is skipped, so recording the same start twice keeps a single
    // entry.
    if (pid > 0 && !started().contains(baseName, pid))
        started().insert(baseName, pid);
}

int endStarted(const QString &baseName)
{
    int ended = 0;
    const QList<qint64> pids = started().values(baseName);
    for (qint64 pid : pids) {
        if (Platform::endProcess(pid, baseName)) {
            qDebug().noquote() << "OutsideProgram::endStarted:" << baseName << pid;
            ++ended;
        }
    }
    // Every entry for the name is removed, including ids whose end failed, so a later call does
    // not try them again.
    started().remove(baseName);
    return ended;
}

} // namespace OutsideProgram
