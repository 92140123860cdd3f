#pragma once

#include <QString>
#include <QStringList>

// A recorded lesson trail as the web service keeps it: a version line, then
// one line "{teacherId:epoch ms}#command" per whiteboard command. Made up of
// the courseware, strokes spread evenly over the lesson, page turns at equal
// steps and, now and then, an undo of the latest stroke.
namespace RecordedLesson {

struct Shape
{
    QString teacherId = QStringLiteral("1001");
    qint64 startMs = 0;          // epoch time of the first command
    qint64 durationMs = 600000;
    int strokes = 300;
    int pages = 5;               // pages shown in turn (blank pages added after the courseware)
    QString docId = QStringLiteral("2001");
    QStringList pageUrls;        // courseware pictures; the blank first page comes before them
    int undoEvery = 25;          // an undo after every n-th stroke, 0 for none
    int pointsPerStroke = 12;
};

QStringList lines(const Shape &shape);
// The lines joined by "\n" with a final line end.
QString text(const Shape &shape);

} // namespace RecordedLesson
