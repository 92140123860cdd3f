/*
 * A Qt Quick painted item that shows one whiteboard page with its strokes, takes local mouse input
 * and relays classroom commands. A pen or eraser drag is drawn at once onto m_layer; on release it
 * becomes stroke commands that are sent and appended to m_shownPage.commands, so a later rerender
 * draws them again. Remote lines are replayed onto the same layer and appended in the same way.
 * drawPage replaces the shown page, and rerender redraws its whole command list at the current
 * size, geometry and pen scale. Most slots only build a command for send, which goes to
 * m_commandSink when set and to the SocketHandler otherwise. Lesson state comes from the handler's
 * StudentData and TemporaryParameter, or from their process-wide instances when there is no
 * handler.
 */
#include "trailboard.h"

#include "model/boardcommands.h"
#include "connection/linkevents.h"
#include "connection/sockethandler.h"
#include "connection/zqtcpsocket.h"
#include "exercises/zqhttpclient.h"
#include "getoffsetimage.h"
#include "picturecache.h"
#include "platform.h"
#include "services/topicreport.h"
#include "shapegeometry.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "strokedrawing.h"
#include "uploadreply.h"

#include <QCursor>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

namespace {

// The empty synchronize batch that completes at once: what a lesson without
// a recorded trail replays.
const char kEmptySynchronize[] =
    "16#{10002487:1522720677947}#{\"domain\":\"server\",\"command\":\"synchronize\",\"content\":{\"state\":\"complete\",\"commands\":[]}}";

// The pointer image's tip lies this far from the mouse position.
constexpr int kPointerDx = 5;
constexpr int kPointerDy = 35;
// Every fifth pointer move is sent, so the link is not flooded.
constexpr int kPointerSendEvery = 5;

} // namespace

// Delegates with a null handler, so the delegated constructor connects nothing; the handler made
// here is then connected exactly once.
TrailBoard::TrailBoard(QQuickItem *parent)
    : TrailBoard(nullptr, GetOffsetImage::instance(), parent)
{
    m_handler = new SocketHandler(this);
    connectHandler();
}

