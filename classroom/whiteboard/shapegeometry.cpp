/*
 * Implements the editing geometry of the ellipse and polygon panels and their JSON command text.
 * Both shapes keep their state in panel pixels and use a ShapeZoom, which turns successive slider
 * values into incremental scale factors. The ellipse keeps an unrotated rect plus an angle, and
 * maps pointer positions back through the rotation before hit tests and handle drags. command
 * divides positions by the panel size so the text is relative, and parsePanelShape reads either
 * kind back.
 */
#include "shapegeometry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QPolygonF>
#include <QTransform>
#include <QtMath>

namespace {

constexpr double kMaxZoom = 3.1;

bool insidePanel(const QPointF &p, const QSizeF &panel)
{
    // Edges count as inside, so a point exactly on the panel border is accepted.
    return p.x() >= 0 && p.y() >= 0 && p.x() <= panel.width() && p.y() <= panel.height();
}

QRectF squareAround(const QPointF &centre, int size)
{
    // The square is centred on the point: size 10 at (100, 50) gives (95, 45, 10, 10).
    return QRectF(centre.x() - size / 2.0, centre.y() - size / 2.0, size, size);
}

} // namespace

QString shapeNumber(double value)
{
    return QString::number(value, 'f', 6);
}

double ShapeZoom::peek(int factor) const
{
    // Growth is offered only while the total is below kMaxZoom, so one last step can carry it past
    // 3.1.
    if (factor > lastFactor && accumulated < kMaxZoom)
        return 1.0 + (factor - lastFactor) / 100.0;
    if (factor < lastFactor && accumulated > 1.0)
        return 1.0 / (1.0 + (lastFactor - factor) / 100.0);
    return 1.0;
}

double ShapeZoom::step(int factor, bool canGrow)
{
    double result = 1.0;
    // Example: lastFactor 1 and factor 11 give h = 1.1 and accumulated 1.1; going back to 1 gives
    // l = 1.1, accumulated 1.0 and result 1/1.1, which undoes the growth. canGrow gates only
    // growing.
    if (factor > lastFactor && accumulated < kMaxZoom && canGrow) {
        const double h = 1.0 + (factor - lastFactor) / 100.0;
        accumulated += h - 1.0;
        result = h;
    } else if (factor < lastFactor && accumulated > 1.0) {
        const double l = 1.0 + (lastFactor - factor) / 100.0;
        accumulated -= l - 1.0;
        result = 1.0 / l;
    }
    // lastFactor follows the slider even when growth is refused, so a vetoed step is not replayed
    // later.
    lastFactor = factor;
    return result;
}

// ---- ellipse ----

EllipseShape EllipseShape::initial(const QSizeF &panel)
{
    EllipseShape shape;
    const double w = panel.width();
    // With an 800 x 600 panel, handles are 10 pixels and the circle is (360, 260, 80, 80), centred
    // on (400, 300).
    shape.m_handleSize = int(w / 80);
    shape.m_rect = QRectF(int(w / 2) - w / 20, int(panel.height() / 2) - w / 20, w / 10, w / 10);
    return shape;
}

QRectF EllipseShape::handleRect(Hit handle) const
{
    const QPointF c = m_rect.center();
    switch (handle) {
    case TopHandle:
        return squareAround(QPointF(c.x(), m_rect.top()), m_handleSize);
    case BottomHandle:
        return squareAround(QPointF(c.x(), m_rect.bottom()), m_handleSize);
    case LeftHandle:
        return squareAround(QPointF(m_rect.left(), c.y()), m_handleSize);
    case RightHandle:
        return squareAround(QPointF(m_rect.right(), c.y()), m_handleSize);
    case Outside:
    case Inside:
        break;
    }
    return QRectF();
}

QPointF EllipseShape::unrotated(const QPointF &point) const
{
    const QPointF c = m_rect.center();
    QTransform back;
    back.translate(c.x(), c.y());
    // Rotating by -m_angle about the centre undoes the drawn rotation, so handles and the ellipse
    // equation can be tested on the axis-aligned m_rect.
    back.rotate(-m_angle);
    back.translate(-c.x(), -c.y());
    return back.map(point);
}

EllipseShape::Hit EllipseShape::hitTest(const QPointF &point) const
{
    const QPointF p = unrotated(point);
    // Handles are checked before the body, so a handle on the outline wins.
    for (Hit h : {TopHandle, BottomHandle, LeftHandle, RightHandle}) {
        if (handleRect(h).contains(p))
            return h;
    }
    const QPointF c = m_rect.center();
    const double rx = m_rect.width() / 2;
    const double ry = m_rect.height() / 2;
    if (rx <= 0 || ry <= 0)
        return Outside;
    const double dx = (p.x() - c.x()) / rx;
    const double dy = (p.y() - c.y()) / ry;
    // Normalised distance: with rx = 40, a point 20 right of the centre gives dx = 0.5, which is
    // inside.
    return dx * dx + dy * dy <= 1.0 ? Inside : Outside;
}

