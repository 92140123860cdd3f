#pragma once

#include <QString>

// Which kind of whiteboard command a command name is. The connection and the
// page model route by these, so both agree on what a command does.
namespace CommandKind {

// "trail", "polygon", "ellipse": stored on the page and drawn incrementally.
bool isStroke(const QString &command);
// Exercise reports that leave the pages as they are.
bool isExerciseOnly(const QString &command);
// Answer pictures belong to the exercise panel, not to the pages.
bool isAnswerPicture(const QString &command);
// Column changes of a lesson plan, reported to the exercise view.
bool isColumnSync(const QString &command);

} // namespace CommandKind