// A null handler gives a board that draws but has nowhere to send unless m_commandSink is set. A
// handler that is given is reparented to the board, so it is destroyed with the board.
TrailBoard::TrailBoard(SocketHandler *handler, GetOffsetImage *images, QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_handler(handler)
    , m_images(images)
{
    registerMessageModelMetaType();
    setAcceptedMouseButtons(Qt::LeftButton);
    // Sized to the item as it is now; later size changes reach the layer through
    // onCtentsSizeChanged and rerender.
    m_layer.reset(QSize(int(width()), int(height())));
    setCursor(Qt::PointingHandCursor);
    applyCursor();
    m_pen.brushSize = StrokeDrawing::kInitialBrushSize;

    if (m_handler) {
        m_handler->setParent(this);
        connectHandler();
    }
    // Both size signals lead to a rerender and pass the new board height to the image source.
    connect(this, &QQuickItem::heightChanged, this, &TrailBoard::onCtentsSizeChanged);
    connect(this, &QQuickItem::widthChanged, this, &TrailBoard::onCtentsSizeChanged);
    // The board listens to its own signals: drawPage emits sigSendUrl, onSigSendUrl pulls out a
    // docId and emits sigSendDocIDPageNo, and onSigSendDocIDPageNo shows that courseware page.
    connect(this, &TrailBoard::sigSendUrl, this, &TrailBoard::onSigSendUrl);
    connect(this, &TrailBoard::sigSendDocIDPageNo, this, &TrailBoard::onSigSendDocIDPageNo);
    if (m_images)
        connect(m_images, &GetOffsetImage::sigCurrentImageHeight, this, &TrailBoard::sigCurrentImageHeight);
}

// The handler is a QObject child (see the constructors), so the default destructor is enough to
// tear it down with the board.
TrailBoard::~TrailBoard() = default;

void TrailBoard::connectHandler()
{
    SocketHandler *h = m_handler;
    // These three drive drawing: a whole page, a single remote line and a scroll offset. The rest
    // are forwarded, or handled by the slots below.
    connect(h, &SocketHandler::sigDrawPage, this, &TrailBoard::drawPage);
    connect(h, &SocketHandler::sigDrawLine, this, &TrailBoard::drawRemoteLine);
    connect(h, &SocketHandler::sigZoomInOut, this, &TrailBoard::getOffSetImage);

    connect(h, &SocketHandler::sigSendHttpUrl, this, &TrailBoard::sigSendHttpUrl);
    // The handler names a requester, a leaver or a dropped user in the live
    // lesson values just before these; their readers learn of it first, so a
    // prompt that follows shows the new name.
    const auto valuesChanged = [this] { parameters()->notifyChanged(); };
    connect(h, &SocketHandler::sigSendUserId, this, valuesChanged);
    connect(h, &SocketHandler::sigExitRoomIds, this, valuesChanged);
    connect(h, &SocketHandler::sigDroppedRoomIds, this, valuesChanged);
    // Connected after the lambda connections above, so each signal runs notifyChanged before its
    // forward; Qt calls direct connections in the order they were made, and moving these lines
    // above them would reverse that.
    connect(h, &SocketHandler::sigSendUserId, this, &TrailBoard::sigSendUserId);
    connect(h, &SocketHandler::sigExitRoomIds, this, &TrailBoard::sigExitRoomIds);
    connect(h, &SocketHandler::sigDroppedRoomIds, this, &TrailBoard::sigDroppedRoomIds);
    connect(h, &SocketHandler::sigNetworkOnline, this, &TrailBoard::sigNetworkOnline);
    connect(h, &SocketHandler::autoChangeIpResult, this, &TrailBoard::autoChangeIpResult);
    connect(h, &SocketHandler::sigAutoConnectionNetwork, this, &TrailBoard::sigAutoConnectionNetwork);
    connect(h, &SocketHandler::sigCurrentLessonTimer, this, &TrailBoard::sigCurrentLessonTimer);
    connect(h, &SocketHandler::sigAnalysisQuestionAnswer, this, &TrailBoard::sigAnalysisQuestionAnswer);
    connect(h, &SocketHandler::sigCurrentQuestionId, this, &TrailBoard::sigCurrentQuestionId);
    connect(h, &SocketHandler::sigOffsetY, this, &TrailBoard::sigOffsetY);
    connect(h, &SocketHandler::sigPlanChange, this, &TrailBoard::sigPlanChange);
    connect(h, &SocketHandler::sigCurrentColumn, this, &TrailBoard::sigCurrentColumn);
    connect(h, &SocketHandler::sigIsOpenAnswer, this, &TrailBoard::sigIsOpenAnswer);
    connect(h, &SocketHandler::sigIsOpenCorrect, this, &TrailBoard::sigIsOpenCorrect);
    connect(h, &SocketHandler::sigSynColumn, this, &TrailBoard::sigSynColumn);
    connect(h, &SocketHandler::sigOneStartClass, this, &TrailBoard::sigOneStartClass);
    connect(h, &SocketHandler::sigSynQuestionStatus, this, &TrailBoard::sigSynQuestionStatus);
    connect(h, &SocketHandler::sigStudentAppversion, this, &TrailBoard::sigStudentAppversion);
    connect(h, &SocketHandler::sigAvUrl, this, &TrailBoard::sigVideoAudioUrl);
    connect(h, &SocketHandler::sigPointerPosition, this, &TrailBoard::sigPointerPosition);

    connect(h, &SocketHandler::sigEnterOrSync, this, &TrailBoard::onSigEnterOrSync);
    connect(h, &SocketHandler::sigStartClassTimeData, this, &TrailBoard::slotsStartClass);
    connect(h, &SocketHandler::sigUserIdCameraMicrophone, this, &TrailBoard::onSigUserIdCameraMicrophone);
    connect(h, &SocketHandler::sigAuthtrail, this, &TrailBoard::onSigAuthtrail);
    connect(h, &SocketHandler::sigStudentEndClass, this, &TrailBoard::onStudentEndClass);
    connect(h, &SocketHandler::sigChangedWay, this, &TrailBoard::changedWay);
    connect(h, &SocketHandler::sigChangedPage, this, &TrailBoard::changedPage);
}

// m_commandSink takes precedence over the handler. With neither, the command is dropped without
// notice. queued and redraw are passed on unchanged.
void TrailBoard::send(const QString &text, bool queued, bool redraw)
{
    if (m_commandSink) {
        m_commandSink(text, queued, redraw);
        return;
    }
    if (m_handler)
        m_handler->sendCommand(text, queued, redraw);
}

void TrailBoard::paint(QPainter *painter)
{
    // Only shows the layer scaled to the item; all drawing into the layer happens in the input and
    // replay paths.
    m_layer.paintOnto(painter, size());
}

// ---------------------------------------------------------------- geometry

QPointF TrailBoard::normalised(const QPointF &pos) const
{
    // Maps an item position to fractions of the item's size, counting a non-positive size as 1 to
    // avoid division by zero; e.g. (200, 150) on a 400x300 item gives (0.5, 0.5).
    const double w = width() > 0 ? width() : 1.0;
    const double h = height() > 0 ? height() : 1.0;
    return QPointF(pos.x() / w, pos.y() / h);
}

TrailCommands::BoardGeometry TrailBoard::geometry() const
{
    // The picture height is taken relative to the board it was scaled for, so
    // strokes keep their place on the picture whatever size the item has.
    TrailCommands::BoardGeometry g;
    g.boardHeight = height();
    // For example, a ratio of 2.5 on a 400-pixel-high board gives an image 1000 pixels high.
    g.imageHeight = pictureHeightRatio() * height();
    g.offsetY = m_offsetY;
    return g;
}

double TrailBoard::penScale() const
{
    // Ratio of the reference board height to the item's height; e.g. reference 600 on a 300-pixel
    // item gives 2, doubling local brush widths. A missing reference or an empty item gives 1.
    const double reference = studentData()->m_boardHeight;
    if (reference <= 0 || height() <= 0)
        return 1.0;
    return reference / height();
}

// ---------------------------------------------------------------- input

void TrailBoard::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are ignored, so the event can go on to items beneath.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Emitted before the permission check, so the board takes focus even when the user may not
    // draw.
    emit sigFocusTrailboard();
    // Cleared before the check, so a stroke left from an earlier press can never be sent by a
    // later release.
    m_stroke.clear();
    if (!canDraw()) {
        // Without the brush right no stroke starts, so none is drawn or sent.
        event->ignore();
        return;
    }
    // Pen and eraser start a stroke whose first point is both the previous and the last point; any
    // other status moves the pointer and sends its position at once.
    if (m_pen.operateStatus == PenState::Pen || m_pen.operateStatus == PenState::Eraser) {
        const QPointF p = normalised(event->localPos());
        m_previousPoint = p;
        m_lastPoint = p;
        m_stroke.append(p);
    } else {
        pointerAt(event->localPos(), true);
    }
    // Restarts pointer sampling, so the count of moves between sends starts again at this press.
    m_moveCount = 0;
    event->accept();
    emit sigMousePress();
}

