#pragma once

#include "connection/sockethandler.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/trailboard.h"

#include <QMouseEvent>
#include <QStringList>
#include <QVector>

// A board driven without a window, shared by the board tests: mouse handlers
// exposed, sends recorded (and still applied to the handler's documents).
namespace BoardDriver {

struct Sent
{
    QString text;
    bool queued;
    bool redraw;
};

class Board : public TrailBoard
{
public:
    Board(SocketHandler *handler, GetOffsetImage *images) : TrailBoard(handler, images)
    {
        setSize(QSizeF(800, 600));
        setCommandSink([this, handler](const QString &text, bool queued, bool redraw) {
            sent.append({text, queued, redraw});
            handler->sendCommand(text, queued, redraw);
        });
    }

    void press(QPointF p) { QMouseEvent e(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); mousePressEvent(&e); }
    void move(QPointF p) { QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier); mouseMoveEvent(&e); }
    void release(QPointF p) { QMouseEvent e(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier); mouseReleaseEvent(&e); }

    // A stroke through points given in pixels.
    void drawThrough(const QVector<QPointF> &points)
    {
        press(points.first());
        for (int i = 1; i < points.size(); ++i)
            move(points.at(i));
        release(points.last());
    }

    QStringList texts(const QString &command) const
    {
        QStringList out;
        for (const Sent &s : sent)
            if (s.text.contains(QStringLiteral("\"command\":\"%1\"").arg(command)))
                out << s.text;
        return out;
    }

    QVector<Sent> sent;
};

inline QVector<QPointF> line(QPointF from, QPointF to, int points)
{
    QVector<QPointF> out;
    for (int i = 0; i < points; ++i)
        out << from + (to - from) * (double(i) / (points - 1));
    return out;
}

// The picture loader of an 800 x 600 board in a 1000 x 750 window.
inline GetOffsetImage *newBoardImages(const QString &root, QObject *parent)
{
    auto *images = new GetOffsetImage(root, parent);
    GetOffsetImage::ReferenceSizes sizes;
    sizes.boardWidth = 800;
    sizes.boardHeight = 600;
    sizes.fullWidth = 1000;
    sizes.fullHeight = 750;
    images->setReferenceSizes(sizes);
    return images;
}

} // namespace BoardDriver
