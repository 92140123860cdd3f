/*
 * Lets the user edit a PolygonShape with the mouse and paints it. A press picks a vertex handle to
 * drag or the shape body to move, moves apply the change to m_shape within the panel size, and a
 * release ends the drag. Painting shows the outline, one handle per vertex and, during a corner
 * drag, alignment guides; doneBtnClicked turns the current shape into command text.
 */
#include "polygonpanel.h"

#include <QPainter>

PolygonPanel::PolygonPanel(QQuickItem *parent)
    : ShapePanel(parent)
{
}

void PolygonPanel::setInitWindowType(int types)
{
    // Replaces the whole shape, so the zoom state starts over along with the vertices.
    m_shape = PolygonShape::initial(types, size());
    update();
}

void PolygonPanel::setAmplificationFactor(int factors)
{
    m_shape.setAmplificationFactor(factors, size());
    update();
}

QString PolygonPanel::doneBtnClicked() const
{
    return m_shape.command(size());
}

ShapePanel::HoverTarget PolygonPanel::hoverTarget(const QPointF &point) const
{
    // Handles are tested first, so a handle lying over the shape body reports Handle.
    if (m_shape.vertexAt(point) >= 0)
        return HoverTarget::Handle;
    return m_shape.contains(point) ? HoverTarget::Inside : HoverTarget::Outside;
}

void PolygonPanel::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->localPos();
    m_lastPos = m_pressPos;
    // A handle hit wins over the body; a press outside both sets neither flag, so the following
    // moves change nothing.
    m_dragVertex = m_shape.vertexAt(m_pressPos);
    m_vertexDrag = m_dragVertex >= 0;
    m_moving = !m_vertexDrag && m_shape.contains(m_pressPos);
    event->accept();
}

void PolygonPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF current = event->localPos();
    if (m_vertexDrag)
        m_shape.moveVertex(m_dragVertex, current, size());
    else if (m_moving)
        m_shape.moveBy(current - m_lastPos, size());
    // Updated on every move, so the next moveBy gets only the step since this event, not the
    // distance from the press.
    m_lastPos = current;
    update();
}

void PolygonPanel::mouseReleaseEvent(QMouseEvent *)
{
    m_moving = false;
    m_vertexDrag = false;
    m_dragVertex = -1;
    update();
}

void PolygonPanel::paint(QPainter *painter)
{
    const QVector<QPointF> &v = m_shape.vertices();
    if (v.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(outlineColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    // Two vertices (a line) are drawn open; three or more are drawn closed.
    if (v.size() >= 3)
        painter->drawPolygon(v.constData(), v.size());
    else
        painter->drawPolyline(v.constData(), v.size());

    painter->setPen(QPen(outlineColor(), 1));
    for (int i = 0; i < v.size(); ++i)
        painter->drawRect(m_shape.handleRect(i));
    paintGuideLines(painter);
}

// While a corner of a triangle or quadrilateral is dragged, dashed guides show
// when it lines up (within one handle width) with a neighbour horizontally or
// vertically, which helps drawing right angles.
void PolygonPanel::paintGuideLines(QPainter *painter) const
{
    const QVector<QPointF> &v = m_shape.vertices();
    if (!m_vertexDrag || v.size() < 3 || m_dragVertex < 0)
        return;
    const QPointF dragged = v.at(m_dragVertex);
    const int hs = qMax(1, m_shape.handleSize());
    painter->setPen(QPen(outlineColor(), 1, Qt::DashLine));
    for (int offset : {-1, 1}) {
        // Adding v.size() before the modulo keeps the previous neighbour of vertex 0 positive:
        // with 4 vertices, (0 - 1 + 4) % 4 = 3.
        const QPointF n = v.at((m_dragVertex + offset + v.size()) % v.size());
        if (qAbs(dragged.x() - n.x()) <= hs)
            painter->drawLine(QPointF(n.x(), 0), QPointF(n.x(), height()));
        if (qAbs(dragged.y() - n.y()) <= hs)
            painter->drawLine(QPointF(0, n.y()), QPointF(width(), n.y()));
    }
}