void TrailBoard::mouseMoveEvent(QMouseEvent *event)
{
    // Losing the right in the middle of a drag stops adding points at once; the release then drops
    // the stroke.
    if (!(event->buttons() & Qt::LeftButton) || !canDraw())
        return;
    ++m_moveCount;
    if (m_pen.operateStatus == PenState::Pen || m_pen.operateStatus == PenState::Eraser) {
        m_previousPoint = m_lastPoint;
        m_lastPoint = normalised(event->localPos());
        m_stroke.append(m_lastPoint);
        const bool erase = m_pen.operateStatus == PenState::Eraser;
        // The eraser width is used as set, while the brush is scaled by penScale to match the
        // reference board.
        const double width = erase ? m_pen.eraserSize : m_pen.brushSize * penScale();
        // The last spline segment, drawn as a replay of the stroke draws it.
        m_layer.drawStroke(m_stroke.mid(qMax(0, m_stroke.size() - 3)), m_pen.penColor, width, erase);
        const QVector<QPointF> segment = StrokeDrawing::smoothTail(m_stroke);
        // Only the new segment changed: repaint just its surroundings.
        const QRectF bounds = QPolygonF(segment).boundingRect();
        // The width appears to be a fraction of the board, so it is multiplied by the larger side;
        // e.g. 0.01 on an 800x600 item gives 8 pixels, plus 2 for antialiasing, so the margin is
        // 10.
        const double margin = width * qMax(this->width(), height()) + 2;
        // The segment's bounds are in normalised coordinates and are scaled back to pixels before
        // the margin is added.
        update(QRectF(bounds.x() * this->width(), bounds.y() * height(), bounds.width() * this->width(), bounds.height() * height())
                   .adjusted(-margin, -margin, margin, margin)
                   .toAlignedRect());
    } else {
        // Only every kPointerSendEvery-th move is sent: moves 1 to 4 only move the local pointer,
        // and the 5th also sends and resets the count.
        const bool sendNow = m_moveCount >= kPointerSendEvery;
        if (sendNow)
            m_moveCount = 0;
        pointerAt(event->localPos(), sendNow);
    }
}

void TrailBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A right withdrawn in the middle of a stroke drops the stroke.
    const bool drawing = (m_pen.operateStatus == PenState::Pen || m_pen.operateStatus == PenState::Eraser) && canDraw();
    // A stroke needs two points; a press released without moving sends nothing.
    if (drawing && m_stroke.size() >= 2) {
        const bool erase = m_pen.operateStatus == PenState::Eraser;
        // The unscaled brush size goes into the commands; replay and rerender apply penScale
        // themselves.
        const QStringList commands = TrailCommands::strokeCommands(
            m_stroke, geometry(), erase ? m_pen.eraserSize : m_pen.brushSize, m_pen.penColor, erase);
        for (const QString &command : commands) {
            send(command, true, false);
            // Already on the layer; kept so that a re-render repeats it.
            m_shownPage.commands.append(Msg(command, QStringLiteral("temp")));
        }
    }
    // Cleared and signalled on every left release, whether or not anything was sent.
    m_stroke.clear();
    emit sigMouseRelease();
}

void TrailBoard::pointerAt(const QPointF &pos, bool sendPosition)
{
    // Shifted so the pointer image's tip lands on the mouse position.
    const double x = pos.x() - kPointerDx;
    const double y = pos.y() - kPointerDy;
    emit sigCursorPointer(true, int(x), int(y));
    // The position goes out as fractions of the item size. It is sent only when there is a
    // handler, even if a command sink is set.
    if (sendPosition && m_handler && width() > 0 && height() > 0)
        send(BoardCommands::cursor(x / width(), y / height()), false, false);
}

