#pragma once

#include "layercache.h"
#include "model/msg.h"
#include "model/trailcommands.h"

#include <QImage>
#include <QMutex>

class QPainter;

// The transparent layer the boards draw strokes into, in view units. Eraser
// strokes clear pixels of the layer only; whatever is painted below the layer
// (the courseware picture) is never touched.
class StrokeLayer
{
public:
    StrokeLayer() = default;

    // Drops everything and starts a transparent layer of this size.
    void reset(const QSize &size);
    QSize size() const { return m_image.size(); }
    QImage image() const;
    // Takes image (shared until the next drawing) as the layer.
    void restore(const QImage &image);

    // Smoothed stroke from raw view points (a dot for fewer than 3 points).
    void drawStroke(const QVector<QPointF> &raw, const QColor &color, double width, bool erase);
    // Already smoothed or plain points, drawn as one polyline.
    void drawPolyline(const QVector<QPointF> &points, const QColor &color, double width, bool erase = false);
    // Ellipse in view units, rotated by angle degrees about its centre.
    void drawEllipse(const QRectF &rect, double angle, const QColor &color, double width);

    // Replays one stored command. penScale turns command widths into layer
    // widths (reference board height / item height). Returns false when the
    // command draws nothing (malformed, not "draw", or not a stroke/shape).
    bool replay(const QString &command, const TrailCommands::BoardGeometry &board, double penScale);
    // The same for a command already read with TrailCommands::parseDrawCommand.
    bool replay(const TrailCommands::DrawCommand &cmd, const TrailCommands::BoardGeometry &board, double penScale);
    // Replays commands [from, end) in order. Many commands are drawn on
    // horizontal bands of the layer at once, one thread per band (bands at
    // most: 0 for one per core); every band replays, in order, the commands
    // that reach into it, so the result is that of one replay after another.
    void replayAll(const QVector<TrailCommands::DrawCommand> &commands, int from,
                   const TrailCommands::BoardGeometry &board, double penScale, int bands = 0);

    // Reads the drawing form of commands[parsed->size() ..] onto the end of
    // parsed; many commands are read on several threads (at most: 0 for one
    // per core).
    static void readAll(const QList<Msg> &commands, QVector<TrailCommands::DrawCommand> *parsed, int threads = 0);
    // Makes this the layer of setting after commands: starts from cache's layer
    // of their longest cached start and replays only the rest, reading each
    // command's text only when no cached entry has read it before, then stores
    // the result in cache. cache may be null (every command is replayed).
    void renderCached(const LayerCache::Setting &setting, const QList<Msg> &commands, LayerCache *cache);

    // Paints the layer stretched over target (smooth, aspect ratio ignored).
    void paintOnto(QPainter *painter, const QSizeF &target) const;

private:
    // Fills a layer reset() left unfilled (the caller holds m_mutex).
    void settle() const;

    mutable QMutex m_mutex;
    // reset() leaves the pixels unfilled until their first use, so that a
    // replay of a whole page fills them band by band as it draws (one pass
    // over the memory instead of two).
    mutable QImage m_image;
    mutable bool m_fillPending = false;
};
