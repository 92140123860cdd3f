/*
 * Builds the JSON texts of local board commands, maps y between view and command units, and reads
 * draw commands back for replay. Page commands are spliced into fixed templates with escaped
 * texts; strokes and shapes go through QJsonObject and compact serialisation. A local stroke runs
 * through strokeChunks, then commandPoints per chunk, then trailCommand. Replay runs
 * parseDrawCommand, then viewPoints. For one BoardGeometry, viewY undoes commandY, so a command
 * made and replayed on the same geometry lands on the same view position.
 */
#include "trailcommands.h"

#include "fastjson.h"
#include "jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace TrailCommands {

namespace {

// Fixed-point with six decimals: 0.5 becomes "0.500000", so coordinates and sizes always carry
// exactly six fractional digits.
QString fixed6(double value)
{
    return QString::number(value, 'f', 6);
}

// The page number is written as a quoted decimal text, e.g. page 3 gives {"page":"3"}. domain,
// command and key are spliced unescaped, and every caller here passes fixed literals.
QString pageCommand(const QString &domain, const QString &command, const QString &key,
                    int page)
{
    return QStringLiteral("{\"domain\":\"%1\",\"command\":\"%2\",\"content\":{\"%3\":\"%4\"}}")
        .arg(domain, command, key, QString::number(page));
}

QString compact(const QJsonObject &object)
{
    // QJsonObject keeps its keys sorted, so key order in the output follows the key names, not the
    // order they were inserted.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Each point becomes an object whose x and y are six-decimal texts, not JSON numbers.
QJsonArray pointArray(const QVector<QPointF> &points)
{
    QJsonArray array;
    for (const QPointF &p : points)
        array.append(QJsonObject{{QStringLiteral("x"), fixed6(p.x())},
                                 {QStringLiteral("y"), fixed6(p.y())}});
    return array;
}

QJsonObject drawCommand(const QString &command, const QJsonObject &content)
{
    return QJsonObject{{QStringLiteral("domain"), QStringLiteral("draw")},
                       {QStringLiteral("command"), command},
                       {QStringLiteral("content"), content}};
}

} // namespace

// Undo writes its page under "pageIndex", while the page commands and clear write theirs under
// "page".
QString undoCommand(int pageIndex)
{
    return pageCommand(QStringLiteral("draw"), QStringLiteral("undo"), QStringLiteral("pageIndex"),
                       pageIndex);
}

QString addPageCommand(int pageIndex)
{
    return pageCommand(QStringLiteral("page"), QStringLiteral("insert"), QStringLiteral("page"),
                       pageIndex);
}

QString deletePageCommand(int pageIndex)
{
    return pageCommand(QStringLiteral("page"), QStringLiteral("delete"), QStringLiteral("page"),
                       pageIndex);
}

QString gotoPageCommand(int targetPage)
{
    return pageCommand(QStringLiteral("page"), QStringLiteral("goto"), QStringLiteral("page"),
                       targetPage);
}

QString clearCommand(int pageIndex)
{
    return pageCommand(QStringLiteral("draw"), QStringLiteral("clear"), QStringLiteral("page"),
                       pageIndex);
}

QString pictureCommand(int pageIndex, const QString &url, double width, double height)
{
    // Only url can contain quotes or backslashes, so only it is escaped; width 1 is written
    // "1.000000".
    return QStringLiteral("{\"domain\":\"draw\",\"command\":\"picture\",\"content\":{\"pageIndex\":"
                          "\"%1\",\"url\":\"%2\",\"width\":\"%3\",\"height\":\"%4\"}}")
        .arg(QString::number(pageIndex), JsonText::escaped(url), fixed6(width), fixed6(height));
}

// QString::number defaults to general format with six significant digits, so offsetY 0.25 gives
// "0.25" and zoomRate 1 gives "1". offsetX is always "0".
QString zoomInOutCommand(double offsetY, double zoomRate)
{
    return QStringLiteral("{\"command\":\"zoomInOut\",\"domain\":\"control\",\"content\":{"
                          "\"offsetX\":\"0\",\"offsetY\":\"%1\",\"zoomRate\":\"%2\"}}")
        .arg(QString::number(offsetY), QString::number(zoomRate));
}

QString autoPictureCommand(int pageIndex, const QString &planId, const QString &columnId,
                           const QString &imageUrl, const QString &questionId, double imgWidth,
                           double imgHeight)
{
    // The four texts are escaped before splicing, so a quote or backslash in them cannot close the
    // JSON string early. The sizes use general format, unlike pictureCommand.
    return QStringLiteral("{\"command\":\"autoPicture\",\"domain\":\"draw\",\"content\":{"
                          "\"pageIndex\":\"%1\",\"planId\":\"%2\",\"columnId\":\"%3\","
                          "\"imageUrl\":\"%4\",\"questionId\":\"%5\",\"imgWidth\":\"%6\","
                          "\"imgHeight\":\"%7\"}}")
        .arg(QString::number(pageIndex), JsonText::escaped(planId), JsonText::escaped(columnId), JsonText::escaped(imageUrl), JsonText::escaped(questionId),
             QString::number(imgWidth), QString::number(imgHeight));
}

QString columnCommand(int pageIndex, const QString &planId, const QString &columnId)
{
    return QStringLiteral("{\"command\":\"column\",\"domain\":\"draw\",\"content\":{"
                          "\"pageIndex\":\"%1\",\"planId\":\"%2\",\"columnId\":\"%3\"}}")
        .arg(QString::number(pageIndex), JsonText::escaped(planId), JsonText::escaped(columnId));
}

double commandY(double viewY, const BoardGeometry &board)
{
    // The negated comparison sends NaN, zero and negative board heights to the unchanged path.
    if (!(board.boardHeight > 0.0))
        return viewY;
    // Example: H 600, Himg 1800 (so M 1800), offsetY 0.5, view y 0.2 gives 600 * 0.7 / 1800 =
    // 0.2333.
    return board.boardHeight * (viewY + board.offsetY) / board.extent();
}

double viewY(double commandY, const BoardGeometry &board)
{
    if (!(board.boardHeight > 0.0))
        return commandY;
    // Inverse of commandY: with the same geometry, command y 0.2333 gives (1800 * 0.2333 - 600 *
    // 0.5) / 600 = 0.2 again.
    return (board.extent() * commandY - board.boardHeight * board.offsetY) / board.boardHeight;
}

QPointF commandPoint(const QPointF &viewPoint, const BoardGeometry &board)
{
    // Only y depends on the picture and the scroll; x is the same in both unit systems.
    return QPointF(viewPoint.x(), commandY(viewPoint.y(), board));
}

QPointF viewPoint(const QPointF &commandPoint, const BoardGeometry &board)
{
    return QPointF(commandPoint.x(), viewY(commandPoint.y(), board));
}

QVector<QPointF> commandPoints(const QVector<QPointF> &viewPoints, const BoardGeometry &board)
{
    QVector<QPointF> result;
    result.reserve(viewPoints.size());
    for (const QPointF &p : viewPoints)
        result.append(commandPoint(p, board));
    return result;
}

QVector<QPointF> viewPoints(const QVector<QPointF> &commandPoints, const BoardGeometry &board)
{
    QVector<QPointF> result;
    result.reserve(commandPoints.size());
    for (const QPointF &p : commandPoints)
        result.append(viewPoint(p, board));
    return result;
}

QVector<QVector<QPointF>> strokeChunks(const QVector<QPointF> &points)
{
    QVector<QVector<QPointF>> chunks;
    const int n = points.size();
    // Empty and one-point strokes give no chunk, so strokeCommands returns an empty list for them.
    if (n < 2)
        return chunks;
    // For n = 80, last = 79 / 35 = 2, giving chunks 0..37, 35..72 and 70..79. Each later chunk
    // repeats the last three points of the one before.
    const int last = (n - 1) / kChunkStep;
    chunks.reserve(last + 1);
    for (int i = 0; i <= last; ++i) {
        const int begin = kChunkStep * i;
        const int end = qMin(begin + kChunkPoints, n);
        chunks.append(points.mid(begin, end - begin));
    }
    return chunks;
}

QString widthText(double width)
{
    // General format with six significant digits drops trailing zeros, e.g. 0.0009770001 gives
    // "0.000977" and 0.5 gives "0.5".
    return QString::number(width, 'g', 6);
}

QString widthType(double width)
{
    // Compared as written in the command, so a width that reads as a preset
    // on the wire is tagged as that preset.
    const QString text = widthText(width);
    if (text == widthText(kThinWidth))
        return QStringLiteral("0");
    if (text == widthText(kMediumWidth))
        return QStringLiteral("1");
    if (text == widthText(kThickWidth))
        return QStringLiteral("2");
    return QString();
}

QString colorText(const QColor &color)
{
    // QColor::name gives "#rrggbb" in lower case; dropping the first character leaves the six hex
    // digits, and alpha is never written.
    return color.name().mid(1);
}

QString trailCommand(const QVector<QPointF> &commandPoints, double width, const QColor &color,
                     bool eraser)
{
    // Width and colour are strings in the JSON. An eraser always writes white, whatever colour is
    // chosen.
    QJsonObject content{
        {QStringLiteral("trail"), pointArray(commandPoints)},
        {QStringLiteral("width"), widthText(width)},
        {QStringLiteral("color"), eraser ? QStringLiteral("ffffff") : colorText(color)},
        {QStringLiteral("type"), eraser ? QStringLiteral("eraser") : QStringLiteral("pencil")}};
    if (!eraser) {
        const QString type = widthType(width);
        if (!type.isEmpty())
            content.insert(QStringLiteral("widthType"), type);
    }
    QString text = compact(drawCommand(QStringLiteral("trail"), content));
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

QStringList strokeCommands(const QVector<QPointF> &viewPoints, const BoardGeometry &board,
                           double width, const QColor &color, bool eraser)
{
    QStringList commands;
    // Chunks are cut in view units, then each is mapped to command units with the same geometry,
    // giving one command per chunk in stroke order.
    const QVector<QVector<QPointF>> chunks = strokeChunks(viewPoints);
    commands.reserve(chunks.size());
    for (const QVector<QPointF> &chunk : chunks)
        commands.append(trailCommand(commandPoints(chunk, board), width, color, eraser));
    return commands;
}

QString polygonCommand(const QVector<QPointF> &commandPoints, const QColor &color)
{
    // Polygons always carry the fixed shape width, and have no type or widthType.
    const QJsonObject content{{QStringLiteral("trail"), pointArray(commandPoints)},
                              {QStringLiteral("width"), widthText(kShapeWidth)},
                              {QStringLiteral("color"), colorText(color)}};
    return compact(drawCommand(QStringLiteral("polygon"), content));
}

QString ellipseCommand(double rectX, double rectY, double rectWidth, double rectHeight,
                       double angle, const QColor &color)
{
    // rectY is written exactly as given, so the caller must already have converted it to command
    // units.
    const QJsonObject content{{QStringLiteral("rectX"), fixed6(rectX)},
                              {QStringLiteral("rectY"), fixed6(rectY)},
                              {QStringLiteral("rectWidth"), fixed6(rectWidth)},
                              {QStringLiteral("rectHeight"), fixed6(rectHeight)},
                              {QStringLiteral("angle"), fixed6(angle)},
                              {QStringLiteral("width"), widthText(kShapeWidth)},
                              {QStringLiteral("color"), colorText(color)}};
    return compact(drawCommand(QStringLiteral("ellipse"), content));
}

DrawCommand parseDrawCommand(const QString &command)
{
    // Converted to UTF-8 once, so both readers work on the same bytes.
    return parseDrawCommand(command.toUtf8());
}

DrawCommand parseDrawCommand(const QByteArray &utf8)
{
    DrawCommand result;
    // When the fast reader declines, its partly filled result is dropped and the Qt reader starts
    // from a fresh DrawCommand.
    if (FastJson::readDrawCommand(utf8.constData(), utf8.size(), &result))
        return result;
    // Texts the fast reader declines: QJsonDocument decides (and rejects
    // nearly all of them).
    return parseDrawCommandWithQt(utf8);
}

DrawCommand parseDrawCommandWithQt(const QByteArray &utf8)
{
    DrawCommand result;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    // Parse errors, arrays and scalars all leave kind Invalid with every field at its default.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return result;
    const QJsonObject object = doc.object();
    // A missing or non-string domain reads as empty and is rejected the same way.
    if (object.value(QStringLiteral("domain")).toString() != QLatin1String("draw"))
        return result;

    result.command = object.value(QStringLiteral("command")).toString();
    const QJsonObject content = object.value(QStringLiteral("content")).toObject();
    // width and colour are read for every kind. width may be a JSON number or its decimal text,
    // but a numeric colour reads as empty because only toString is used.
    result.width = JsonText::number(content.value(QStringLiteral("width")));
    result.color = content.value(QStringLiteral("color")).toString();

    const auto readPoints = [&content]() {
        QVector<QPointF> points;
        const QJsonArray trail = content.value(QStringLiteral("trail")).toArray();
        points.reserve(trail.size());
        for (const QJsonValue &v : trail) {
            const QJsonObject p = v.toObject();
            // A trail entry that is not an object, or lacks x or y, gives 0 for that coordinate
            // instead of being skipped, so the point count always equals the array length.
            points.append(QPointF(JsonText::number(p.value(QStringLiteral("x"))),
                                  JsonText::number(p.value(QStringLiteral("y")))));
        }
        return points;
    };

    if (result.command == QLatin1String("trail")) {
        result.kind = DrawCommand::Trail;
        result.points = readPoints();
        // Any type other than "pencil", including a missing one, replays as an eraser.
        result.eraser = content.value(QStringLiteral("type")).toString() != QLatin1String("pencil");
    } else if (result.command == QLatin1String("polygon")) {
        result.kind = DrawCommand::Polygon;
        result.points = readPoints();
    } else if (result.command == QLatin1String("ellipse")) {
        result.kind = DrawCommand::Ellipse;
        result.rect = QRectF(JsonText::number(content.value(QStringLiteral("rectX"))),
                             JsonText::number(content.value(QStringLiteral("rectY"))),
                             JsonText::number(content.value(QStringLiteral("rectWidth"))),
                             JsonText::number(content.value(QStringLiteral("rectHeight"))));
        result.angle = JsonText::number(content.value(QStringLiteral("angle")));
    } else {
        // A draw command with an unknown name still gets a kind, which separates it from text that
        // is not a draw command at all.
        result.kind = DrawCommand::Other;
    }
    return result;
}

int pointsOverLimit(const QString &command, int maxPoints)
{
    // Every point is an object, and so are the command and its content.
    if (command.count(QLatin1Char('{')) <= maxPoints + 2)
        return 0;
    // Example: with maxPoints 10000, up to 10002 braces return 0 without parsing. Above that the
    // full parse runs, and only the real point count decides.
    const int points = parseDrawCommand(command).points.size();
    return points > maxPoints ? points : 0;
}

} // namespace TrailCommands
