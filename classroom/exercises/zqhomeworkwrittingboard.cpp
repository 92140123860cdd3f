/*
 * A painted Qt Quick item where an answer is handwritten. A press starts a stroke, and each move
 * adds a normalised point, smooths the stroke's tail into a segment, stores it as a numbered piece
 * and draws it on the layer. A release files that stroke's piece ids as history step m_step. undo
 * and fallback move m_step, and redrawHistory replays steps 0 to m_step-1 onto a fresh layer,
 * which is also what a resize does. Saving grabs another item to an image, lays it on white and
 * writes a JPEG into the answer folder, then reports the path and size by signal.
 */
#include "zqhomeworkwrittingboard.h"

#include "whiteboard/picturecache.h"
#include "whiteboard/screenshotsaveimage.h"
#include "whiteboard/shapegeometry.h"
#include "whiteboard/strokedrawing.h"
#include "whiteboard/model/trailcommands.h"

#include <QDateTime>
#include <QDebug>
#include <QPainter>
#include <QQuickItemGrabResult>

namespace {
// The answer board always writes with this width, whatever width is chosen.
constexpr double kAnswerPenWidth = 0.000997;
} // namespace

// An empty folder makes the main constructor choose its default folder.
ZQHomeworkWrittingBoard::ZQHomeworkWrittingBoard(QQuickItem *parent)
    : ZQHomeworkWrittingBoard(QString(), parent)
{
}

