#pragma once

#include <QString>

class StudentData;

// Start-up checks of the classroom that need no window.
namespace Startup {

enum class LaunchFileStatus { Ok, NoDirectory, NoFile, CannotOpen, Empty };

struct LaunchFile
{
    LaunchFileStatus status = LaunchFileStatus::NoDirectory;
    QString path;   // the directory or file the status refers to
    QString text;   // the file's text when status is Ok
};

// Reads the launch file (by default "courware.ini") from the directory,
// logging why when it cannot.
LaunchFile readLaunchFile(const QString &directory, const QString &fileName = QStringLiteral("courware.ini"));

// What a live lesson's launch file, once parsed into the launch context,
// lacks for entering the room: an empty text when nothing, otherwise one line
// that says what is missing (the program then stops with that line).
QString liveLaunchProblem(const QString &fileName, const StudentData &data);

// The name the log upload files this run under: "<lesson id>_<user name>",
// falling back to a time stamp when no lesson id is known.
QString logIdentifyingName();

} // namespace Startup
