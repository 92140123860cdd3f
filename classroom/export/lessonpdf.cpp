/*
 * Turns whiteboard pages into PDF pages. lessonPages and pageOf copy each page's picture url and
 * command texts out of the document model; writePdf opens a save file and a painter, loads each
 * page's picture once through the given loader and hands each page to paintPage. paintPage fits
 * the drawing into the page with drawingRect, draws the picture, then draws the parsed commands in
 * view units, where x runs 0..1 across the board and y counts board heights. Eraser strokes become
 * clip paths over the strokes before them, or, past kMaxVectorErasers on a page, the page's
 * commands are replayed into a StrokeLayer and drawn as a picture.
 */
#include "lessonpdf.h"

#include "whiteboard/model/documentmap.h"
#include "whiteboard/model/trailcommands.h"
#include "whiteboard/picturecache.h"
#include "whiteboard/strokedrawing.h"
#include "whiteboard/strokelayer.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPdfWriter>
#include <QSaveFile>
#include <QUrl>

namespace LessonPdf {

namespace {

// Each eraser stroke is cut out of the strokes before it by a path
// operation whose cost grows with the erased area already collected; past
// this many erasers a page's ink is drawn as a picture instead.
constexpr int kMaxVectorErasers = 200;

// Picture height in board heights once scaled to the board width.
double pictureExtent(const QSize &picture, const Board &board)
{
    // An empty picture or board gives 0, which callers raise to one board height, so a blank page
    // still gets a board-sized drawing.
    if (picture.isEmpty() || board.size.isEmpty())
        return 0.0;
    const QSize scaled = PictureCache::scaledPictureSize(picture, board.size.width(), board.size.height(),
                                                         board.oldLayout);
    // An invalid scaled size also gives 0. Example: a picture scaled to a height of 1800 on a
    // board 900 high gives 2.0, a drawing two board heights tall.
    return scaled.isValid() ? scaled.height() / board.size.height() : 0.0;
}

QColor commandColor(const QString &text)
{
    // Command colours come without the leading '#', e.g. "ff0000" for red; empty or unparsable
    // text draws in black.
    const QColor color(QLatin1Char('#') + text);
    return color.isValid() ? color : QColor(Qt::black);
}

QPen boardPen(const QColor &color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The area an eraser stroke covers, in view units.
QPainterPath eraserArea(const QVector<QPointF> &viewPoints, double width)
{
    // The eraser line is smoothed as drawn trails are below, so the area it covers follows the
    // same curve.
    const QVector<QPointF> line = StrokeDrawing::smoothPolyline(viewPoints);
    // A single-point eraser covers nothing here.
    if (line.size() < 2)
        return QPainterPath();
    QPainterPath path(line.first());
    for (int i = 1; i < line.size(); ++i)
        path.lineTo(line.at(i));
    // The erased area is the outline of the line at the eraser's width with round ends;
    // simplified() merges its overlapping parts into one path before it is united with others.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

} // namespace

Page pageOf(const QString &docId, int index, const MessageModel &model)
{
    // Only the command texts are kept, in model order; the page holds no reference into the model.
    Page page;
    page.docId = docId;
    page.index = index;
    page.url = model.url;
    page.commands.reserve(model.commands.size());
    for (const Msg &msg : model.commands)
        page.commands.append(msg.command);
    return page;
}

QList<Page> lessonPages(const DocumentMap &documents)
{
    QStringList ids = documents.documentIds();
    // removeAll reports how many copies it removed, so the default document is moved to the front
    // only when it exists, and appears once; the other ids keep the order documentIds gives them.
    if (ids.removeAll(DocumentMap::kDefaultDocId) > 0)
        ids.prepend(DocumentMap::kDefaultDocId);
    QList<Page> pages;
    for (const QString &id : ids) {
        const QList<MessageModel> models = documents.pages(id);
        for (int i = 0; i < models.size(); ++i)
            pages.append(pageOf(id, i, models.at(i)));
    }
    return pages;
}

double pageExtent(const QSize &picture, const Board &board)
{
    // Never below 1: a picture shorter than the board still gets a full board height of drawing.
    return qMax(1.0, pictureExtent(picture, board));
}

QRectF drawingRect(const QRectF &target, double extent, const Board &board)
{
    if (target.isEmpty() || board.size.isEmpty() || extent <= 0)
        return QRectF();
    // Width over height of the whole drawing, the board stacked extent times. Example: a 16x9
    // board with extent 2 gives 16/18 ≈ 0.889.
    const double aspect = board.size.width() / (board.size.height() * extent);
    // Fit to the target's width first, and to its height when that is too tall. Example: a
    // 1000x700 target with aspect 0.889 would need 1125 high, so it becomes about 622x700.
    QSizeF size(target.width(), target.width() / aspect);
    if (size.height() > target.height())
        size = QSizeF(target.height() * aspect, target.height());
    // Centred across but kept at the top; in the example x moves in by (1000 - 622) / 2 ≈ 189.
    return QRectF(target.x() + (target.width() - size.width()) / 2, target.y(), size.width(), size.height());
}

void paintPage(QPainter *painter, const QRectF &target, const Page &page, const QImage &picture,
               const Board &board)
{
    const double picHeight = pictureExtent(picture.size(), board);
    const double extent = qMax(1.0, picHeight);
    const QRectF area = drawingRect(target, extent, board);
    if (area.isEmpty())
        return;
    const double unitHeight = area.height() / extent;   // one board height in device units

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->fillRect(area, Qt::white);
    // The picture is drawn before any eraser clip is set, which is why erasing never hides it.
    if (!picture.isNull())
        painter->drawImage(QRectF(area.x(), area.y(), area.width(), picHeight * unitHeight), picture);

    // View units from here on: x 0..1 across the board, y in board heights
    // from the top of the picture, as the board replays with no scroll.
    const QTransform base = painter->transform();
    // One view unit across is a board width of area and one down is a board height, so x and y
    // scale by different amounts unless the board is square.
    QTransform view = base;
    view.translate(area.x(), area.y());
    view.scale(area.width(), unitHeight);
    painter->setTransform(view);
    const QRectF viewArea(0, 0, 1, extent);
    QPainterPath whole;
    whole.addRect(viewArea);
    // Strokes past the board's edge stay inside area instead of spilling into the page around it.
    painter->setClipRect(viewArea);
    painter->setBrush(Qt::NoBrush);

    // Geometry for viewPoints and viewY: a board one unit tall and a picture picHeight units tall.
    TrailCommands::BoardGeometry geometry;
    geometry.boardHeight = 1.0;
    geometry.imageHeight = picHeight;

    QVector<TrailCommands::DrawCommand> commands;
    commands.reserve(page.commands.size());
    int erasers = 0;
    for (const QString &text : page.commands) {
        commands.append(TrailCommands::parseDrawCommand(text));
        // Erasers are counted while parsing, so the choice between vector and picture drawing is
        // made before anything is drawn.
        erasers += commands.constLast().kind == TrailCommands::DrawCommand::Trail && commands.constLast().eraser ? 1 : 0;
    }
    if (erasers > kMaxVectorErasers) {
        // The board's own layer, at the resolution of the target.
        painter->setTransform(base);
        StrokeLayer layer;
        // The layer is area in whole device pixels, at least 1x1 so reset never gets an empty
        // size.
        const QSize size(qMax(1, qRound(area.width())), qMax(1, qRound(area.height())));
        layer.reset(size);
        // The layer spans the whole picture: command heights map onto it as
        // they are; pens keep their thickness in board heights.
        TrailCommands::BoardGeometry whole;
        whole.boardHeight = size.height();
        for (const TrailCommands::DrawCommand &cmd : commands)
            layer.replay(cmd, whole, 1.0 / extent);
        painter->translate(area.topLeft());
        layer.paintOnto(painter, area.size());
        painter->restore();
        return;
    }

    // What each command leaves visible: everything but the area of the
    // eraser strokes that come after it.
    QVector<QPainterPath> erasedAfter(commands.size() + 1);
    // Walks backwards so erasedAfter[i] holds the union of every eraser at index i or later in one
    // pass. Example: A, E1, B, E2 give erasedAfter[3] = E2 and erasedAfter[1] = E1∪E2; A is
    // clipped by erasedAfter[1], B by erasedAfter[3].
    for (int i = commands.size() - 1; i >= 0; --i) {
        erasedAfter[i] = erasedAfter[i + 1];
        const TrailCommands::DrawCommand &cmd = commands.at(i);
        if (cmd.kind == TrailCommands::DrawCommand::Trail && cmd.eraser) {
            const QPainterPath area = eraserArea(TrailCommands::viewPoints(cmd.points, geometry), cmd.width);
            erasedAfter[i] = erasedAfter[i].isEmpty() ? area : erasedAfter[i].united(area);
        }
    }
    // The clip is rebuilt only when the erased area changes: commands with no eraser between them
    // have equal entries, caught by the == test; the pointer test spares even that comparison.
    const QPainterPath *clipFor = nullptr;
    for (int i = 0; i < commands.size(); ++i) {
        const TrailCommands::DrawCommand &cmd = commands.at(i);
        if (cmd.kind != TrailCommands::DrawCommand::Trail && cmd.kind != TrailCommands::DrawCommand::Polygon
            && cmd.kind != TrailCommands::DrawCommand::Ellipse)
            continue;
        // Erasers are drawn only through the clips of the commands before them.
        if (cmd.kind == TrailCommands::DrawCommand::Trail && cmd.eraser)
            continue;
        const QPainterPath &erased = erasedAfter.at(i + 1);
        if (clipFor != &erased && !(clipFor && *clipFor == erased)) {
            // The clip path is read in the current transform's units, so the view must be in
            // force; whole minus the erased area also keeps the drawing's bounds, since the new
            // clip replaces the old one.
            painter->setTransform(view);
            if (erased.isEmpty())
                painter->setClipRect(viewArea);
            else
                painter->setClipPath(whole.subtracted(erased));
            clipFor = &erased;
        }
        const QColor color = commandColor(cmd.color);
        switch (cmd.kind) {
        case TrailCommands::DrawCommand::Trail: {
            const QVector<QPointF> line = StrokeDrawing::smoothPolyline(TrailCommands::viewPoints(cmd.points, geometry));
            painter->setPen(boardPen(color, cmd.width));
            StrokeDrawing::drawPolyline(painter, line);
            break;
        }
        case TrailCommands::DrawCommand::Polygon:
            painter->setPen(boardPen(color, TrailCommands::kShapeWidth));
            // Polygon points are drawn as given, without smoothing, at the fixed shape width.
            StrokeDrawing::drawPolyline(painter, TrailCommands::viewPoints(cmd.points, geometry));
            break;
        case TrailCommands::DrawCommand::Ellipse: {
            // Rotated in device units about its centre, as the board does.
            const QRectF rect = cmd.rect;
            // The rect's x is already in view units; only y goes through viewY, from the rect's
            // top, then down half its height to the centre.
            const QPointF centre(rect.center().x(), TrailCommands::viewY(rect.y(), geometry) + rect.height() / 2);
            QTransform shape = base;
            shape.translate(area.x() + centre.x() * area.width(), area.y() + centre.y() * unitHeight);
            shape.rotate(cmd.angle);
            // Translate, rotate, then scale: a point is scaled to device units first and rotated
            // after, so the angle holds although x and y scale differently.
            shape.scale(area.width(), unitHeight);
            painter->setTransform(shape);
            painter->setPen(boardPen(color, TrailCommands::kShapeWidth));
            painter->drawEllipse(QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()));
            painter->setTransform(view);
            break;
        }
        default:
            break;
        }
    }
    painter->restore();
}

Result writePdf(const QList<Page> &pages, const QString &path, const Board &board,
                const PictureLoader &loader, const Progress &progress, const std::atomic_bool *cancel)
{
    Result result;
    // Checked before opening anything, so an empty list leaves path as it was.
    if (pages.isEmpty()) {
        result.error = QStringLiteral("课件没有可导出的页面");
        return result;
    }
    // QSaveFile replaces path only on commit; each early return below leaves the partial file
    // uncommitted.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("无法写入文件: %1").arg(file.errorString());
        return result;
    }
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("classroom"));
    writer.setTitle(QStringLiteral("课件"));
    // At 300 dpi, writer.width() and height() below are in these dots, inside 8 mm margins on
    // every side.
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(8, 8, 8, 8), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
        result.error = QStringLiteral("无法创建 PDF 文件");
        return result;
    }
    const QRectF target(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    QHash<QString, QImage> pictures;   // a picture shown on several pages is loaded once
    for (int i = 0; i < pages.size(); ++i) {
        // Cancel is checked only before each page, so a page being drawn is finished first.
        if (cancel && cancel->load()) {
            painter.end();
            file.cancelWriting();
            result.error = QStringLiteral("导出已取消");
            return result;
        }
        const Page &page = pages.at(i);
        QImage picture;
        if (!page.url.isEmpty()) {
            auto it = pictures.constFind(page.url);
            if (it == pictures.constEnd())
                it = pictures.insert(page.url, loader ? loader(page.url) : QImage());
            picture = it.value();
            if (picture.isNull()) {
                ++result.missingPictures;
                qDebug() << "LessonPdf::writePdf no picture for page" << page.docId << page.index << page.url;
            }
        }
        if (i > 0)
            writer.newPage();
        paintPage(&painter, target, page, picture, board);
        ++result.pages;
        if (progress)
            progress(i + 1, pages.size());
    }
    painter.end();
    if (!file.commit()) {
        result.error = QStringLiteral("无法保存文件: %1").arg(file.errorString());
        // Nothing reached path, so no pages count as written.
        result.pages = 0;
        return result;
    }
    result.ok = true;
    return result;
}

