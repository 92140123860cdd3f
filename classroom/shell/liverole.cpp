/*
 * Maps the three seats between the program's file name and the names each seat uses, and answers
 * what a seat may do. One constant table drives both directions: fromProgramName scans it by
 * program name, namesOf by role. takeSeat rewrites the launch context's own user and must run
 * after parsing, since it copies the first roster student.
 */
#include "liverole.h"

#include "processglobals.h"
#include "studentdata.h"

namespace LiveRoles {

namespace {

// The names of each seat: program, launch file, what the QML reads.
struct SeatNames
{
    LiveRole role;
    const char *program;
    const char *launchFile;
    const char *qml;
};

const SeatNames kSeats[] = {
    {LiveRole::Teacher, "classroom", "courware.ini", "teacher"},
    {LiveRole::Student, "tutorlive", "stutemp.ini", "student"},
    {LiveRole::Auditor, "auditlive", "stutempattend.ini", "auditor"},
};

const SeatNames &namesOf(LiveRole role)
{
    for (const SeatNames &seat : kSeats) {
        if (seat.role == role)
            return seat;
    }
    // Reached only for a role missing from the table; the teacher's entry is then used.
    return kSeats[0];
}

} // namespace

LiveRole fromProgramName(const QString &fileName)
{
    // Matching ignores case and one trailing ".exe": "TutorLive.EXE" becomes "tutorlive" and gives
    // the student seat.
    QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    for (const SeatNames &seat : kSeats) {
        if (name == QLatin1String(seat.program))
            return seat.role;
    }
    return LiveRole::Teacher;
}

QString launchFileName(LiveRole role)
{
    return QLatin1String(namesOf(role).launchFile);
}

QString programName(LiveRole role)
{
    return QLatin1String(namesOf(role).program);
}

QString qmlName(LiveRole role)
{
    return QLatin1String(namesOf(role).qml);
}

QString platformLetter(LiveRole role)
{
    return role == LiveRole::Teacher ? QStringLiteral("T") : QStringLiteral("S");
}

bool mayDraw(LiveRole role)
{
    return role != LiveRole::Auditor;
}

bool mayPublishMedia(LiveRole role)
{
    return role != LiveRole::Auditor;
}

bool mayDrawNow(LiveRole role, const QString &ownBrushRight)
{
    switch (role) {
    case LiveRole::Teacher:
        return true;
    case LiveRole::Student:
        return ownBrushRight == QLatin1String("1");
    case LiveRole::Auditor:
        // The auditor falls through to the false below, whatever the brush right.
        break;
    }
    return false;
}

void takeSeat(LiveRole role, StudentData &data)
{
    if (role == LiveRole::Teacher)
        return;
    // With an empty roster the seat starts from a default Student, whose id is empty and whose
    // camera and microphone are "1".
    const Student first = data.m_students.isEmpty() ? Student() : data.m_students.constFirst();
    // The student seat keeps the first student's id, type and device states unchanged.
    Student self = first;
    if (role == LiveRole::Auditor) {
        self.id = data.m_launchUserId;
        // Watches and listens: nothing of the auditor's is ever published.
        self.camera = QStringLiteral("0");
        self.microphone = QStringLiteral("0");
    }
    data.m_selfUser = self;
    // The process-wide user id names this client in the media rooms: the
    // auditor must not take the student's place there.
    ProcessGlobals::instance().userId = self.id;
}

QString enterUserType(LiveRole role, const StudentData &data)
{
    if (role == LiveRole::Teacher)
        return QStringLiteral("teacher");
    return data.m_selfUser.type;
}

} // namespace LiveRoles
