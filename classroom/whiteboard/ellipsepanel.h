#pragma once

#include "shapegeometry.h"
#include "shapepanel.h"

// The panel on which the user places, sizes and turns an ellipse before it is
// drawn on the board; doneBtnClicked is the resulting command text.
class EllipsePanel : public ShapePanel
{
    Q_OBJECT
    Q_PROPERTY(QString doneBtnClicked READ doneBtnClicked)
public:
    explicit EllipsePanel(QQuickItem *parent = nullptr);

    Q_INVOKABLE void setInitWindowType();
    Q_INVOKABLE void setAmplificationFactor(int factors);
    QString doneBtnClicked() const;

    const EllipseShape &shape() const { return m_shape; }
    void paint(QPainter *painter) override;

signals:
    void drawLocalEllipse(QString command);

protected:
    HoverTarget hoverTarget(const QPointF &point) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    EllipseShape m_shape;
    QPointF m_pressPos;
    QPointF m_lastPos;
    EllipseShape::Hit m_dragHandle = EllipseShape::Outside;
    bool m_moving = false;
    bool m_handleDrag = false;
};