PictureLoader cachedPictureLoader(const QString &cacheFolder, int timeoutMs)
{
    return [cacheFolder, timeoutMs](const QString &url) {
        QString address = url;
        if (address.startsWith(QLatin1String("https"), Qt::CaseInsensitive))
            address.replace(0, 5, QStringLiteral("http"));
        if (!cacheFolder.isEmpty()) {
            const QString cached = PictureCache::pathInside(cacheFolder, PictureCache::cacheFileName(url));
            QFile file(cached);
            if (!cached.isEmpty() && file.open(QIODevice::ReadOnly)) {
                // Reads at most one byte past the size limit; a cached file that does not decode
                // falls through to the download.
                const QImage image = PictureCache::decodePicture(file.read(PictureCache::PictureLimits().maxBytes + 1));
                if (!image.isNull())
                    return image;
            }
        }
        // Page pictures are named by the server: only web addresses are
        // fetched (download refuses the rest), never a local file.
        QString why;
        // A failed download or decode gives a null image, logged with the reason and at most 300
        // characters of the url.
        const QImage image = PictureCache::decodePicture(PictureCache::download(QUrl(address), timeoutMs), PictureCache::PictureLimits(), &why);
        if (image.isNull())
            qDebug() << "LessonPdf: no picture from" << url.left(300) << why;
        return image;
    };
}

} // namespace LessonPdf
