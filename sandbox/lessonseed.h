#pragma once

#include <QList>
#include <QPointF>
#include <QStringList>

// A lesson in progress for a late comer to join: after the start, `strokes`
// short strokes spread evenly over `pages` blank pages, a page insert between
// the groups. Each stroke lies alone in its own cell of a grid on its page,
// so one picture of a page shows whether every stroke of it is there.
namespace LessonSeed {

struct Stroke
{
    int page = 0;    // 0-based
    QPointF centre;  // in board units (0..1 across and down)
};

// Where the strokes land, in the order they are drawn.
QList<Stroke> layout(int strokes, int pages);
// The commands that draw them ("draw"/"trail" and "page"/"insert"), in order.
QStringList commands(int strokes, int pages, const QString &color);

} // namespace LessonSeed
