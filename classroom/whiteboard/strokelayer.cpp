#include "strokelayer.h"

#include "strokedrawing.h"

#include <QMutexLocker>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// One command ready to draw: view points already smoothed, colour read,
// pixels it may touch.
struct Prepared
{
    TrailCommands::DrawCommand::Kind kind = TrailCommands::DrawCommand::Invalid;
    QVector<QPointF> points;   // view units, as drawn
    QColor color;
    double width = 0.0;
    bool erase = false;
    QRectF rect;               // ellipse, view units
    double angle = 0.0;
    int top = 0;               // rows touched, layer pixels
    int bottom = -1;
};

Prepared prepare(const TrailCommands::DrawCommand &cmd, const TrailCommands::BoardGeometry &board, double penScale,
                 const QSize &size)
{
    Prepared p;
    p.kind = cmd.kind;
    p.color = QColor(QLatin1Char('#') + cmd.color);
    QRectF bounds;
    switch (cmd.kind) {
    case TrailCommands::DrawCommand::Trail:
        // Raw points: the smoothed curve stays within their hull.
        p.points = TrailCommands::viewPoints(cmd.points, board);
        p.width = cmd.width * penScale;
        p.erase = cmd.eraser;
        bounds = QPolygonF(p.points).boundingRect();
        break;
    case TrailCommands::DrawCommand::Polygon:
        p.points = TrailCommands::viewPoints(cmd.points, board);
        p.width = TrailCommands::kShapeWidth;
        bounds = QPolygonF(p.points).boundingRect();
        break;
    case TrailCommands::DrawCommand::Ellipse: {
        p.rect = cmd.rect;
        p.rect.moveTop(TrailCommands::viewY(cmd.rect.y(), board));
        p.angle = cmd.angle;
        p.width = TrailCommands::kShapeWidth;
        // Any rotation stays within the circle through the corners.
        const double rx = p.rect.width() * size.width() / 2;
        const double ry = p.rect.height() * size.height() / 2;
        const double reach = std::sqrt(rx * rx + ry * ry) / size.height();
        bounds = QRectF(p.rect.center().x(), p.rect.center().y() - reach, 0, 2 * reach);
        break;
    }
    case TrailCommands::DrawCommand::Invalid:
    case TrailCommands::DrawCommand::Other:
        return p;
    }
    // Half the pen (scaled like the layer's longer side), the caps, the
    // antialiasing, and a margin.
    const double margin = std::abs(p.width) * qMax(size.width(), size.height()) / 2 + 3;
    const double top = std::floor(bounds.top() * size.height() - margin);
    const double bottom = std::ceil(bounds.bottom() * size.height() + margin);
    if (std::isfinite(top) && std::isfinite(bottom)) {
        p.top = int(qBound(-1.0, top, double(size.height())));
        p.bottom = int(qBound(-1.0, bottom, double(size.height())));
    } else {
        p.top = 0;
        p.bottom = size.height();
    }
    return p;
}

// Draws p with painter, whose device shows the layer through base.
void draw(QPainter *painter, const QTransform &base, const QSize &size, const Prepared &p)
{
    painter->setTransform(base);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    StrokeDrawing::setUpPainter(painter, size, p.color, p.width, p.erase);
    if (p.kind == TrailCommands::DrawCommand::Ellipse)
        StrokeDrawing::drawRotatedEllipse(painter, size, p.rect, p.angle, base);
    else if (p.kind == TrailCommands::DrawCommand::Trail)
        StrokeDrawing::drawStroke(painter, p.points);
    else
        StrokeDrawing::drawPolyline(painter, p.points);
}

} // namespace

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
    QMutexLocker locker(&m_mutex);
    if (m_image.isNull())
        return;
    QPainter painter(&m_image);
    StrokeDrawing::setUpPainter(&painter, m_image.size(), color, width, erase);
    StrokeDrawing::drawStroke(&painter, raw);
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
    if (cmd.kind == TrailCommands::DrawCommand::Invalid || cmd.kind == TrailCommands::DrawCommand::Other)
        return false;
    QMutexLocker locker(&m_mutex);
    if (m_image.isNull())
        return true;
    QPainter painter(&m_image);
    draw(&painter, QTransform(), m_image.size(), prepare(cmd, board, penScale, m_image.size()));
    return true;
}

void StrokeLayer::replayAll(const QVector<TrailCommands::DrawCommand> &commands, int from,
                            const TrailCommands::BoardGeometry &board, double penScale, int bands)
{
    QMutexLocker locker(&m_mutex);
    const int count = commands.size() - qMax(0, from);
    if (m_image.isNull() || count <= 0)
        return;
    const QSize size = m_image.size();
    // Below a few dozen commands the threads cost more than they save.
    constexpr int kCommandsPerBand = 32;
    if (bands <= 0)
        bands = QThread::idealThreadCount();
    bands = qBound(1, qMin(bands, count / kCommandsPerBand), qMax(1, size.height() / 16));

    std::vector<Prepared> prepared(static_cast<size_t>(count));
    const auto prepareRange = [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
            prepared[size_t(i)] = prepare(commands.at(from + i), board, penScale, size);
    };
    std::vector<std::thread> threads;
    const auto runInParallel = [&](const auto &job) {
        threads.clear();
        for (int b = 1; b < bands; ++b)
            threads.emplace_back(job, b);
        job(0);
        for (std::thread &t : threads)
            t.join();
    };
    runInParallel([&](int b) { prepareRange(count * b / bands, count * (b + 1) / bands); });

    // Band edges at quantiles of the commands' middle rows, so that each
    // band gets about as many strokes.
    std::vector<int> edges{0};
    if (bands > 1) {
        std::vector<int> middles;
        middles.reserve(prepared.size());
        for (const Prepared &p : prepared) {
            if (p.bottom >= p.top)
                middles.push_back((p.top + p.bottom) / 2);
        }
        std::sort(middles.begin(), middles.end());
        for (int b = 1; b < bands && !middles.empty(); ++b) {
            const int edge = qBound(edges.back(), middles[middles.size() * size_t(b) / size_t(bands)], size.height());
            if (edge > edges.back() && edge < size.height())
                edges.push_back(edge);
        }
    }
    edges.push_back(size.height());
    bands = int(edges.size()) - 1;

    uchar *bits = m_image.bits();   // detaches once, before any thread
    const qsizetype stride = m_image.bytesPerLine();
    const QImage::Format format = m_image.format();
    runInParallel([&](int b) {
        const int top = edges[size_t(b)];
        const int bottom = edges[size_t(b) + 1];
        QImage band(bits + stride * top, size.width(), bottom - top, stride, format);
        QPainter painter(&band);
        const QTransform base = QTransform::fromTranslate(0, -top);
        for (const Prepared &p : prepared) {
            if (p.kind == TrailCommands::DrawCommand::Invalid || p.kind == TrailCommands::DrawCommand::Other)
                continue;
            if (p.bottom < top || p.top >= bottom)
                continue;
            draw(&painter, base, size, p);
        }
    });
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