ZQHomeworkWrittingBoard::ZQHomeworkWrittingBoard(const QString &answerFolder, QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_answerFolder(answerFolder.isEmpty() ? PictureCache::documentsDirectory() + QStringLiteral("/Qiro/writtingGrap") : answerFolder)
{
    // purgePictures runs on the answer folder each time a board is built. The layer starts at the
    // item's current size, which may still be zero; the size handlers connected below redraw once
    // the item is laid out.
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAcceptedMouseButtons(Qt::LeftButton);
    purgePictures(m_answerFolder);
    m_layer.reset(QSize(int(width()), int(height())));
    applyCursorShape(this, &m_pen);
    connect(this, &QQuickItem::heightChanged, this, &ZQHomeworkWrittingBoard::onCtentsSizeChanged);
    connect(this, &QQuickItem::widthChanged, this, &ZQHomeworkWrittingBoard::onCtentsSizeChanged);
}

void ZQHomeworkWrittingBoard::paint(QPainter *painter)
{
    m_layer.paintOnto(painter, size());
}

void ZQHomeworkWrittingBoard::changePenColor(QColor color)
{
    m_pen.choosePenColor(color);
    applyCursorShape(this, &m_pen);
}

// pencolors is a palette index. An index that paletteColor rejects leaves the current colour
// unchanged.
void ZQHomeworkWrittingBoard::setPenColor(int pencolors)
{
    QColor color;
    if (PenState::paletteColor(pencolors, &color))
        changePenColor(color);
}

void ZQHomeworkWrittingBoard::changeBrushSize(double size)
{
    m_pen.chooseBrushSize(size);
    applyCursorShape(this, &m_pen);
}

void ZQHomeworkWrittingBoard::changeEraserSize(double size)
{
    // Only stored: unlike the brush, no cursor update follows.
    m_pen.eraserSize = size;
}

void ZQHomeworkWrittingBoard::setCursorShapeTypes(int types)
{
    m_pen.chooseCursorShape(types);
    applyCursorShape(this, &m_pen);
}

// The step count drops but the history is kept, so fallback can bring the stroke back.
void ZQHomeworkWrittingBoard::undo()
{
    if (m_step <= 0)
        return;
    --m_step;
    redrawHistory();
}

// Redo is bounded by the number of recorded steps.
void ZQHomeworkWrittingBoard::fallback()
{
    if (m_step >= m_history.size())
        return;
    ++m_step;
    redrawHistory();
}

// m_nextPieceId is not reset, so pieces made after a clear never reuse an old id.
void ZQHomeworkWrittingBoard::clearScreen()
{
    m_layer.reset(QSize(int(width()), int(height())));
    m_stroke.clear();
    m_pieces.clear();
    m_history.clear();
    m_strokePieces.clear();
    m_step = 0;
    update();
}

// Grabbing is asynchronous: the result is held in m_grabResult, and saveIamge runs when it reports
// ready.
void ZQHomeworkWrittingBoard::grapItemImage(QObject *itemObj)
{
    m_grabItem = qobject_cast<QQuickItem *>(itemObj);
    if (!m_grabItem) {
        qDebug() << "ZQHomeworkWrittingBoard::grapItemImage not an item";
        return;
    }
    m_grabResult = m_grabItem->grabToImage();
    if (!m_grabResult) {
        qDebug() << "ZQHomeworkWrittingBoard::grapItemImage grab refused";
        return;
    }
    connect(m_grabResult.data(), &QQuickItemGrabResult::ready, this, &ZQHomeworkWrittingBoard::saveIamge);
}

void ZQHomeworkWrittingBoard::saveIamge()
{
    if (!m_grabResult)
        return;
    const QImage image = m_grabResult->image();
    // The held result is cleared before saving, so a later ready with nothing pending returns at
    // once.
    m_grabResult.clear();
    saveAnswer(image);
}

QString ZQHomeworkWrittingBoard::saveAnswer(const QImage &image)
{
    if (image.isNull()) {
        qDebug() << "ZQHomeworkWrittingBoard::saveIamge empty grab";
        return QString();
    }
    // JPEG has no transparency: put the writing on white first.
    QImage answer(image.size(), QImage::Format_ARGB32);
    answer.fill(Qt::white);
    {
        QPainter painter(&answer);
        painter.drawImage(0, 0, image);
    }
    // The file is named after the current epoch second, so two saves in the same second get the
    // same name.
    const QString path = m_answerFolder + QStringLiteral("/%1.jpg").arg(QDateTime::currentSecsSinceEpoch());
    if (!answer.save(path)) {
        qDebug() << "ZQHomeworkWrittingBoard::saveIamge cannot save" << path;
        return QString();
    }
    // The size sent is that of the grabbed image, which the white copy shares.
    emit sigBeSavedGrapAnswer(path, image.width(), image.height());
    return path;
}

// Shapes are drawn straight onto the layer and are not put in the history, so undo, redo or a
// resize redraw drops them.
void ZQHomeworkWrittingBoard::drawLocalGraphic(QString cmd)
{
    const PanelShape shape = parsePanelShape(cmd);
    if (shape.kind == PanelShape::Polygon)
        m_layer.drawPolyline(shape.points, m_pen.penColor, TrailCommands::kShapeWidth);
    else if (shape.kind == PanelShape::Ellipse)
        m_layer.drawEllipse(shape.rect, shape.angle, m_pen.penColor, TrailCommands::kShapeWidth);
    else
        qDebug() << "ZQHomeworkWrittingBoard::drawLocalGraphic invalid shape" << cmd;
    update();
}

void ZQHomeworkWrittingBoard::onCtentsSizeChanged()
{
    // The history is in view units, so the writing survives a resize.
    redrawHistory();
}

// A zero width or height is replaced by 1 to avoid dividing by zero; the point then passes through
// unscaled on that axis.
QPointF ZQHomeworkWrittingBoard::normalised(const QPointF &pos) const
{
    const double w = width() > 0 ? width() : 1.0;
    const double h = height() > 0 ? height() : 1.0;
    return QPointF(pos.x() / w, pos.y() / h);
}

// The first point is only recorded; nothing is drawn until the pointer moves.
void ZQHomeworkWrittingBoard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_stroke.clear();
    const QPointF p = normalised(event->localPos());
    m_previousPoint = p;
    m_lastPoint = p;
    m_stroke.append(p);
    event->accept();
}

// Every move makes exactly one piece: a stroke with ten moves files ten piece ids under one step.
void ZQHomeworkWrittingBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_previousPoint = m_lastPoint;
    m_lastPoint = normalised(event->localPos());
    m_stroke.append(m_lastPoint);
    const QVector<QPointF> segment = StrokeDrawing::smoothTail(m_stroke);
    const int id = m_nextPieceId++;
    m_pieces.insert(id, segment);
    m_strokePieces.append(id);
    m_layer.drawPolyline(segment, m_pen.penColor, kAnswerPenWidth);
    update();
}

// A press and release with no move still files a step, one with no pieces.
void ZQHomeworkWrittingBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_stroke.clear();
    m_history.insert(m_step, m_strokePieces);
    ++m_step;
    m_strokePieces.clear();
}

// Every piece is replayed in the current pen colour, so strokes made in an earlier colour are
// redrawn in the new one.
void ZQHomeworkWrittingBoard::redrawHistory()
{
    m_layer.reset(QSize(int(width()), int(height())));
    for (int s = 0; s < m_step; ++s) {
        const QList<int> pieces = m_history.value(s);
        for (int id : pieces)
            m_layer.drawPolyline(m_pieces.value(id), m_pen.penColor, kAnswerPenWidth);
    }
    update();
}
