/*
 * An ellipse editor drawn in a QQuickItem. A press uses the shape's hit test to decide what the
 * drag will do. Each move then passes the pointer delta to EllipseShape, which resizes by a
 * handle, moves the shape or rotates it. paint draws the ellipse turned about its centre, with
 * four handle circles. The geometry and the command text live in EllipseShape; the panel keeps
 * only the drag state between press and release.
 */
#include "ellipsepanel.h"

#include <QPainter>

EllipsePanel::EllipsePanel(QQuickItem *parent)
    : ShapePanel(parent)
{
}

void EllipsePanel::setInitWindowType()
{
    // Replaces the shape with the initial one for the item's current size, discarding any earlier
    // edits.
    m_shape = EllipseShape::initial(size());
    update();
}

void EllipsePanel::setAmplificationFactor(int factors)
{
    m_shape.setAmplificationFactor(factors);
    update();
}

QString EllipsePanel::doneBtnClicked() const
{
    return m_shape.command(size());
}

ShapePanel::HoverTarget EllipsePanel::hoverTarget(const QPointF &point) const
{
    const EllipseShape::Hit hit = m_shape.hitTest(point);
    if (hit == EllipseShape::Outside)
        return HoverTarget::Outside;
    return hit == EllipseShape::Inside ? HoverTarget::Inside : HoverTarget::Handle;
}

void EllipsePanel::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->localPos();
    m_lastPos = m_pressPos;
    const EllipseShape::Hit hit = m_shape.hitTest(m_pressPos);
    // Hits ordered after Inside are handles, the same reading hoverTarget uses; a press outside
    // the shape sets neither flag, so the drag rotates the shape.
    m_dragHandle = hit > EllipseShape::Inside ? hit : EllipseShape::Outside;
    m_handleDrag = hit > EllipseShape::Inside;
    m_moving = hit == EllipseShape::Inside;
    event->accept();
}

void EllipsePanel::mouseMoveEvent(QMouseEvent *event)
{
    // Only drags with the left button held change the shape.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF current = event->localPos();
    if (m_handleDrag)
        m_shape.dragHandle(m_dragHandle, m_lastPos, current);
    else if (m_moving)
        m_shape.moveBy(current - m_lastPos, size());
    else
        m_shape.rotate(m_lastPos, current);
    // Each move applies the step since the previous event, not the distance from the press, so
    // steps add up over the drag.
    m_lastPos = current;
    update();
}

void EllipsePanel::mouseReleaseEvent(QMouseEvent *)
{
    m_dragHandle = EllipseShape::Outside;
    m_moving = false;
    m_handleDrag = false;
    update();
}

void EllipsePanel::paint(QPainter *painter)
{
    const QRectF rect = m_shape.rect();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Drawing is done about the origin after translating to the centre and rotating, so the
    // handles at the edge midpoints turn with the ellipse.
    painter->translate(rect.center());
    painter->rotate(m_shape.angle());
    painter->setPen(QPen(outlineColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()));

    painter->setPen(QPen(outlineColor(), 1, Qt::DashLine));
    const double hs = m_shape.handleSize();
    for (const QPointF &mid : {QPointF(0, -rect.height() / 2), QPointF(0, rect.height() / 2),
                               QPointF(-rect.width() / 2, 0), QPointF(rect.width() / 2, 0)}) {
        painter->drawEllipse(mid, hs / 2, hs / 2);
    }
}
