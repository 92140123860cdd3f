/*
 * Configures a transparent board panel to take hover, left-click and drop input, and turns pointer
 * movement and wheel turns into cursor shapes and zoom signals; subclasses decide hit areas
 * through hoverTarget.
 */
#include "shapepanel.h"

#include <QCursor>

ShapePanel::ShapePanel(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(ItemAcceptsDrops, true);
}

void ShapePanel::closePanel()
{
    // What hiding means is decided by the window that hosts the panel.
}

void ShapePanel::hoverMoveEvent(QHoverEvent *event)
{
    switch (hoverTarget(event->posF())) {
    case HoverTarget::Handle:
        setCursor(Qt::PointingHandCursor);
        break;
    case HoverTarget::Inside:
        setCursor(Qt::SizeAllCursor);
        break;
    case HoverTarget::Outside:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void ShapePanel::wheelEvent(QWheelEvent *event)
{
    // Positive vertical delta emits 1; negative or zero, e.g. a purely horizontal scroll, emits 2.
    emit sigAmplificationFactor(event->angleDelta().y() > 0 ? 1 : 2);
    event->accept();
}
