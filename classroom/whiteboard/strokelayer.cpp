#include "strokelayer.h"

#include "strokedrawing.h"
#include "strokeraster.h"

#include "parallelchunks.h"

#include <QMutexLocker>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A fresh layer's pixel: transparent (white, premultiplied).
constexpr QRgb kTransparent = 0;
// Rows of the layer drawn together: a page is replayed in tiles of rows
// small enough to stay in the core's cache while all their strokes are drawn.
constexpr qsizetype kTileBytes = 512 * 1024;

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
    // A pen trail drawn by StrokeRaster: its smoothed line in layer pixels
    // and the pen's radii in pixels (a view-unit pen is wider along the
    // layer's longer side).
    bool raster = false;
    QVector<QPointF> line;
    double radiusX = 0.0;
    double radiusY = 0.0;
};

// The smoothed line of raw view points in pixels of a layer of size (a dot
// for fewer than three points), as StrokeDrawing::drawStroke draws it.
QVector<QPointF> pixelLine(const QVector<QPointF> &raw, const QSize &size)
{
    const double w = size.width();
    const double h = size.height();
    QVector<QPointF> line = raw.size() < 3 ? StrokeDrawing::smoothPolyline(raw) : StrokeDrawing::smoothPolyline(raw, w, h);
    for (QPointF &p : line)
        p = QPointF(p.x() * w, p.y() * h);
    return line;
}

// Fills in the rasteriser's part of p when its pen suits it: a pen (not an
// eraser) of a finite, positive, not absurdly large width.
void prepareRaster(Prepared *p, const QSize &size)
{
    const double radiusX = p->width * size.width() / 2;
    const double radiusY = p->width * size.height() / 2;
    if (p->erase || !StrokeRaster::accepts(radiusX, radiusY))
        return;
    p->raster = true;
    p->line = pixelLine(p->points, size);
    p->radiusX = radiusX;
    p->radiusY = radiusY;
}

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
        prepareRaster(&p, size);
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

// Draws prepared commands into the rows [top, bottom) of a layer's pixels:
// pen trails with StrokeRaster, everything else with a painter on those rows,
// opened at the first need.
class BandDrawer
{
public:
    BandDrawer(uchar *bits, qsizetype bytesPerLine, const QSize &size, int top, int bottom)
        : m_bits(bits)
        , m_bytesPerLine(bytesPerLine)
        , m_size(size)
        , m_top(top)
        , m_bottom(bottom)
        , m_raster(bits, bytesPerLine, size.width(), size.height(), top, bottom)
    {
    }

    void draw(const Prepared &p)
    {
        if (p.kind == TrailCommands::DrawCommand::Invalid || p.kind == TrailCommands::DrawCommand::Other)
            return;
        if (p.raster) {
            m_raster.drawPolyline(p.line.constData(), p.line.size(), p.radiusX, p.radiusY, p.color);
            return;
        }
        QPainter *painter = this->painter();
        const QTransform base = QTransform::fromTranslate(0, -m_top);
        painter->setTransform(base);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        StrokeDrawing::setUpPainter(painter, m_size, p.color, p.width, p.erase);
        if (p.kind == TrailCommands::DrawCommand::Ellipse)
            StrokeDrawing::drawRotatedEllipse(painter, m_size, p.rect, p.angle, base);
        else if (p.kind == TrailCommands::DrawCommand::Trail)
            StrokeDrawing::drawStroke(painter, p.points);
        else
            StrokeDrawing::drawPolyline(painter, p.points);
    }

    // Draws into the rows [top, bottom) from now on.
    void setRows(int top, int bottom)
    {
        m_painter.reset();
        m_top = top;
        m_bottom = bottom;
        m_raster.setRows(top, bottom);
    }

private:
    QPainter *painter()
    {
        if (!m_painter) {
            m_band = QImage(m_bits + m_bytesPerLine * m_top, m_size.width(), m_bottom - m_top, m_bytesPerLine,
                            QImage::Format_ARGB32_Premultiplied);
            m_painter = std::make_unique<QPainter>(&m_band);
        }
        return m_painter.get();
    }

    uchar *m_bits;
    qsizetype m_bytesPerLine;
    QSize m_size;
    int m_top;
    int m_bottom;
    StrokeRaster m_raster;
    QImage m_band;
    std::unique_ptr<QPainter> m_painter;
};

} // namespace

void StrokeLayer::reset(const QSize &size)
{
    QMutexLocker locker(&m_mutex);
    m_image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m_fillPending = !m_image.isNull();
}

void StrokeLayer::settle() const
{
    if (m_fillPending)
        m_image.fill(QColor(255, 255, 255, 0));
    m_fillPending = false;
}

QImage StrokeLayer::image() const
{
    QMutexLocker locker(&m_mutex);
    settle();
    return m_image;
}

