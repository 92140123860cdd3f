#include "strokedrawing.h"

#include <QPainter>
#include <QPen>

namespace StrokeDrawing {

const double kSplineA[kSplineSteps] = {0.5, 0.405, 0.32, 0.245, 0.18, 0.125, 0.08, 0.045, 0.02, 0.005, 0.0};
const double kSplineB[kSplineSteps] = {0.5, 0.59, 0.66, 0.71, 0.74, 0.75, 0.74, 0.71, 0.66, 0.59, 0.5};
const double kSplineC[kSplineSteps] = {0.0, 0.005, 0.02, 0.045, 0.08, 0.125, 0.18, 0.245, 0.32, 0.405, 0.5};

void appendSplineSegment(const QPointF &p, const QPointF &q, const QPointF &r, QVector<QPointF> *out)
{
    for (int i = 0; i < kSplineSteps; ++i) {
        const double x = kSplineA[i] * p.x() + kSplineB[i] * q.x() + kSplineC[i] * r.x();
        const double y = kSplineA[i] * p.y() + kSplineB[i] * q.y() + kSplineC[i] * r.y();
        // volatile: GCC 12's SLP vectoriser drops a paired double->float->double
        // round trip at -O2, which would skip the single-precision rounding.
        volatile float fx = static_cast<float>(x);
        volatile float fy = static_cast<float>(y);
        out->append(QPointF(fx, fy));
    }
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
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->scale(size.width(), size.height());
    painter->setPen(QPen(erase ? QColor(Qt::transparent) : color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    if (erase)
        painter->setCompositionMode(QPainter::CompositionMode_Clear);
}

void drawPolyline(QPainter *painter, const QVector<QPointF> &points)
{
    if (points.size() < 2)
        return;
    painter->drawPolyline(points.constData(), points.size());
}

void drawRotatedEllipse(QPainter *painter, const QSizeF &size, const QRectF &rect, double angle)
{
    painter->save();
    painter->resetTransform();
    painter->translate(rect.center().x() * size.width(), rect.center().y() * size.height());
    painter->rotate(angle);
    painter->scale(size.width(), size.height());
    painter->drawEllipse(QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()));
    painter->restore();
}

} // namespace StrokeDrawing
