#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

// The texts of the whiteboard commands made locally, the coordinate mapping
// between the board's view units and command units, and the cutting of a
// mouse stroke into commands. Pure functions; the board and the connection
// handler both build their commands here.
namespace TrailCommands {

// Preset pen widths of the brush panel and the width of shape outlines.
constexpr double kThinWidth = 0.000977;
constexpr double kMediumWidth = 0.003906;
constexpr double kThickWidth = 0.007812;
constexpr double kShapeWidth = 0.000977;

// No stroke command carries more than kChunkPoints points; chunks start every
// kChunkStep points, so consecutive chunks overlap by three points and the
// receiver's spline stays continuous.
constexpr int kChunkPoints = 38;
constexpr int kChunkStep = 35;

// ---- page and draw commands built from the current page index ----
QString undoCommand(int pageIndex);
QString addPageCommand(int pageIndex);
QString deletePageCommand(int pageIndex);
QString gotoPageCommand(int targetPage);
QString clearCommand(int pageIndex);
// width and height are written fixed-point with 6 decimals.
QString pictureCommand(int pageIndex, const QString &url, double width, double height);
// Scroll of a long picture; offsetY in shortest general format, zoom rate "1".
QString zoomInOutCommand(double offsetY, double zoomRate = 1.0);
// Auto-converted handout picture; the sizes are written in general format.
QString autoPictureCommand(int pageIndex, const QString &planId, const QString &columnId,
                           const QString &imageUrl, const QString &questionId,
                           double imgWidth, double imgHeight);
// Lesson-plan column switch.
QString columnCommand(int pageIndex, const QString &planId, const QString &columnId);

// ---- coordinate normalisation ----
// The board as it is when a command is made or replayed. A command's y is
// relative to the whole (possibly long) picture, a view's y to the board.
struct BoardGeometry
{
    double boardHeight = 0.0;   // H: board height in pixels
    double imageHeight = 0.0;   // Himg: scaled picture height in pixels, 0 without a picture
    double offsetY = 0.0;       // scroll offset in board heights

    // M = max(Himg, H).
    double extent() const { return imageHeight > boardHeight ? imageHeight : boardHeight; }
};

// y_cmd = H * (y_view + offsetY) / M. Without a usable board height the
// value is returned unchanged.
double commandY(double viewY, const BoardGeometry &board);
// y_view = (M * y_cmd - H * offsetY) / H.
double viewY(double commandY, const BoardGeometry &board);
QPointF commandPoint(const QPointF &viewPoint, const BoardGeometry &board);
QPointF viewPoint(const QPointF &commandPoint, const BoardGeometry &board);
QVector<QPointF> commandPoints(const QVector<QPointF> &viewPoints, const BoardGeometry &board);
QVector<QPointF> viewPoints(const QVector<QPointF> &commandPoints, const BoardGeometry &board);

// ---- strokes and shapes ----
// Chunks of a stroke: chunk i holds points 35*i .. min(35*i + 38, n) - 1 for
// i = 0 .. (n-1)/35. A stroke of fewer than two points gives no chunk.
QVector<QVector<QPointF>> strokeChunks(const QVector<QPointF> &points);

// "widthType" of a pen width: "0", "1" or "2" for the three presets (compared
// as the width text "0.000977", "0.003906", "0.007812"), empty otherwise.
QString widthType(double width);
// Width as written in commands: general format, 6 significant digits.
QString widthText(double width);
// Colour as written in commands: six lower-case hex digits, no "#".
QString colorText(const QColor &color);

// One "trail" command from points already in command units. Eraser strokes
// carry colour "ffffff", type "eraser" and no "widthType".
QString trailCommand(const QVector<QPointF> &commandPoints, double width, const QColor &color,
                     bool eraser);
// A whole local stroke in view units: chunked, normalised, one command per chunk.
QStringList strokeCommands(const QVector<QPointF> &viewPoints, const BoardGeometry &board,
                           double width, const QColor &color, bool eraser);
// Polygon from points in command units; outline width "0.000977".
QString polygonCommand(const QVector<QPointF> &commandPoints, const QColor &color);
// Ellipse with rectY in command units; angle in degrees, clockwise about the
// rectangle's centre; outline width "0.000977".
QString ellipseCommand(double rectX, double rectY, double rectWidth, double rectHeight,
                       double angle, const QColor &color);

// ---- reading commands back for replay ----
struct DrawCommand
{
    enum Kind { Invalid, Trail, Polygon, Ellipse, Other };

    Kind kind = Invalid;             // Other: a draw command that draws nothing
    QString command;                 // "command" of the JSON
    QVector<QPointF> points;         // trail / polygon points in command units
    double width = 0.0;              // content "width" as carried
    QString color;                   // content "color", without "#"
    bool eraser = false;             // trail of any type other than "pencil"
    QRectF rect;                     // ellipse: rectX, rectY (command units), width, height
    double angle = 0.0;              // ellipse rotation in degrees
};
// Reads one command text; anything that is not a JSON object of domain
// "draw" gives Invalid. Missing values read as 0 / empty.
DrawCommand parseDrawCommand(const QString &command);
DrawCommand parseDrawCommand(const QByteArray &utf8);
// The same read with QJsonDocument only (parseDrawCommand uses a faster
// reader and gives the same result; kept as the reference).
DrawCommand parseDrawCommandWithQt(const QByteArray &utf8);

// ---- bounds of received commands ----
// Points one received stroke or polygon may carry. A pen sends chunks of
// kChunkPoints; a whole stroke of a minute of drawing stays far below. A
// command above it would hold the window for seconds and is dropped.
constexpr int kMaxReceivedPoints = 10000;
// The points command carries, when that is more than maxPoints (0 when it is
// not more). Counting the text's "{" first makes every command within the
// bound cost one scan; only a larger one is read.
int pointsOverLimit(const QString &command, int maxPoints);

} // namespace TrailCommands
