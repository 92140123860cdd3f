#pragma once

#include <QSet>
#include <QString>

// Whose pictures the teacher's tile shows. The roster names the teacher, but a
// launch may carry a sample teacher (the lobby's courseware view writes a fixed
// one), so the one who actually publishes in the media room counts as well:
// the roster's teacher whenever that id sends pictures, otherwise the first
// remote sender that is neither a roster student nor the own user.
class TeacherVideo
{
public:
    TeacherVideo(const QString &rosterTeacher, const QSet<QString> &students, const QString &self);

    // A picture came from uid; true when the teacher's id changed with it.
    bool notePicture(const QString &uid);
    // The id the tile shows: a sender seen in the room, else the roster's teacher.
    QString teacherId() const { return m_current.isEmpty() ? m_rosterTeacher : m_current; }

private:
    QString m_rosterTeacher;
    QSet<QString> m_students;
    QString m_self;
    QString m_current;
};
