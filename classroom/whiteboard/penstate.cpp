/*
 * Holds a board's drawing mode, colour, widths and cursor type, and turns that type into a Qt
 * cursor. Colour and width choices return to pen mode with cursor 1. Eraser choices set eraser
 * mode and possibly a size. applyCursorShape reads cursorShapeType afterwards, so a choice appears
 * on the item only once it runs.
 */
#include "penstate.h"

#include <QCursor>
#include <QPixmap>
#include <QQuickItem>

bool PenState::paletteColor(int index, QColor *color)
{
    static const char *const palette[] = {"#000000", "#ff0000", "#ffd800", "#00aeef",
                                          "#aaaaaa", "#363aee", "#84c000", "#ff00ff"};
    // Out-of-range indexes return before *color is touched.
    if (index < 0 || index >= int(sizeof(palette) / sizeof(palette[0])))
        return false;
    *color = QColor(QLatin1String(palette[index]));
    return true;
}

void PenState::choosePenColor(const QColor &color)
{
    penColor = color;
    cursorShapeType = 1;
    operateStatus = Pen;
}

void PenState::chooseBrushSize(double size)
{
    brushSize = size;
    cursorShapeType = 1;
    operateStatus = Pen;
}

void PenState::chooseCursorShape(int types)
{
    operateStatus = Eraser;
    cursorShapeType = types;
    // Type 2 sets size 0.03. Type 1 becomes cursor 3 with size 0.02. Any other type, such as 4,
    // keeps the previous eraser size, and applyCursorShape later switches type 4 to pointer mode.
    if (types == 2) {
        eraserSize = 0.03;
    } else if (types == 1) {
        cursorShapeType = 3;
        eraserSize = 0.02;
    }
}

const CursorShape *cursorShape(int type)
{
    static const CursorShape shapes[] = {
        {":/images/sdthcr_mouse_pen.png", QPoint(2, 26)},
        {":/images/sdthcr_mouse_bigeraser.png", QPoint(2, -20)},
        {":/images/sdthcr_mouse_smalleraser.png", QPoint(2, 20)},
        {":/images/thcr_mouse_hand.png", QPoint(2, 26)},
    };
    if (type < 1 || type > 4)
        return nullptr;
    // Types are 1-based: type 3 returns the third entry, the small-eraser picture.
    return &shapes[type - 1];
}

void applyCursorShape(QQuickItem *item, PenState *state)
{
    const CursorShape *shape = cursorShape(state->cursorShapeType);
    if (!shape)
        return;
    const QPixmap pixmap(QString::fromLatin1(shape->image));
    if (!pixmap.isNull())
        item->setCursor(QCursor(pixmap, shape->hotSpot.x(), shape->hotSpot.y()));
    else
        item->setCursor(QCursor(Qt::PointingHandCursor));
    if (state->cursorShapeType == 4)
        state->operateStatus = PenState::Pointer;
}
