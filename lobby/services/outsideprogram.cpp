#include "outsideprogram.h"

#include "platform.h"

#include <QDebug>
#include <QFileInfo>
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
    return true;
}

bool startDetached(const QString &baseName, const QStringList &args, QString *message, qint64 *pid)
{
    if (!present(baseName, message))
        return false;
    const bool started = QProcess::startDetached(path(baseName), args, QFileInfo(path(baseName)).absolutePath(), pid);
    if (!started && message)
        *message = missingMessage(baseName);
    return started;
}

} // namespace OutsideProgram