void StrokeLayer::restore(const QImage &image)
{
    QMutexLocker locker(&m_mutex);
    m_fillPending = false;
    // Drawing writes premultiplied ARGB32 pixels directly.
    m_image = image.format() == QImage::Format_ARGB32_Premultiplied
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void StrokeLayer::drawStroke(const QVector<QPointF> &raw, const QColor &color, double width, bool erase)
{
    QMutexLocker locker(&m_mutex);
    if (m_image.isNull())
        return;
    settle();
    // The same rasteriser, chosen by the same rule, as a replay, so a page
    // shown again looks alike.
    Prepared pen;
    pen.points = raw;
    pen.width = width;
    pen.erase = erase;
    prepareRaster(&pen, m_image.size());
    if (pen.raster && m_image.format() == QImage::Format_ARGB32_Premultiplied) {
        StrokeRaster(&m_image).drawPolyline(pen.line.constData(), pen.line.size(), pen.radiusX, pen.radiusY, color);
        return;
    }
    QPainter painter(&m_image);
    StrokeDrawing::setUpPainter(&painter, m_image.size(), color, width, erase);
    StrokeDrawing::drawStroke(&painter, raw);
}

void StrokeLayer::drawPolyline(const QVector<QPointF> &points, const QColor &color, double width, bool erase)
{
    QMutexLocker locker(&m_mutex);
    if (m_image.isNull())
        return;
    settle();
    QPainter painter(&m_image);
    StrokeDrawing::setUpPainter(&painter, m_image.size(), color, width, erase);
    StrokeDrawing::drawPolyline(&painter, points);
}

void StrokeLayer::drawEllipse(const QRectF &rect, double angle, const QColor &color, double width)
{
    QMutexLocker locker(&m_mutex);
    if (m_image.isNull())
        return;
    settle();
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
    settle();
    const QSize size = m_image.size();
    BandDrawer(m_image.bits(), m_image.bytesPerLine(), size, 0, size.height())
        .draw(prepare(cmd, board, penScale, size));
    return true;
}

void StrokeLayer::replayAll(const QVector<TrailCommands::DrawCommand> &commands, int from,
                            const TrailCommands::BoardGeometry &board, double penScale, int bands)
{
    QMutexLocker locker(&m_mutex);
    const int count = commands.size() - qMax(0, from);
    if (m_image.isNull())
        return;
    if (count <= 0) {
        settle();
        return;
    }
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
    const int tileRows = int(qBound(qsizetype(8), kTileBytes / stride, qsizetype(size.height())));
    const bool fill = m_fillPending;
    runInParallel([&](int b) {
        const int top = edges[size_t(b)];
        const int bottom = edges[size_t(b) + 1];
        const int tiles = (bottom - top + tileRows - 1) / tileRows;
        // The commands reaching into each tile, in order.
        std::vector<std::vector<int>> tileCommands(static_cast<size_t>(tiles));
        for (int i = 0; i < count; ++i) {
            const Prepared &p = prepared[size_t(i)];
            if (p.kind == TrailCommands::DrawCommand::Invalid || p.kind == TrailCommands::DrawCommand::Other)
                continue;
            const int first = (qMax(p.top, top) - top) / tileRows;
            const int last = (qMin(p.bottom, bottom - 1) - top) / tileRows;
            for (int t = first; t <= last && p.bottom >= top && p.top < bottom; ++t)
                tileCommands[size_t(t)].push_back(i);
        }
        BandDrawer drawer(bits, stride, size, top, bottom);
        for (int t = 0; t < tiles; ++t) {
            const int tileTop = top + t * tileRows;
            const int tileBottom = qMin(bottom, tileTop + tileRows);
            if (fill)
                std::fill_n(reinterpret_cast<QRgb *>(bits + stride * tileTop), stride / 4 * (tileBottom - tileTop), kTransparent);
            drawer.setRows(tileTop, tileBottom);
            for (int i : tileCommands[size_t(t)])
                drawer.draw(prepared[size_t(i)]);
        }
    });
    m_fillPending = false;
}

void StrokeLayer::readAll(const QList<Msg> &commands, QVector<TrailCommands::DrawCommand> *parsed, int threads)
{
    const int from = parsed->size();
    const int count = commands.size() - from;
    if (count <= 0)
        return;
    // Below a few hundred commands the threads cost more than they save.
    constexpr int kCommandsPerThread = 256;
    if (threads <= 0)
        threads = QThread::idealThreadCount();
    threads = qBound(1, qMin(threads, count / kCommandsPerThread), 64);
    parsed->resize(from + count);
    TrailCommands::DrawCommand *out = parsed->data() + from;
    runChunks(count, threads, [&](int begin, int end, int) {
        for (int i = begin; i < end; ++i)
            out[i] = TrailCommands::parseDrawCommand(commands.at(from + i).command);
    });
}

void StrokeLayer::paintOnto(QPainter *painter, const QSizeF &target) const
{
    QMutexLocker locker(&m_mutex);
    if (m_image.isNull())
        return;
    settle();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(QRectF(QPointF(0, 0), target), m_image);
}

void StrokeLayer::renderCached(const LayerCache::Setting &setting, const QList<Msg> &commands, LayerCache *cache)
{
    QImage cached;
    LayerCache::Parsed parsed;
    const int done = cache ? cache->find(setting, commands, &cached, &parsed) : -1;
    // A cached empty layer would only be copied at the first stroke.
    if (done > 0 || (done == 0 && commands.isEmpty()))
        restore(cached);
    else
        reset(setting.size);
    readAll(commands, &parsed);
    replayAll(parsed, qMax(0, done), setting.board, setting.penScale);
    if (cache)
        cache->store(setting, commands, image(), parsed);
}