// ---------------------------------------------------------------- drawing operations

void TrailBoard::applyCursor()
{
    applyCursorShape(this, &m_pen);
}

void TrailBoard::changeOperateStatus(int status)
{
    // Stored as given; the mouse handlers treat any value other than PenState::Pen or
    // PenState::Eraser as pointer mode.
    m_pen.operateStatus = status;
}

void TrailBoard::changePenColor(QColor color)
{
    m_pen.choosePenColor(color);
    applyCursor();
}

void TrailBoard::setPenColor(int pencolors)
{
    QColor color;
    // An index the palette does not know leaves the colour and the cursor unchanged.
    if (PenState::paletteColor(pencolors, &color))
        changePenColor(color);
}

void TrailBoard::changeBrushSize(double size)
{
    m_pen.chooseBrushSize(size);
    applyCursor();
}

void TrailBoard::changeEraserSize(double size)
{
    // Unlike the brush size, this does not refresh the cursor.
    m_pen.eraserSize = size;
}

void TrailBoard::setCursorShapeTypes(int types)
{
    m_pen.chooseCursorShape(types);
    applyCursor();
}

void TrailBoard::drawPage(MessageModel model)
{
    // The page is copied whole, so its command list replaces whatever was drawn before.
    m_shownPage = model;
    const double reference = studentData()->m_boardHeight;
    // A picture shorter than the board starts from the top, with the image height set as a share
    // of the reference height; e.g. reference 600 and height 0.5 give 300. A taller picture
    // (height above 1) keeps the current offset and image height.
    if (model.height < 1.0) {
        m_offsetY = 0;
        m_shownPage.offsetY = 0;
        if (m_images)
            m_images->setImageHeight(reference * model.height);
    } else if (model.height == 1.0) {
        m_offsetY = 0;
        if (m_images)
            m_images->setImageHeight(reference);
    }
    // Rerendered before the signals, so their receivers see the new page already drawn.
    rerender();
    // A page counts as a long image only when it has both a question id and a URL.
    const bool isLongImg = !model.questionId.isEmpty() && !model.url.isEmpty();
    emit sigSendUrl(model.url, model.width, model.height, isLongImg, model.questionId);
    emit sigChangeCurrentPage(model.currentPage);
    emit sigChangeTotalPage(model.totalPage);
}

void TrailBoard::drawRemoteLine(QString command)
{
    // Drawn at once with the current geometry and pen scale.
    if (!m_layer.replay(command, geometry(), penScale()))
        qDebug() << "TrailBoard::drawRemoteLine nothing to draw in" << command;
    // Kept in the page's list whether or not it drew anything, so rerender tries it again.
    m_shownPage.commands.append(Msg(command, QStringLiteral("temp")));
    update();
}

void TrailBoard::rerender()
{
    LayerCache::Setting setting;
    // At least 1x1, so a rerender before the item is laid out still has a layer to draw into.
    setting.size = QSize(qMax(1, int(width())), qMax(1, int(height())));
    setting.board = geometry();
    setting.penScale = penScale();
    // m_layerCache is passed so renderCached can reuse earlier work for the same setting and
    // commands.
    m_layer.renderCached(setting, m_shownPage.commands, &m_layerCache);
    update();
}

void TrailBoard::onCtentsSizeChanged()
{
    rerender();
    if (m_images)
        m_images->setBoardHeight(height());
}

void TrailBoard::drawLocalGraphic(QString cmd, double backGroundHeight, double ImageY)
{
    Q_UNUSED(ImageY)
    const PanelShape shape = parsePanelShape(cmd);
    // An unparsable shape is logged and nothing is drawn or sent; the update still repaints.
    if (shape.kind == PanelShape::Invalid) {
        qDebug() << "TrailBoard::drawLocalGraphic invalid shape" << cmd;
        update();
        return;
    }
    const TrailCommands::BoardGeometry g = geometry();
    QString command;
    if (shape.kind == PanelShape::Polygon) {
        m_layer.drawPolyline(shape.points, m_pen.penColor, TrailCommands::kShapeWidth);
        command = TrailCommands::polygonCommand(TrailCommands::commandPoints(shape.points, g), m_pen.penColor);
    } else {
        // The rectangle's height is rescaled from the background height to the board's; e.g.
        // height 0.2 with background 800 on a 400-pixel board gives 0.4. With no board height it
        // stays as parsed.
        const double h = height() > 0 ? shape.rect.height() * backGroundHeight / height() : shape.rect.height();
        const QRectF rect(shape.rect.x(), shape.rect.y(), shape.rect.width(), h);
        m_layer.drawEllipse(rect, shape.angle, m_pen.penColor, TrailCommands::kShapeWidth);
        command = TrailCommands::ellipseCommand(rect.x(), TrailCommands::commandY(rect.y(), g), rect.width(), h,
                                                shape.angle, m_pen.penColor);
    }
    // Sent and kept in the page list like a finished stroke, so a rerender repeats it.
    send(command, true, false);
    m_shownPage.commands.append(Msg(command, QStringLiteral("temp")));
    update();
}

