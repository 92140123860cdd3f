#include "strokelayer.h"

#include "strokedrawing.h"

#include <QMutexLocker>
#include <QPainter>

void StrokeLayer::reset(const QSize &size)
{
    QMutexLocker locker(&m_mutex);
    m_image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(QColor(255, 255, 255, 0));
}

QImage StrokeLayer::image() const
{
    QMutexLocker locker(&m_mutex);
    return m_image;
}

void StrokeLayer::restore(const QImage &image)
{
    QMutexLocker locker(&m_mutex);
    m_image = image;
}

void StrokeLayer::drawStroke(const QVector<QPointF> &raw, const QColor &color, double width, bool erase)
{
    drawPolyline(StrokeDrawing::smoothPolyline(raw), color, width, erase);
}

void StrokeLayer::drawPolyline(const QVector<QPointF> &points, const QColor &color, double width, bool erase)
{
    QMutexLocker locker(&m_mutex);
    if (m_image.isNull())
        return;
    QPainter painter(&m_image);
    StrokeDrawing::setUpPainter(&painter, m_image.size(), color, width, erase);
    StrokeDrawing::drawPolyline(&painter, points);
}

void StrokeLayer::drawEllipse(const QRectF &rect, double angle, const QColor &color, double width)
{
    QMutexLocker locker(&m_mutex);
    if (m_image.isNull())
        return;
    QPainter painter(&m_image);
    StrokeDrawing::setUpPainter(&painter, m_image.size(), color, width, false);
    StrokeDrawing::drawRotatedEllipse(&painter, m_image.size(), rect, angle);
}

bool StrokeLayer::replay(const QString &command, const TrailCommands::BoardGeometry &board, double penScale)
{
    return replay(TrailCommands::parseDrawCommand(command), board, penScale);
}

bool StrokeLayer::replay(const TrailCommands::DrawCommand &cmd, const TrailCommands::BoardGeometry &board, double penScale)
{
    const QColor color(QLatin1Char('#') + cmd.color);
    switch (cmd.kind) {
    case TrailCommands::DrawCommand::Trail:
        drawStroke(TrailCommands::viewPoints(cmd.points, board), color, cmd.width * penScale, cmd.eraser);
        return true;
    case TrailCommands::DrawCommand::Polygon:
        drawPolyline(TrailCommands::viewPoints(cmd.points, board), color, TrailCommands::kShapeWidth);
        return true;
    case TrailCommands::DrawCommand::Ellipse: {
        QRectF rect = cmd.rect;
        rect.moveTop(TrailCommands::viewY(cmd.rect.y(), board));
        drawEllipse(rect, cmd.angle, color, TrailCommands::kShapeWidth);
        return true;
    }
    case TrailCommands::DrawCommand::Invalid:
    case TrailCommands::DrawCommand::Other:
        break;
    }
    return false;
}

void StrokeLayer::paintOnto(QPainter *painter, const QSizeF &target) const
{
    QMutexLocker locker(&m_mutex);
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(QRectF(QPointF(0, 0), target), m_image);
}
