/*
 * Places a number of short strokes over a number of pages and turns them into whiteboard commands.
 * layout fills the pages in order, with the same count of grid cells on each page and each stroke
 * centred in its own cell. commands works out the column count with the same formula to size each
 * stroke, and inserts a page each time the next stroke lands on a later page.
 */
#include "lessonseed.h"

#include "commandtexts.h"

#include <QtMath>

namespace LessonSeed {

namespace {

constexpr double kMargin = 0.08;
constexpr double kLength = 0.6; // of a cell's width
constexpr int kPoints = 6;       // segments of a stroke: a smooth line, not a dot

int perPage(int strokes, int pages)
{
    // Ceiling division: 7 strokes over 3 pages gives 3 per page.
    return (strokes + pages - 1) / pages;
}

} // namespace

QList<Stroke> layout(int strokes, int pages)
{
    QList<Stroke> list;
    if (strokes <= 0 || pages <= 0)
        return list;
    const int cells = perPage(strokes, pages);
    // Columns are about 1.5 times the rows, so the grid is wider than it is tall; 3 cells give
    // ceil(sqrt(4.5)) = 3 columns and 1 row.
    const int columns = qCeil(qSqrt(cells * 1.5));
    const int rows = (cells + columns - 1) / columns;
    const double width = (1.0 - 2 * kMargin) / columns;
    const double height = (1.0 - 2 * kMargin) / rows;
    for (int i = 0; i < strokes; ++i) {
        // Strokes fill a page before moving on: with 7 strokes over 3 pages, the pages are
        // 0,0,0,1,1,1,2, so the last page can be partly empty.
        const int cell = i % cells;
        list << Stroke{i / cells, QPointF(kMargin + (cell % columns + 0.5) * width, kMargin + (cell / columns + 0.5) * height)};
    }
    return list;
}

QStringList commands(int strokes, int pages, const QString &color)
{
    QStringList list;
    const QList<Stroke> strokesLaidOut = layout(strokes, pages);
    if (strokesLaidOut.isEmpty())
        return list;
    const int columns = qCeil(qSqrt(perPage(strokes, pages) * 1.5));
    // Half a stroke's length: 60% of a cell's width, halved, the same on every page.
    const double half = (1.0 - 2 * kMargin) / columns * kLength / 2;
    int page = 0;
    for (const Stroke &s : strokesLaidOut) {
        // Moving from page p to p + 1 emits an insert carrying p before that page's first stroke;
        // page 0 needs none.
        for (; page < s.page; ++page)
            list << CommandText::simple(QStringLiteral("page"), QStringLiteral("insert"), QStringLiteral("page"),
                                        QString::number(page));
        QList<QPointF> points;
        // kPoints + 1 = 7 points, evenly spaced along a level line from centre minus half to
        // centre plus half.
        for (int i = 0; i <= kPoints; ++i)
            points << s.centre + QPointF(half * (2.0 * i / kPoints - 1), 0);
        list << CommandText::trail(points, color);
    }
    return list;
}

} // namespace LessonSeed