bool TrailBoard::canDraw() const
{
    // Drawing needs both the process's role and this user's brush permission value to allow it.
    return LiveRoles::mayDrawNow(ProcessGlobals::instance().role, parameters()->m_userBrushPermissions);
}

void TrailBoard::undo()
{
    // The room takes back only the sender's own last stroke; an auditor has none.
    if (m_handler && LiveRoles::mayDraw(ProcessGlobals::instance().role))
        m_handler->undo();
}

void TrailBoard::clearScreen()
{
    // Clearing takes everyone's strokes away: only the teacher's seat may.
    if (m_handler && ProcessGlobals::instance().role == LiveRole::Teacher)
        m_handler->clearScreen();
}

void TrailBoard::addPage()
{
    if (m_handler)
        m_handler->addPage();
}

void TrailBoard::deletePage()
{
    // A courseware page is never deleted; the signal lets the interface tell the user why.
    if (m_shownPage.isCourseware) {
        emit sigIsCourseWare();
        return;
    }
    if (m_handler)
        m_handler->deletePage();
}

void TrailBoard::goPage(int pageIndex)
{
    if (m_handler)
        m_handler->goPage(pageIndex);
}

int TrailBoard::currentPageIndex() const
{
    // Without a handler, the index comes from the page drawn last.
    return m_handler ? m_handler->documents().currentPageIndex() : m_shownPage.currentPage;
}

void TrailBoard::changedPage()
{
    // A page turn is announced to the room only while the class runs.
    if (m_handler && isClassInProgress())
        send(TrailCommands::gotoPageCommand(currentPageIndex()), true, false);
}

void TrailBoard::setAllTrails(QByteArray trailData)
{
    if (!m_handler)
        return;
    // Empty trail data replays kEmptySynchronize instead, so replay always sees a complete batch;
    // without a handler nothing is replayed.
    m_handler->replayHistory(trailData.isEmpty() ? QString::fromLatin1(kEmptySynchronize) : QString::fromUtf8(trailData));
}

void TrailBoard::getOffSetImage(double offsetX, double offsetY, double zoomRate)
{
    Q_UNUSED(offsetX)
    Q_UNUSED(zoomRate)
    if (!PictureCache::isUsableOffset(offsetY)) {
        qDebug() << "TrailBoard::getOffSetImage: offset ignored" << offsetY;
        return;
    }
    // The absolute value is kept, then onCtentsSizeChanged redraws the strokes at the new offset.
    m_offsetY = qAbs(offsetY);
    if (m_images)
        m_images->getOffSetImage(m_offsetY);
    onCtentsSizeChanged();
}

void TrailBoard::getOffsetImage(QString imageUrl, double offsetY)
{
    m_offsetY = qAbs(offsetY);
    if (!m_images)
        return;
    // The old picture is cleared before the new one is asked for; no rerender happens here.
    m_images->clearImage();
    m_images->getOffSetImage(imageUrl, offsetY);
}

void TrailBoard::updataScrollMap(double scrollY)
{
    // The zoom rate is always sent as 1.0; only the scroll position varies.
    if (m_handler)
        send(TrailCommands::zoomInOutCommand(scrollY, 1.0), true, false);
}

void TrailBoard::setPictureRate(double widthRate, double heightRate)
{
    // Kept for upLoadSendUrlHttp, which puts them into the picture command.
    m_widthRate = widthRate;
    m_heightRate = heightRate;
}

double TrailBoard::pictureHeightRatio() const
{
    return m_images ? m_images->imageHeightRatio() : 1.0;
}

int TrailBoard::getCursorPage(QString docId)
{
    return m_handler ? m_handler->documents().cursorPage(docId) : 1;
}

QString TrailBoard::justImageIsExisting(QString urls)
{
    return m_emotions.localUrl(urls);
}

void TrailBoard::upLoadSendUrlHttp(QString https)
{
    qDebug() << "TrailBoard::upLoadSendUrlHttp" << https;
    // Pages go out counted from 1 here. A reply that yields an empty command sends nothing.
    const QString command = pictureCommandFromUploadReply(https, currentPageIndex() + 1, m_widthRate, m_heightRate);
    if (!command.isEmpty())
        send(command, true, true);
}

void TrailBoard::onSigSendUrl(QString urls, double width, double height)
{
    Q_UNUSED(width)
    Q_UNUSED(height)
    QString docId;
    // The docId is whatever follows "docId=" when the URL splits into exactly two parts; e.g.
    // "...?docId=abc" gives "abc". Any other URL gives an empty docId, which is still emitted.
    if (urls.contains(QLatin1String("docId"))) {
        const QStringList parts = urls.split(QStringLiteral("docId="));
        if (parts.size() == 2)
            docId = parts.at(1);
    }
    emit sigSendDocIDPageNo(docId);
}

