#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVector>

class QPainter;

// Stroke geometry shared by the whiteboard and the homework board: the uniform
// quadratic B-spline used to smooth mouse strokes and the pens that draw them.
// All points are view-normalised (0..1 on both axes).
namespace StrokeDrawing {

constexpr int kSplineSteps = 11;
// Coefficients of P, Q and R at t = 0, 0.1, ..., 1.0, fixed so that smoothing
// never evaluates the polynomials.
extern const double kSplineA[kSplineSteps];
extern const double kSplineB[kSplineSteps];
extern const double kSplineC[kSplineSteps];

// Appends the 11 points of the segment for P, Q, R (from the midpoint of P and
// Q to the midpoint of Q and R), each coordinate rounded to single precision.
void appendSplineSegment(const QPointF &p, const QPointF &q, const QPointF &r, QVector<QPointF> *out);

// The polyline actually drawn for raw points: 11 * (n - 2) spline points for
// n >= 3, otherwise a dot (the first point and that point shifted by 1e-6).
// Empty input gives an empty result.
QVector<QPointF> smoothPolyline(const QVector<QPointF> &raw);

// The same polyline for a layer scaled by scaleX, scaleY, with fewer points:
// per spline segment every 1st, 2nd, 5th or 10th of its points, as few as
// keep the line within a thirtieth of a pixel of the curve. Points shared by
// consecutive segments appear once.
QVector<QPointF> smoothPolyline(const QVector<QPointF> &raw, double scaleX, double scaleY);

// The smoothed tail of a stroke in progress: the last three raw points (all of
// them when fewer), i.e. one spline segment once the stroke has three points.
QVector<QPointF> smoothTail(const QVector<QPointF> &raw);

// Pen width before any choice (deliberately not the thin preset 0.000977, so
// such strokes carry no "widthType") and the two eraser sizes.
constexpr double kInitialBrushSize = 0.000997;
constexpr double kSmallEraserSize = 0.02;
constexpr double kBigEraserSize = 0.03;

// Widest pen handed to QPainter, in view units (wider ones are drawn this
// wide, which covers the same layer).
constexpr double kMaxPenWidth = 4.0;

// Prepares painter (already open on a layer of size pixels) for view units:
// scaled by the size, antialiased, solid round pen (width made positive and
// at most kMaxPenWidth, 0 when not finite). erase switches to the Clear
// composition so the stroke punches transparent holes.
void setUpPainter(QPainter *painter, const QSizeF &size, const QColor &color, double width, bool erase);

// Indices of the points drawn for points (view units) on a layer scaled by
// scaleX, scaleY: the first, the last, and those without which the line would
// move by more than a thirtieth of a pixel. The smoothed polyline has 11 points
// per mouse step, usually far less than a pixel apart.
QVector<int> keptPoints(const QVector<QPointF> &points, double scaleX, double scaleY);

// Draws points as a polyline with the painter's pen (set up by setUpPainter):
// the kept points only, cut at sharp turns into pieces whose round caps make
// the corner round. Fewer than two points draw nothing.
void drawPolyline(QPainter *painter, const QVector<QPointF> &points);
// Draws the smoothed stroke of raw points (see smoothPolyline) the same way.
void drawStroke(QPainter *painter, const QVector<QPointF> &raw);

// Draws an ellipse given in view units: rect (x, y, width, height) rotated by
// angle degrees clockwise about its centre. The pen comes from setUpPainter,
// whose scale is replaced here by base (the painter's transform before it).
void drawRotatedEllipse(QPainter *painter, const QSizeF &size, const QRectF &rect, double angle,
                        const QTransform &base = QTransform());

} // namespace StrokeDrawing
