#pragma once

#include "shapegeometry.h"
#include "shapepanel.h"

// The panel on which the user places a line, triangle or quadrilateral before
// it is drawn on the board; doneBtnClicked is the resulting command text.
class PolygonPanel : public ShapePanel
{
    Q_OBJECT
    Q_PROPERTY(QString doneBtnClicked READ doneBtnClicked)
public:
    explicit PolygonPanel(QQuickItem *parent = nullptr);

    Q_INVOKABLE void setInitWindowType(int types);
    Q_INVOKABLE void setAmplificationFactor(int factors);
    QString doneBtnClicked() const;

    const PolygonShape &shape() const { return m_shape; }
    void paint(QPainter *painter) override;

signals:
    void drawLocalPolygon(QString command);

protected:
    HoverTarget hoverTarget(const QPointF &point) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintGuideLines(QPainter *painter) const;

    PolygonShape m_shape;
    QPointF m_pressPos;
    QPointF m_lastPos;
    int m_dragVertex = -1;
    bool m_moving = false;
    bool m_vertexDrag = false;
};
