#include "teachervideo.h"

TeacherVideo::TeacherVideo(const QString &rosterTeacher, const QSet<QString> &students, const QString &self)
    : m_rosterTeacher(rosterTeacher)
    , m_students(students)
    , m_self(self)
{
}

bool TeacherVideo::notePicture(const QString &uid)
{
    if (uid.isEmpty() || uid == QLatin1String("0") || uid == m_current)
        return false;
    if (uid == m_rosterTeacher) {
        m_current = uid;
        return true;
    }
    // The roster's teacher, once seen, keeps the tile; students and the own
    // picture never take it.
    if (m_current == m_rosterTeacher && !m_current.isEmpty())
        return false;
    if (!m_current.isEmpty() || m_students.contains(uid) || uid == m_self)
        return false;
    m_current = uid;
    return true;
}
