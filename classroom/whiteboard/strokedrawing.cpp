#include "strokedrawing.h"

#include <QPainter>
#include <QPen>
#include <QVarLengthArray>

#include <cmath>

namespace StrokeDrawing {

const double kSplineA[kSplineSteps] = {0.5, 0.405, 0.32, 0.245, 0.18, 0.125, 0.08, 0.045, 0.02, 0.005, 0.0};
const double kSplineB[kSplineSteps] = {0.5, 0.59, 0.66, 0.71, 0.74, 0.75, 0.74, 0.71, 0.66, 0.59, 0.5};
const double kSplineC[kSplineSteps] = {0.0, 0.005, 0.02, 0.045, 0.08, 0.125, 0.18, 0.245, 0.32, 0.405, 0.5};

namespace {

QPointF splinePoint(const QPointF &p, const QPointF &q, const QPointF &r, int i)
{
    const double x = kSplineA[i] * p.x() + kSplineB[i] * q.x() + kSplineC[i] * r.x();
    const double y = kSplineA[i] * p.y() + kSplineB[i] * q.y() + kSplineC[i] * r.y();
    // volatile: GCC 12's SLP vectoriser drops a paired double->float->double
    // round trip at -O2, which would skip the single-precision rounding.
    volatile float fx = static_cast<float>(x);
    volatile float fy = static_cast<float>(y);
    return QPointF(fx, fy);
}

} // namespace

void appendSplineSegment(const QPointF &p, const QPointF &q, const QPointF &r, QVector<QPointF> *out)
{
    for (int i = 0; i < kSplineSteps; ++i)
        out->append(splinePoint(p, q, r, i));
}

QVector<QPointF> smoothPolyline(const QVector<QPointF> &raw)
{
    QVector<QPointF> out;
    if (raw.isEmpty())
        return out;
    if (raw.size() < 3) {
        out << raw.first() << raw.first() + QPointF(0.000001, 0.000001);
        return out;
    }
    out.reserve(kSplineSteps * (raw.size() - 2));
    for (int i = 2; i < raw.size(); ++i)
        appendSplineSegment(raw.at(i - 2), raw.at(i - 1), raw.at(i), &out);
    return out;
}

QVector<QPointF> smoothTail(const QVector<QPointF> &raw)
{
    if (raw.size() <= 3)
        return smoothPolyline(raw);
    return smoothPolyline(raw.mid(raw.size() - 3));
}

void setUpPainter(QPainter *painter, const QSizeF &size, const QColor &color, double width, bool erase)
{
    // A received width is any number: QPainter's stroker runs for minutes on
    // a pen of a million board widths or of a negative width, and divides by
    // zero on wider ones. A pen kMaxPenWidth boards wide already covers the
    // whole layer.
    width = std::isfinite(width) ? qMin(std::abs(width), kMaxPenWidth) : 0.0;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->scale(size.width(), size.height());
    // Bevel joins: drawPolyline cuts the line at every turn sharp enough for
    // a bevel to show and gives the pieces round caps, so corners stay round.
    painter->setPen(QPen(erase ? QColor(Qt::transparent) : color, width, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    if (erase)
        painter->setCompositionMode(QPainter::CompositionMode_Clear);
}

namespace {

// Largest distance, in pixels, by which a dropped point may lie off the
// line drawn instead, and by which a bevel may fall short of a round join.
constexpr double kPixelTolerance = 0.03;
// A run of dropped points is never longer than this (bounds the checks per point).
constexpr int kMaxRun = 24;

struct DevicePoint
{
    double x;
    double y;
};

double distanceSquaredToSegment(const DevicePoint &p, const DevicePoint &a, const DevicePoint &b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0.0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double ex = a.x + t * dx - p.x;
    const double ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

} // namespace

QVector<int> keptPoints(const QVector<QPointF> &points, double scaleX, double scaleY)
{
    const int n = points.size();
    QVector<int> kept;
    if (n == 0)
        return kept;
    QVarLengthArray<DevicePoint, 256> device(n);
    for (int i = 0; i < n; ++i)
        device[i] = DevicePoint{points.at(i).x() * scaleX, points.at(i).y() * scaleY};
    const double limit = kPixelTolerance * kPixelTolerance;
    kept.reserve(n);
    kept.append(0);
    int anchor = 0;
    for (int candidate = 2; candidate < n; ++candidate) {
        bool fits = candidate - anchor <= kMaxRun;
        for (int i = anchor + 1; fits && i < candidate; ++i)
            fits = distanceSquaredToSegment(device[i], device[anchor], device[candidate]) <= limit;
        if (!fits) {
            anchor = candidate - 1;
            kept.append(anchor);
        }
    }
    if (n > 1)
        kept.append(n - 1);
    return kept;
}

QVector<QPointF> smoothPolyline(const QVector<QPointF> &raw, double scaleX, double scaleY)
{
    if (raw.size() < 3)
        return smoothPolyline(raw);
    QVector<QPointF> out;
    out.reserve(kSplineSteps * (raw.size() - 2));
    const double limit = 8 * kPixelTolerance;
    for (int i = 2; i < raw.size(); ++i) {
        const QPointF &p = raw.at(i - 2);
        const QPointF &q = raw.at(i - 1);
        const QPointF &r = raw.at(i);
        // The segment is a parabola whose farthest point from the chord lies
        // |P - 2Q + R| / 8 away; m equal steps cut that by m * m.
        const double bendX = (p.x() - 2 * q.x() + r.x()) * scaleX;
        const double bendY = (p.y() - 2 * q.y() + r.y()) * scaleY;
        const double bend = std::sqrt(bendX * bendX + bendY * bendY);
        const int every = bend <= limit ? 10 : bend <= 4 * limit ? 5 : bend <= 25 * limit ? 2 : 1;
        for (int k = out.isEmpty() ? 0 : every; k < kSplineSteps; k += every)
            out.append(splinePoint(p, q, r, k));
    }
    return out;
}

namespace {

// Draws line with the painter's pen, cut at every turn sharp enough for the
// bevel join to fall visibly short of a round one.
void drawJoined(QPainter *painter, const QPointF *line, int k, double scaleX, double scaleY)
{
    // A turn of angle a shows a bevel falling short of the round join by
    // r (1 - cos(a / 2)) for a pen of radius r pixels.
    const double radius = painter->pen().widthF() * qMax(scaleX, scaleY) / 2;
    const double cosHalf = radius > kPixelTolerance ? 1.0 - kPixelTolerance / radius : -1.0;
    const double cosLimit = cosHalf > 0 ? 2 * cosHalf * cosHalf - 1 : -2.0;
    int start = 0;
    for (int i = 1; i + 1 < k; ++i) {
        const double ax = (line[i].x() - line[i - 1].x()) * scaleX;
        const double ay = (line[i].y() - line[i - 1].y()) * scaleY;
        const double bx = (line[i + 1].x() - line[i].x()) * scaleX;
        const double by = (line[i + 1].y() - line[i].y()) * scaleY;
        const double lengths = std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
        if (lengths > 0 && ax * bx + ay * by < cosLimit * lengths) {
            painter->drawPolyline(line + start, i - start + 1);
            start = i;
        }
    }
    painter->drawPolyline(line + start, k - start);
}

// Farthest a point handed to QPainter may lie from the board, in board
// sizes: QPainter's rasteriser works in fixed point and divides by zero
// beyond it. Points farther away (from a received command) are pulled in to
// this distance, which leaves what shows on the layer alike.
constexpr double kFarthestPoint = 64.0;

double nearCoordinate(double v)
{
    return std::isnan(v) ? 0.0 : qBound(-kFarthestPoint, v, kFarthestPoint);
}

// points (view units) with every coordinate within kFarthestPoint.
template <class Points>
void pullIn(Points *points)
{
    for (QPointF &p : *points)
        p = QPointF(nearCoordinate(p.x()), nearCoordinate(p.y()));
}

bool deviceScale(QPainter *painter, double *scaleX, double *scaleY)
{
    const QTransform transform = painter->deviceTransform();
    *scaleX = std::abs(transform.m11());
    *scaleY = std::abs(transform.m22());
    return !transform.isRotating() && *scaleX > 0 && *scaleY > 0;
}

} // namespace

void drawPolyline(QPainter *painter, const QVector<QPointF> &points)
{
    const int n = points.size();
    if (n < 2)
        return;
    double scaleX = 0;
    double scaleY = 0;
    if (n == 2 || !deviceScale(painter, &scaleX, &scaleY)) {
        QVector<QPointF> near = points;
        pullIn(&near);
        painter->drawPolyline(near.constData(), n);
        return;
    }
    const QVector<int> kept = keptPoints(points, scaleX, scaleY);
    QVarLengthArray<QPointF, 256> line;
    line.reserve(kept.size());
    for (int index : kept)
        line.append(points.at(index));
    pullIn(&line);
    drawJoined(painter, line.constData(), line.size(), scaleX, scaleY);
}

void drawStroke(QPainter *painter, const QVector<QPointF> &raw)
{
    double scaleX = 0;
    double scaleY = 0;
    if (raw.size() < 3 || !deviceScale(painter, &scaleX, &scaleY)) {
        QVector<QPointF> points = smoothPolyline(raw);
        pullIn(&points);
        if (points.size() >= 2)
            painter->drawPolyline(points.constData(), points.size());
        return;
    }
    QVector<QPointF> line = smoothPolyline(raw, scaleX, scaleY);
    pullIn(&line);
    drawJoined(painter, line.constData(), line.size(), scaleX, scaleY);
}

void drawRotatedEllipse(QPainter *painter, const QSizeF &size, const QRectF &rect, double angle, const QTransform &base)
{
    painter->save();
    painter->setTransform(base);
    painter->translate(rect.center().x() * size.width(), rect.center().y() * size.height());
    painter->rotate(angle);
    painter->scale(size.width(), size.height());
    painter->drawEllipse(QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()));
    painter->restore();
}

} // namespace StrokeDrawing