void TrailBoard::onSigSendDocIDPageNo(QString docs)
{
    parameters()->showCoursewarePage(docs);
    emit updateFileurlCOntent();
}

void TrailBoard::setCoursewareMap(const QMap<QString, QStringList> &map)
{
    parameters()->m_coursewareMap = map;
}

int TrailBoard::coursewarePosition() const
{
    return parameters()->m_currentCoursewarePage;
}

QString TrailBoard::coursewareDocId() const
{
    return parameters()->m_currentChildDocId;
}

// ---------------------------------------------------------------- handler events

StudentData *TrailBoard::studentData() const
{
    // A board always works with its connection's context; only a board
    // without a connection (tests of the drawing alone) has none of its own.
    return m_handler ? m_handler->studentData() : StudentData::instance();
}

TemporaryParameter *TrailBoard::parameters() const
{
    // Same fallback as studentData: the handler's parameters, else the process-wide ones.
    return m_handler ? m_handler->parameters() : TemporaryParameter::instance();
}

QString TrailBoard::ownId() const
{
    return studentData()->m_selfUser.id;
}

bool TrailBoard::isFirstStudent() const
{
    return parameters()->m_isFirstStudent;
}

bool TrailBoard::isClassInProgress() const
{
    return parameters()->m_isStartClass;
}

void TrailBoard::onSigEnterOrSync(int sync)
{
    using namespace LinkEvents;
    // Most events pass their own number on as the prompt; the others map to prompt codes that
    // depend on the first-student and class states, and values not listed do nothing.
    switch (sync) {
    case EnterFailed:
    case Entered:
    case 9:
    case LeaveRequest:
    case PageNotDeletable:
    case 13:
    case OnlineState:
    case FinishRequest:
    case AppHidden:
    case SupplierChanged:
    case DeviceStateChanged:
    case LinkConnecting:
    case LinkLost:
    case LinkRetryingSlowly:
    case LinkUp:
    case PageRightGranted:
    case PageRightRefused:
    case PageRightWithdrawn:
        emit sigPromptInterface(QString::number(sync));
        break;
    case SyncComplete:
        emit sigPromptInterface(QStringLiteral("2"));
        // Two prompts in this order: the general one first, then the one for this student's place.
        emit sigPromptInterface(isFirstStudent() ? QStringLiteral("22") : QStringLiteral("23"));
        break;
    case FirstStudentEntered:
        if (isFirstStudent())
            emit sigPromptInterface(QStringLiteral("4"));
        else
            emit sigPromptInterface(isClassInProgress() ? QStringLiteral("3") : QStringLiteral("5"));
        break;
    case 4:
        emit sigPromptInterface(QStringLiteral("51"));
        break;
    case OnlineStateAsListener:
        // Sent before the prompt, so the grant goes out whatever the interface does next.
        send(BoardCommands::enterRoomGranted(ownId()), true, false);
        emit sigPromptInterface(QStringLiteral("6"));
        break;
    case PageTurnRequest:
        if (isFirstStudent())
            emit sigPromptInterface(QStringLiteral("8"));
        break;
    case EnterRequest:
        emit sigPromptInterface(isFirstStudent() ? QStringLiteral("11") : QStringLiteral("b_Online"));
        break;
    case NoPages:
        emit sigPromptInterface(QStringLiteral("lodingCourseFail"));
        break;
    case KickedOut:
        // Another copy of this account is in the room now: this one keeps no
        // link (it would enter again and push the other out).
        if (m_handler)
            m_handler->transport()->disConnect();
        emit sigPromptInterface(QString::number(sync));
        break;
    default:
        break;
    }
}

void TrailBoard::onSigAuthtrail(QMap<QString, QString> contents)
{
    // The whole map is kept. Only this user's entry sets the own permission; without one, the
    // first student gets "0" and others keep what they had.
    m_brushPermissions = contents;
    TemporaryParameter *params = parameters();
    const QString id = ownId();
    if (contents.contains(id))
        params->m_userBrushPermissions = contents.value(id);
    else if (isFirstStudent())
        params->m_userBrushPermissions = QStringLiteral("0");
    // Emitted on every update, so bindings to canDraw read the permission again; the prompt shows
    // only in class.
    emit canDrawChanged();
    if (params->m_isStartClass)
        emit sigPromptInterface(QStringLiteral("62"));
}

void TrailBoard::slotsStartClass(QString times)
{
    emit sigStartClassTimeData(times);
}

void TrailBoard::onSigUserIdCameraMicrophone(QString usrid, QString camera, QString microphone)
{
    emit sigUserIdCameraMicrophone(usrid, camera, microphone);
}

void TrailBoard::onStudentEndClass(QString usrid)
{
    emit sigStudentEndClass(usrid);
    emit sigPromptInterface(QStringLiteral("65"));
}

