/*
 * Covers the start-up work that runs before any window exists. readLaunchFile returns a status
 * together with the path and the text, so the caller decides what to show. liveLaunchProblem
 * reports only the first thing a live lesson lacks. logIdentifyingName reads the StudentData and
 * ProcessGlobals singletons, so its result depends on how far they have been filled when it is
 * called.
 */
#include "startup.h"

#include "shell/processglobals.h"
#include "shell/studentdata.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMessageLogger>

namespace Startup {

LaunchFile readLaunchFile(const QString &directory, const QString &fileName)
{
    // Written before the log file is open: these reach only the debug output.
    const QMessageLogger log("..\\classroom\\main", __LINE__, "main");
    LaunchFile result;
    // The directory is checked first, so path holds the directory for NoDirectory and the full
    // file path for every later status.
    if (!QDir(directory).exists()) {
        result.status = LaunchFileStatus::NoDirectory;
        result.path = directory;
        log.debug().noquote() << QStringLiteral("Dir: %1 does not existed").arg(directory);
        return result;
    }
    result.path = QDir(directory).filePath(fileName);
    QFile file(result.path);
    if (!file.exists()) {
        result.status = LaunchFileStatus::NoFile;
        log.debug().noquote() << QStringLiteral("File: %1 does not existed").arg(result.path);
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = LaunchFileStatus::CannotOpen;
        log.debug().noquote() << QStringLiteral("Open file: %1 failed.").arg(result.path);
        return result;
    }
    result.text = QString::fromUtf8(file.readAll());
    // An empty file reads as Empty rather than Ok, so callers can rely on non-empty text whenever
    // the status is Ok.
    if (result.text.length() < 1) {
        result.status = LaunchFileStatus::Empty;
        log.debug().noquote() << "backData.length() < 1";
        return result;
    }
    result.status = LaunchFileStatus::Ok;
    return result;
}

QString liveLaunchProblem(const QString &fileName, const StudentData &data)
{
    // Each message starts with the file name and ends with the same instruction to re-enter from
    // the lobby.
    const auto problem = [&fileName](const QString &what) {
        return QStringLiteral("%1: %2, the lesson cannot be entered. Please enter the classroom again from the lobby.")
            .arg(fileName, what);
    };
    // The checks run in this order and only the first failure is reported; a file lacking both
    // address and port reports only the address.
    if (data.m_launchUserId.isEmpty())
        return problem(QStringLiteral("no user id (the file is not a launch file of the lobby)"));
    if (data.m_address.isEmpty())
        return problem(QStringLiteral("no classroom server address"));
    // Only ports 1 to 65535 are accepted.
    if (data.m_port <= 0 || data.m_port > 65535)
        return problem(QStringLiteral("no valid classroom server port"));
    // A lesson id of "0" counts as no lesson, the same as an empty one.
    if (data.m_lessonId.isEmpty() || data.m_lessonId == QLatin1String("0"))
        return problem(QStringLiteral("no lesson"));
    if (data.m_students.isEmpty() || data.m_students.constFirst().id.isEmpty())
        return problem(QStringLiteral("no student in the lesson"));
    if (data.m_selfUser.id.isEmpty())
        return problem(QStringLiteral("no own seat in the room"));
    return QString();
}

QString logIdentifyingName()
{
    const StudentData *data = StudentData::instance();
    QString id = data->m_lessonId;
    // An id of zero or one character is treated as unknown, so the process-wide lesson id is tried
    // next.
    if (id.length() <= 1)
        id = ProcessGlobals::instance().lessonId;
    // With neither id known, the current time in the form year_month_day_hourminutesecond, joined
    // with the user name, stands in for the id.
    if (id.length() <= 1)
        id = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hhmmss")) + QLatin1Char('_') + data->m_userName;
    return id + QLatin1Char('_') + data->m_userName;
}

} // namespace Startup
