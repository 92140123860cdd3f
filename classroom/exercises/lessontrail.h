#pragma once

#include <QByteArray>
#include <QString>

// The recorded whiteboard history of a lesson as the classroom server would
// synchronise it: every command line of the recorded file becomes one entry
// of a complete "synchronize" message.
namespace LessonTrail {

// What the file's version line says about the board layout.
enum class VersionMark { None, Old, Current };

struct Conversion
{
    QByteArray text;                       // the synchronize message, UTF-8
    VersionMark version = VersionMark::None; // the last version line seen
    int commands = 0;
};

// The synchronize message's head, before the entries.
extern const char kSynchronizeHead[];

// Lines are split at "\n" and counted from 0; a line holding "domain" is
// entry "<line number>#<line>", escaped for a JSON string; any other line may
// carry "version:2.3.2" (old layout) or "version:3.10.19" (current layout).
Conversion convert(const QByteArray &file);

} // namespace LessonTrail