void TrailBoard::changedWay(QString supplier)
{
    parameters()->m_supplier = supplier;
    emit sigPromptInterface(QStringLiteral("changedWay"));
}

// ---------------------------------------------------------------- connection pass-through

void TrailBoard::setCourseware(QString message)
{
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8());
    // The message is relayed only when content.urls is a non-empty array; it is then followed by a
    // goto for the current page, which changedPage sends only in class.
    const QJsonArray urls = doc.object().value(QStringLiteral("content")).toObject().value(QStringLiteral("urls")).toArray();
    if (urls.isEmpty()) {
        qDebug() << "TrailBoard::setCourseware no urls in" << message;
        return;
    }
    send(message, true, true);
    changedPage();
}

void TrailBoard::setInterfaceUrls(QString urls)
{
    send(BoardCommands::magicface(urls), false, false);
}

void TrailBoard::startClassBegin()
{
    const TemporaryParameter *params = parameters();
    // Supplier "1" gets a named audio service; any other supplier gets an empty name.
    const QString audioName = params->m_supplier == QLatin1String("1") ? QStringLiteral("shengwang") : QString();
    send(BoardCommands::startClass(params->m_videoFlag, params->m_supplier, audioName), true, false);
}

void TrailBoard::handlePageRequest(bool requests)
{
    TemporaryParameter *params = parameters();
    // Answers the stored requester with "1" or "0", then clears the pending flag so a new request
    // can come.
    send(BoardCommands::auth(QStringLiteral("gotoPage"), params->m_pageRequestUserId,
                             requests ? QStringLiteral("1") : QStringLiteral("0")),
         true, false);
    if (m_handler)
        m_handler->setPageRequestPending(false);
}

void TrailBoard::leaveClassroom()
{
    if (m_handler) {
        // The exit notice is handed over before the link is closed; the widgets are closed even
        // without a handler.
        m_handler->sendMessage(BoardCommands::exitRoomSystem());
        m_handler->transport()->disConnect();
    }
    emit sigCloseAllWidgets();
}

void TrailBoard::disconnectSocket(bool autoReconnect)
{
    // Only resets the link; autoReconnect is passed to the transport, and nothing is sent.
    if (m_handler)
        m_handler->transport()->resetDisConnect(autoReconnect);
}

void TrailBoard::disconnectSocket()
{
    if (!m_handler)
        return;
    // Like leaveClassroom but keeps the widgets open.
    m_handler->sendMessage(BoardCommands::exitRoomSystem());
    m_handler->transport()->disConnect();
}

void TrailBoard::handlLeaveClassroom(bool leaves)
{
    send(BoardCommands::auth(QStringLiteral("exit"), parameters()->m_applyExitUserId,
                             leaves ? QStringLiteral("1") : QStringLiteral("0")),
         true, false);
}

void TrailBoard::handlEnterClassroom(bool enters)
{
    send(BoardCommands::auth(QStringLiteral("enterRoom"), parameters()->m_enterRoomRequestUserId,
                             enters ? QStringLiteral("1") : QStringLiteral("0")),
         true, false);
}

void TrailBoard::temporaryExitWidget()
{
    if (m_handler) {
        // Sends exitRoomControl, not the exitRoomSystem used by leaveClassroom, before the process
        // ends.
        m_handler->sendMessage(BoardCommands::exitRoomControl());
        m_handler->transport()->disConnect();
    }
    // This copy ends; another copy of the program is never touched.
    Platform::endOwnProcess(0);
}

// Topic reports go to the web service, not over the classroom link.
void TrailBoard::sendTopicContent(QString tags, QString names, bool status)
{
    // Each call builds a short-lived TopicReport on the shared HTTP client and this board's
    // StudentData.
    TopicReport(ZQHttpClient::instance(), studentData()).sendTopicContent(tags, names, status);
}

void TrailBoard::setSendTopicContent(QString param1, QString param2, QString param3)
{
    TopicReport(ZQHttpClient::instance(), studentData()).setSendTopicContent(param1, param2, param3);
}

void TrailBoard::handlCoursewareNameInfor(QString contents)
{
    setCourseware(contents);
}

void TrailBoard::setVideoStream(QString types, QString staues, QString times, QString address)
{
    send(BoardCommands::avControl(types, staues, times, address), true, false);
}

void TrailBoard::setSendStudentId(QString contents)
{
    // Queued, unlike directSendInformation, which sends without queuing.
    send(contents, true, false);
}

void TrailBoard::directSendInformation(QString contents)
{
    send(contents, false, false);
}

void TrailBoard::selectWidgetType(int types)
{
    send(BoardCommands::auth(QStringLiteral("exitRequest"), parameters()->m_applyExitUserId,
                             QString::number(types)),
         true, false);
}

void TrailBoard::agreeEndLesson(int types)
{
    send(BoardCommands::auth(QStringLiteral("finishResp"), parameters()->m_applyExitUserId,
                             QString::number(types)),
         true, false);
}

