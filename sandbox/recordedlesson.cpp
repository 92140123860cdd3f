/*
 * Builds the text of a recorded whiteboard lesson from a Shape, the same on every run. The
 * courseware command comes at the start, then each stroke at its own time. Page turns come before
 * a stroke when its share of the lesson reaches a new page, and an undo follows every undoEvery-th
 * stroke. lines produces the list and text joins it. courseware and strokePoints build the pieces,
 * and CommandText builds the simple and trail commands.
 */
#include "recordedlesson.h"

#include "commandtexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtMath>

namespace RecordedLesson {

namespace {

QString courseware(const QString &docId, const QStringList &urls)
{
    // The courseware command as compact JSON, with docId and the page picture URLs under
    // "content".
    const QJsonObject command{{QStringLiteral("domain"), QStringLiteral("draw")},
                              {QStringLiteral("command"), QStringLiteral("courware")},
                              {QStringLiteral("content"),
                               QJsonObject{{QStringLiteral("docId"), docId},
                                           {QStringLiteral("urls"), QJsonArray::fromStringList(urls)}}}};
    return QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
}

// Stroke i: a short wave somewhere on the page, its place and shape taken
// from i so that every run gives the same lesson.
QList<QPointF> strokePoints(int i, int count)
{
    // The fractional part of i times a fixed step scatters strokes over the page. For i=3: x0 =
    // 0.05+0.8·0.411 = 0.3788, y0 = 0.08+0.8·0.873 = 0.7784, span = 0.04+0.08·0.159 ≈ 0.0527.
    const double x0 = 0.05 + 0.8 * std::fmod(i * 0.137, 1.0);
    const double y0 = 0.08 + 0.8 * std::fmod(i * 0.291, 1.0);
    const double span = 0.04 + 0.08 * std::fmod(i * 0.053, 1.0);
    QList<QPointF> points;
    for (int k = 0; k < count; ++k) {
        // qMax keeps a count of 1 from dividing by zero. t runs from 0 to 1, so x goes from x0 to
        // x0+span with a wave of height 0.02, and both coordinates are clamped into the unit
        // square.
        const double t = double(k) / qMax(1, count - 1);
        points << QPointF(qBound(0.0, x0 + span * t, 1.0), qBound(0.0, y0 + 0.02 * qSin(t * 6.283 + i), 1.0));
    }
    return points;
}

} // namespace

QStringList lines(const Shape &shape)
{
    static const char *colors[] = {"ff0000", "0000ff", "00a000", "000000"};
    QStringList out{QStringLiteral("version:3.10.19")};
    const auto add = [&](qint64 at, const QString &command) {
        // The command time is startMs plus the offset, so every line carries an absolute epoch
        // time.
        out << QStringLiteral("{%1:%2}#%3").arg(shape.teacherId).arg(shape.startMs + at).arg(command);
    };
    // The courseware's pages follow the blank page they are added to.
    const int coursewarePages = shape.pageUrls.size() + 1;
    add(0, courseware(shape.docId, shape.pageUrls));
    int page = 0;
    const int strokes = qMax(1, shape.strokes);
    const int pages = qMax(1, shape.pages);
    for (int i = 0; i < strokes; ++i) {
        // Commands fill durationMs minus 2 s, starting 1 s in. With the defaults (600000 ms, 300
        // strokes), step is 1993 ms and stroke i falls at 1000 + 598000·i/300. The floor of 3
        // keeps step/3 at least 1, so a stroke comes after its page turn.
        const qint64 step = qMax<qint64>(3, (shape.durationMs - 2000) / strokes);
        const qint64 at = 1000 + (shape.durationMs - 2000) * i / strokes;
        // The page grows linearly with i: with 5 pages and 300 strokes, strokes 0–59 are on page 0
        // and 60–119 on page 1. When pages exceed strokes, the loop emits several turns at one
        // time.
        const int wanted = int(qint64(i) * pages / strokes);
        while (page < wanted) {
            ++page;
            if (page < coursewarePages)
                add(at, CommandText::simple(QStringLiteral("page"), QStringLiteral("goto"), QStringLiteral("page"),
                                            QString::number(page)));
            else
                add(at, CommandText::simple(QStringLiteral("page"), QStringLiteral("insert"), QStringLiteral("page"),
                                            QString::number(page - 1)));
        }
        add(at + step / 3, CommandText::trail(strokePoints(i, shape.pointsPerStroke), QLatin1String(colors[i % 4])));
        // With undoEvery 25, strokes 24, 49, … are followed by an undo on the current page, two
        // thirds of a step after the stroke began.
        if (shape.undoEvery > 0 && (i + 1) % shape.undoEvery == 0)
            add(at + 2 * step / 3, CommandText::simple(QStringLiteral("draw"), QStringLiteral("undo"),
                                              QStringLiteral("pageIndex"), QString::number(page)));
    }
    return out;
}

QString text(const Shape &shape)
{
    return lines(shape).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace RecordedLesson
