#pragma once

#include <QQuickPaintedItem>

// Common part of the transparent shape panels laid over the board: input
// flags, hover cursors, the zoom wheel and the close/hide signals.
class ShapePanel : public QQuickPaintedItem
{
    Q_OBJECT
public:
    explicit ShapePanel(QQuickItem *parent = nullptr);

    // Outline colour of the shape being edited.
    static QColor outlineColor() { return QColor(0, 174, 255); }

public slots:
    void closePanel();

signals:
    void sigToolWidgetHide();
    // 1 when the wheel turns away from the user, 2 otherwise.
    void sigAmplificationFactor(int factors);

protected:
    enum class HoverTarget { Outside, Inside, Handle };
    virtual HoverTarget hoverTarget(const QPointF &point) const = 0;

    void hoverMoveEvent(QHoverEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};
