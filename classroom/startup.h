#pragma once

#include <QString>

// Start-up checks of the classroom that need no window.
namespace Startup {

enum class LaunchFileStatus { Ok, NoDirectory, NoFile, CannotOpen, Empty };

struct LaunchFile
{
    LaunchFileStatus status = LaunchFileStatus::NoDirectory;
    QString path;   // the directory or file the status refers to
    QString text;   // the file's text when status is Ok
};

// Reads "courware.ini" from the directory, logging why when it cannot.
LaunchFile readLaunchFile(const QString &directory);

// The name the log upload files this run under: "<lesson id>_<user name>",
// falling back to a time stamp when no lesson id is known.
QString logIdentifyingName();

} // namespace Startup