void TrailBoard::setApplyPage()
{
    send(BoardCommands::auth(QStringLiteral("gotoPageRequest"), ownId(), QStringLiteral("1")), true, false);
}

void TrailBoard::setOperationVideoOrAudio(QString userId, QString videos, QString audios)
{
    // "0" stands for the own user.
    if (userId == QLatin1String("0"))
        userId = ownId();
    send(BoardCommands::settingInfo(userId, videos, audios), false, false);
}

void TrailBoard::sendEnterRoom()
{
    send(BoardCommands::enterRoomGranted(ownId()), true, false);
}

void TrailBoard::setOpenSutdentVideo(QString videoType)
{
    send(BoardCommands::changeAudio(videoType, parameters()->m_supplier), true, false);
}

void TrailBoard::setChangeOldIpToNew()
{
    // Not entered any more: the link to the chosen address enters afresh.
    if (m_handler)
        m_handler->connectNow();
}

void TrailBoard::setAisle(QString aisle)
{
    parameters()->m_supplier = aisle;
}

void TrailBoard::setSigSendIpLostDelay(QString infor)
{
    // The text is sent with a "SYSTEM" prefix, queued.
    send(QStringLiteral("SYSTEM") + infor, true, false);
}

void TrailBoard::setUserAuth(QString userId, QString authStatus)
{
    send(BoardCommands::auth(QStringLiteral("control"), userId, authStatus), true, false);
}

void TrailBoard::setRecoverPage()
{
    // Answers a page request for the own id with "0".
    send(BoardCommands::auth(QStringLiteral("gotoPage"), ownId(), QStringLiteral("0")), true, false);
}

void TrailBoard::finishClassRoom()
{
    send(BoardCommands::finishClass(), false, false);
}

void TrailBoard::getCurrentCourseTotalTimer()
{
    send(BoardCommands::totalTime(), true, false);
}

void TrailBoard::selectedMenuCommand(int pageIndex, int planId, int cloumnId)
{
    // Sent with redraw set, like the other lesson-plan commands.
    send(TrailCommands::columnCommand(pageIndex, QString::number(planId), QString::number(cloumnId)), true, true);
}

void TrailBoard::lectureCommand(QJsonObject lectureObjecte)
{
    send(BoardCommands::lessonPlan(lectureObjecte), true, true);
}

void TrailBoard::startExercise(QString questionId, QString planId, QString columnId)
{
    send(BoardCommands::question(QStringLiteral("question"), questionId, planId, columnId), true, false);
}

void TrailBoard::commitExercise(QString questionId, QString planId, QString columnId)
{
    send(BoardCommands::question(QStringLiteral("questionAnswer"), questionId, planId, columnId), true, false);
}

void TrailBoard::stopQuestion(QString questionId)
{
    send(BoardCommands::stopQuestion(questionId), true, false);
}

void TrailBoard::commitAnserFail(QString questionId, QString planId, QString columnId)
{
    send(BoardCommands::question(QStringLiteral("questionAnswerFailed"), questionId, planId, columnId), true, false);
}

void TrailBoard::openAnswerAnalysis(QString planId, QString columnId, QString questionId, QString childQuestionId)
{
    // A null child id is sent as an empty string.
    send(BoardCommands::answerPanel(QStringLiteral("openAnswerParsing"), planId, columnId, questionId,
                                    childQuestionId.isNull() ? QStringLiteral("") : childQuestionId),
         true, false);
}

void TrailBoard::closeAnswerAnalysis(QString planId, QString columnId, QString questionId)
{
    send(BoardCommands::answerPanel(QStringLiteral("closeAnswerParsing"), planId, columnId, questionId), true, false);
}

void TrailBoard::openCorrect(QString planId, QString columnId, QString questionId)
{
    send(BoardCommands::answerPanel(QStringLiteral("openCorrect"), planId, columnId, questionId), true, false);
}

void TrailBoard::correctCommand(QJsonObject content)
{
    send(BoardCommands::command(QStringLiteral("draw"), QStringLiteral("correct"), content), true, false);
}

void TrailBoard::closeModifyPanle(QString planId, QString columnId, QString questionId)
{
    send(BoardCommands::answerPanel(QStringLiteral("closeCorrect"), planId, columnId, questionId), true, false);
}

void TrailBoard::autoConvertImage(QString planId, QString columnId, QString imageUrl, QString questionId,
                                  double imgWidth, double imgHeight)
{
    // Takes currentPageIndex() as it is, without the + 1 that upLoadSendUrlHttp adds.
    send(TrailCommands::autoPictureCommand(currentPageIndex(), planId, columnId, imageUrl, questionId, imgWidth, imgHeight),
         true, false);
}

void TrailBoard::commitAnswerPicture(QString imageUrl, int imgWidth, int imgHeight)
{
    // Without a handler the question id is empty.
    const QString questionId = m_handler ? m_handler->documents().questionId() : QString();
    send(BoardCommands::answerPicture(questionId, imageUrl, imgWidth, imgHeight), true, false);
}
