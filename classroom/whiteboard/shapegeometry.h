#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

// Geometry of the shape panels in panel pixels: the ellipse and the polygon
// (line, triangle, quadrilateral) being edited before they go on the board.

// Zoom of a panel shape driven by the slider value: growing by 1 + diff/100
// while the accumulated zoom stays below 3.1, shrinking back while it is
// above 1.
struct ShapeZoom
{
    double accumulated = 1.0;
    int lastFactor = 1;

    // Returns the factor to multiply sizes by (1.0 when nothing changes) and
    // updates lastFactor. canGrow vetoes growing (e.g. a vertex would leave
    // the panel): then nothing changes but lastFactor.
    double step(int factor, bool canGrow = true);
    // Factor that step() would apply, without changing anything.
    double peek(int factor) const;
};

class EllipseShape
{
public:
    enum Hit { Outside = -1, Inside = 0, TopHandle = 1, BottomHandle = 2, LeftHandle = 3, RightHandle = 4 };

    // A circle of diameter panel width / 10 in the middle of the panel.
    static EllipseShape initial(const QSizeF &panel);

    QRectF rect() const { return m_rect; }
    double angle() const { return m_angle; }
    int handleSize() const { return m_handleSize; }
    double zoom() const { return m_zoom.accumulated; }

    // Handle rectangles in the unrotated frame (edge midpoints).
    QRectF handleRect(Hit handle) const;
    // Hit test of a panel position after turning it back by the rotation.
    Hit hitTest(const QPointF &point) const;

    // Dragging handle from last to current (panel positions).
    void dragHandle(Hit handle, const QPointF &last, const QPointF &current);
    // Shifts by delta unless the new centre would leave the panel.
    bool moveBy(const QPointF &delta, const QSizeF &panel);
    // Rotates by the angle the pointer turned about the centre.
    void rotate(const QPointF &last, const QPointF &current);
    void setAmplificationFactor(int factor);

    // {"x","y","width","height" (relative to the panel), "domain":"draw",
    //  "command":"ellipse","angle"}: numbers with 6 decimals, as strings.
    QString command(const QSizeF &panel) const;

private:
    QPointF unrotated(const QPointF &point) const;

    QRectF m_rect;
    int m_handleSize = 0;
    double m_angle = 0.0;
    ShapeZoom m_zoom;
};

class PolygonShape
{
public:
    // types 2 (line), 3 (triangle), 4 (quadrilateral); below 2 gives 3.
    static PolygonShape initial(int types, const QSizeF &panel);

    const QVector<QPointF> &vertices() const { return m_vertices; }
    int handleSize() const { return m_handleSize; }
    double zoom() const { return m_zoom.accumulated; }

    QRectF handleRect(int index) const;
    // Index of the vertex whose handle holds point, -1 when none.
    int vertexAt(const QPointF &point) const;
    // Inside the polygon, or for a line inside the band of the handle size.
    bool contains(const QPointF &point) const;

    // Puts a vertex at point, clamped into the panel.
    void moveVertex(int index, const QPointF &point, const QSizeF &panel);
    // Shifts all vertices; per axis the movement is dropped when any vertex
    // would leave the panel.
    void moveBy(const QPointF &delta, const QSizeF &panel);
    // Scales about the mean point.
    void setAmplificationFactor(int factor, const QSizeF &panel);

    // {"domain":"draw","command":"polygon","trail":[{"x","y"},...]} relative to
    // the panel, 6 decimals; closed (first point repeated) for > 2 vertices.
    QString command(const QSizeF &panel) const;

private:
    QVector<QPointF> m_vertices;
    int m_handleSize = 0;
    ShapeZoom m_zoom;
};

// Fixed-point text with 6 decimals, as the panels write numbers.
QString shapeNumber(double value);

// A confirmed panel shape as the board reads it back from the panel text.
struct PanelShape
{
    enum Kind { Invalid, Polygon, Ellipse };

    Kind kind = Invalid;
    QVector<QPointF> points;   // polygon, view units of the panel
    QRectF rect;               // ellipse x, y, width, height
    double angle = 0.0;        // ellipse rotation in degrees
};
// Reads a panel text (EllipseShape / PolygonShape::command); Invalid when it
// is not a JSON object of command "polygon" or "ellipse".
PanelShape parsePanelShape(const QString &text);
