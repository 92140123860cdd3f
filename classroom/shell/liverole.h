#pragma once

#include <QString>

class StudentData;

// Who the running copy of the classroom program is in the room. One program
// serves three names: "classroom" (the courseware viewer, in the teacher's
// seat), "tutorlive" (the student of a live lesson) and "auditlive" (another
// user of the student's account, a parent, who only watches and listens).
enum class LiveRole { Teacher, Student, Auditor };

namespace LiveRoles {

// The role for the program's file name ("tutorlive", "auditlive.exe", ...);
// any other name is the courseware viewer.
LiveRole fromProgramName(const QString &fileName);

// The launch file the role reads from the temporary directory.
QString launchFileName(LiveRole role);

// The name the single-instance guard and the log use.
QString programName(LiveRole role);

// "teacher", "student" or "auditor": what the window's QML reads.
QString qmlName(LiveRole role);

// The platform letter the enter request names: "T" for the teacher's seat,
// "S" for the student's account (as the lobby writes into the launch file).
QString platformLetter(LiveRole role);

// Whether the role may ever draw, publish camera or microphone.
bool mayDraw(LiveRole role);
bool mayPublishMedia(LiveRole role);

// Whether the role may draw now, given the brush right the room gave the
// own user ("1" allowed). The teacher's seat always may.
bool mayDrawNow(LiveRole role, const QString &ownBrushRight);

// Takes the own seat in the launch context after the launch file is parsed:
// the student is the lesson's first student (own id and type), the auditor
// enters under the launch file's own (suffixed) id with the student's type.
// The own id is also the process-wide user id (the media rooms' uid). The
// teacher's seat is left as parsing made it.
void takeSeat(LiveRole role, StudentData &data);

// The user type the enter request carries for the role.
QString enterUserType(LiveRole role, const StudentData &data);

} // namespace LiveRoles
