#pragma once

#include <QColor>
#include <QPoint>

class QQuickItem;

// Pen, eraser and pointer choices of a drawing board, shared by the
// whiteboard and the homework board: palette, widths, mode and cursor shape.
struct PenState
{
    enum OperateStatus { Pointer = 0, Pen = 1, Eraser = 2 };

    QColor penColor = QColor(Qt::black);
    int operateStatus = Pen;
    double brushSize = 0.000997;
    double eraserSize = 0.0;
    int cursorShapeType = 1;

    // Palette index 0..7 -> colour; false (nothing changed) for other values.
    static bool paletteColor(int index, QColor *color);

    // Colour or width choice: back to pen mode with the pen cursor.
    void choosePenColor(const QColor &color);
    void chooseBrushSize(double size);
    // Eraser choice: 2 big (0.03), 1 small (0.02, small-eraser cursor 3),
    // 4 the hand cursor that switches to pointer mode.
    void chooseCursorShape(int types);
};

// One entry of the cursor table.
struct CursorShape
{
    const char *image;
    QPoint hotSpot;
};
// The shape of cursor type 1..4; nullptr for other values.
const CursorShape *cursorShape(int type);

// Applies state->cursorShapeType to item (unknown types leave the cursor as it
// is); type 4 also switches the state to pointer mode.
void applyCursorShape(QQuickItem *item, PenState *state);