void EllipseShape::dragHandle(Hit handle, const QPointF &last, const QPointF &current)
{
    // Both positions are mapped into the unrotated frame, so the pointer's movement is measured
    // along the ellipse's own axes.
    const QPointF delta = unrotated(current) - unrotated(last);
    const double dx = delta.x();
    const double dy = delta.y();
    // Each handle moves its edge and the opposite edge evenly about the centre.
    const double x = m_rect.x();
    const double y = m_rect.y();
    const double w = m_rect.width();
    const double h = m_rect.height();
    switch (handle) {
    case TopHandle:
        m_rect = QRectF(x, y + dy, w, h - 2 * dy);
        break;
    case BottomHandle:
        m_rect = QRectF(x, y - dy, w, h + 2 * dy);
        break;
    case LeftHandle:
        m_rect = QRectF(x + dx, y, w - 2 * dx, h);
        break;
    case RightHandle:
        m_rect = QRectF(x - dx, y, w + 2 * dx, h);
        break;
    case Outside:
    case Inside:
        return;
    }
    // A handle drag also turns the shape by the angle the pointer swung around the centre, so one
    // gesture can resize and rotate.
    rotate(last, current);
}

bool EllipseShape::moveBy(const QPointF &delta, const QSizeF &panel)
{
    // Only the centre is checked, so part of the ellipse may still extend past the panel edge.
    if (!insidePanel(m_rect.center() + delta, panel))
        return false;
    m_rect.translate(delta);
    return true;
}

void EllipseShape::rotate(const QPointF &last, const QPointF &current)
{
    const QPointF c = m_rect.center();
    // QLineF::angle is counter-clockwise in degrees, so last minus current is positive for a
    // clockwise pointer turn; crossing the 0-degree direction adds or subtracts 360, a full turn.
    m_angle += QLineF(c, last).angle() - QLineF(c, current).angle();
}

void EllipseShape::setAmplificationFactor(int factor)
{
    const double f = m_zoom.step(factor);
    if (f == 1.0)
        return;
    // The centre is kept, so scaling grows or shrinks the ellipse evenly on all sides.
    const QPointF c = m_rect.center();
    m_rect.setSize(m_rect.size() * f);
    m_rect.moveCenter(c);
}

QString EllipseShape::command(const QSizeF &panel) const
{
    QJsonObject obj;
    obj.insert(QStringLiteral("x"), shapeNumber(m_rect.x() / panel.width()));
    obj.insert(QStringLiteral("y"), shapeNumber(m_rect.y() / panel.height()));
    obj.insert(QStringLiteral("width"), shapeNumber(m_rect.width() / panel.width()));
    obj.insert(QStringLiteral("height"), shapeNumber(m_rect.height() / panel.height()));
    obj.insert(QStringLiteral("domain"), QStringLiteral("draw"));
    obj.insert(QStringLiteral("command"), QStringLiteral("ellipse"));
    // The angle stays in degrees and is not divided by the panel size.
    obj.insert(QStringLiteral("angle"), shapeNumber(m_angle));
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

// ---- polygon ----

PolygonShape PolygonShape::initial(int types, const QSizeF &panel)
{
    PolygonShape shape;
    // Any value below 2 gives a triangle; values above 4 are not capped here.
    const int n = types < 2 ? 3 : types;
    const double w = panel.width();
    shape.m_handleSize = int(w / 80);
    const double cx = int(w / 2);
    const double cy = int(panel.height() / 2);
    const double r = w / 20;
    const int s = 360 / n;
    for (int i = 0; i < n; ++i) {
        // Odd counts start at 270 degrees, straight up on a y-down screen (triangle: 270, 150,
        // 30). Even counts start half a step below 360 (square: 315, 225, 135, 45; line: 270, 90),
        // so squares and lines are axis-aligned.
        const int degrees = (n % 2 == 1) ? 270 - i * s : 360 - s / 2 - i * s;
        const double rad = qDegreesToRadians(double(degrees));
        shape.m_vertices.append(QPointF(cx + r * std::cos(rad), cy + r * std::sin(rad)));
    }
    return shape;
}

QRectF PolygonShape::handleRect(int index) const
{
    // An out-of-range index gives an empty rect, which contains no point.
    if (index < 0 || index >= m_vertices.size())
        return QRectF();
    return squareAround(m_vertices.at(index), m_handleSize);
}

int PolygonShape::vertexAt(const QPointF &point) const
{
    for (int i = 0; i < m_vertices.size(); ++i) {
        // Where handles overlap, the lowest index wins.
        if (handleRect(i).contains(point))
            return i;
    }
    return -1;
}

bool PolygonShape::contains(const QPointF &point) const
{
    if (m_vertices.size() >= 3)
        return QPolygonF(m_vertices).containsPoint(point, Qt::OddEvenFill);
    if (m_vertices.size() != 2)
        return false;
    const QLineF line(m_vertices.at(0), m_vertices.at(1));
    // A zero-length line has no normal and contains nothing, as does a shape with fewer than two
    // vertices.
    if (line.length() <= 0)
        return false;
    const QLineF unitNormal = line.normalVector().unitVector();
    // Half a handle along the unit normal on each side makes the band handleSize wide around the
    // line.
    const QPointF offset = (unitNormal.p2() - unitNormal.p1()) * (m_handleSize / 2.0);
    const QPolygonF band({line.p1() + offset, line.p2() + offset, line.p2() - offset, line.p1() - offset});
    return band.containsPoint(point, Qt::OddEvenFill);
}

void PolygonShape::moveVertex(int index, const QPointF &point, const QSizeF &panel)
{
    if (index < 0 || index >= m_vertices.size())
        return;
    // Clamping instead of refusing keeps the dragged vertex on the border when the pointer leaves
    // the panel.
    m_vertices[index] = QPointF(qBound(0.0, point.x(), panel.width()), qBound(0.0, point.y(), panel.height()));
}

void PolygonShape::moveBy(const QPointF &delta, const QSizeF &panel)
{
    bool xOk = true;
    bool yOk = true;
    for (const QPointF &v : qAsConst(m_vertices)) {
        const double x = v.x() + delta.x();
        const double y = v.y() + delta.y();
        if (x < 0 || x > panel.width())
            xOk = false;
        if (y < 0 || y > panel.height())
            yOk = false;
    }
    // Each axis is judged on its own: a vertex at x = 2 with delta (-5, 3) drops the x step but
    // still moves 3 in y.
    const QPointF applied(xOk ? delta.x() : 0.0, yOk ? delta.y() : 0.0);
    for (QPointF &v : m_vertices)
        v += applied;
}

void PolygonShape::setAmplificationFactor(int factor, const QSizeF &panel)
{
    if (m_vertices.isEmpty())
        return;
    QPointF mean;
    for (const QPointF &v : qAsConst(m_vertices))
        mean += v;
    mean /= m_vertices.size();

    // The growth is first tried on all vertices; if any would leave the panel, step gets fits =
    // false and refuses to grow, while shrinking still goes through.
    const double wanted = m_zoom.peek(factor);
    bool fits = true;
    for (const QPointF &v : qAsConst(m_vertices))
        fits = fits && insidePanel(mean + (v - mean) * wanted, panel);
    const double f = m_zoom.step(factor, fits);
    if (f == 1.0)
        return;
    for (QPointF &v : m_vertices)
        v = mean + (v - mean) * f;
}

QString PolygonShape::command(const QSizeF &panel) const
{
    QJsonArray trail;
    QVector<QPointF> points = m_vertices;
    // Repeating the first point closes a triangle or quadrilateral; a two-point line stays open.
    if (points.size() > 2)
        points.append(points.first());
    for (const QPointF &p : qAsConst(points)) {
        QJsonObject point;
        point.insert(QStringLiteral("x"), shapeNumber(p.x() / panel.width()));
        point.insert(QStringLiteral("y"), shapeNumber(p.y() / panel.height()));
        trail.append(point);
    }
    QJsonObject obj;
    obj.insert(QStringLiteral("domain"), QStringLiteral("draw"));
    obj.insert(QStringLiteral("command"), QStringLiteral("polygon"));
    obj.insert(QStringLiteral("trail"), trail);
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

PanelShape parsePanelShape(const QString &text)
{
    PanelShape shape;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return shape;
    const QJsonObject obj = doc.object();
    const auto number = [](const QJsonObject &o, const char *key) {
        const QJsonValue v = o.value(QLatin1String(key));
        // Numbers may be strings, as command writes them, or JSON numbers; missing or unreadable
        // values become 0.
        return v.isString() ? v.toString().toDouble() : v.toDouble();
    };
    const QString command = obj.value(QStringLiteral("command")).toString();
    if (command == QLatin1String("polygon")) {
        const QJsonArray trail = obj.value(QStringLiteral("trail")).toArray();
        for (const QJsonValue &v : trail) {
            const QJsonObject p = v.toObject();
            // A trail entry that is not an object reads as (0, 0).
            shape.points.append(QPointF(number(p, "x"), number(p, "y")));
        }
        // The kind is set to Polygon even when the trail is empty.
        shape.kind = PanelShape::Polygon;
    } else if (command == QLatin1String("ellipse")) {
        shape.rect = QRectF(number(obj, "x"), number(obj, "y"), number(obj, "width"), number(obj, "height"));
        shape.angle = number(obj, "angle");
        shape.kind = PanelShape::Ellipse;
    }
    return shape;
}
