/*
 * Tests the TrailCommands builders and parser. The page and control builders must give exact
 * texts, including key order and numbers written as strings. Strokes are split into overlapping
 * chunks. Preset widths add a widthType. Y values are mapped between view and command space when a
 * picture is taller than the board. parseDrawCommand reads back what the builders write and
 * returns Invalid for anything else. BoardGeometry is board height, picture height and scroll
 * offset, in that order.
 */
#include "whiteboard/model/trailcommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace TrailCommands;

namespace {

// Points whose x is their index, so a chunk shows which points it holds.
QVector<QPointF> indexedPoints(int n)
{
    QVector<QPointF> points;
    for (int i = 0; i < n; ++i)
        points.append(QPointF(i, 0.5));
    return points;
}

// Returns the "content" object of a command text. A text that does not parse gives an empty
// object, so every lookup then yields an undefined value.
QJsonObject contentOf(const QString &command)
{
    return QJsonDocument::fromJson(command.toUtf8()).object().value("content").toObject();
}

using ChunkRanges = QList<QPair<int, int>>;   // first and last index per chunk

} // namespace

class TestTrailCommands : public QObject
{
    Q_OBJECT

private slots:
    void chunks_data();
    void chunks();
    void pageCommandTexts_data();
    void pageCommandTexts();
    void trailTextBeforeAnyBrushChoice();
    void widthType_data();
    void widthType();
    void eraserStroke();
    void shapeTexts();
    void normalisation_data();
    void normalisation();
    void longPictureStrokeLandsOnSamePictureSpot();
    void strokeCommandsChunkAndNormalise();
    void parseReadsWhatWasBuilt();
    void parseRejectsOtherInput_data();
    void parseRejectsOtherInput();
};

// The rows show the rule. Chunks start every 35 points while the start is below the point count,
// and each chunk runs up to 37 points past its start or to the last point. A stroke of fewer than
// two points gives no chunk.
void TestTrailCommands::chunks_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<ChunkRanges>("ranges");

    using R = ChunkRanges;
    QTest::newRow("a click is not sent") << 1 << R{};
    QTest::newRow("empty") << 0 << R{};
    QTest::newRow("two points") << 2 << R{{0, 1}};
    QTest::newRow("35 points fit one chunk") << 35 << R{{0, 34}};
    // A stroke of 36 points needs a second chunk holding the last point alone.
    QTest::newRow("36 points") << 36 << R{{0, 35}, {35, 35}};
    // With 38 points the first chunk holds all of them. The second chunk starts at index 35 and
    // repeats indices 35 to 37.
    QTest::newRow("38 points") << 38 << R{{0, 37}, {35, 37}};
    // Starts at 0, 35 and 70. The first two chunks hold 38 points each and overlap the next chunk
    // by three, and the last chunk runs from 70 to 73.
    QTest::newRow("74 points overlap by three") << 74 << R{{0, 37}, {35, 72}, {70, 73}};
}

void TestTrailCommands::chunks()
{
    QFETCH(int, points);
    QFETCH(ChunkRanges, ranges);

    // Because each point's x is its index, the first and last x of a chunk name the range it
    // covers.
    const QVector<QVector<QPointF>> chunks = strokeChunks(indexedPoints(points));
    QCOMPARE(chunks.size(), ranges.size());
    for (int i = 0; i < chunks.size(); ++i) {
        QVERIFY(chunks.at(i).size() <= kChunkPoints);
        QCOMPARE(int(chunks.at(i).first().x()), ranges.at(i).first);
        QCOMPARE(int(chunks.at(i).last().x()), ranges.at(i).second);
        // The size check makes sure the chunk is one contiguous run, with no gaps between its
        // ends.
        QCOMPARE(chunks.at(i).size(), ranges.at(i).second - ranges.at(i).first + 1);
    }
}

void TestTrailCommands::pageCommandTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    // Page numbers are written as strings, and some builders put "command" before "domain", so the
    // texts are compared whole.
    QTest::newRow("undo") << undoCommand(3)
        << R"({"domain":"draw","command":"undo","content":{"pageIndex":"3"}})";
    QTest::newRow("add page") << addPageCommand(0)
        << R"({"domain":"page","command":"insert","content":{"page":"0"}})";
    QTest::newRow("delete page") << deletePageCommand(2)
        << R"({"domain":"page","command":"delete","content":{"page":"2"}})";
    QTest::newRow("goto") << gotoPageCommand(12)
        << R"({"domain":"page","command":"goto","content":{"page":"12"}})";
    QTest::newRow("clear") << clearCommand(1)
        << R"({"domain":"draw","command":"clear","content":{"page":"1"}})";
    QTest::newRow("picture with six decimals")
        << pictureCommand(2, "http://host/a.png", 0.5, 1.25)
        << R"({"domain":"draw","command":"picture","content":{"pageIndex":"2","url":"http://host/a.png","width":"0.500000","height":"1.250000"}})";
    // offsetY keeps the digits it needs (1.5 and 0), while offsetX and zoomRate are always "0" and
    // "1".
    QTest::newRow("zoomInOut") << zoomInOutCommand(1.5)
        << R"({"command":"zoomInOut","domain":"control","content":{"offsetX":"0","offsetY":"1.5","zoomRate":"1"}})";
    QTest::newRow("zoomInOut at the top") << zoomInOutCommand(0)
        << R"({"command":"zoomInOut","domain":"control","content":{"offsetX":"0","offsetY":"0","zoomRate":"1"}})";
    // Image sizes are written without padding: 1 becomes "1" and 2.5 becomes "2.5".
    QTest::newRow("autoPicture")
        << autoPictureCommand(1, "11", "22", "http://host/h.jpg", "33", 1, 2.5)
        << R"({"command":"autoPicture","domain":"draw","content":{"pageIndex":"1","planId":"11","columnId":"22","imageUrl":"http://host/h.jpg","questionId":"33","imgWidth":"1","imgHeight":"2.5"}})";
    QTest::newRow("column") << columnCommand(4, "11", "22")
        << R"({"command":"column","domain":"draw","content":{"pageIndex":"4","planId":"11","columnId":"22"}})";
}

void TestTrailCommands::pageCommandTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestTrailCommands::trailTextBeforeAnyBrushChoice()
{
    // The board's initial width 0.000997 is no preset: no "widthType".
    const QString text = trailCommand({QPointF(0.1, 0.2), QPointF(0.3, 0.4)}, 0.000997,
                                      QColor("#000000"), false);
    // Keys come out in alphabetical order at both levels, coordinates with six decimals, and the
    // color as lowercase hex without a '#'.
    QCOMPARE(text,
             QStringLiteral(R"({"command":"trail","content":{"color":"000000","trail":[{"x":"0.100000","y":"0.200000"},{"x":"0.300000","y":"0.400000"}],"type":"pencil","width":"0.000997"},"domain":"draw"})"));
}

// The three preset widths map to widthType "0", "1" and "2". Any other width leaves the key out,
// and 0.005 is written "0.005", not padded to six places.
void TestTrailCommands::widthType_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("widthText");
    QTest::addColumn<QString>("widthType");   // empty: the key is absent

    QTest::newRow("thin preset") << 0.000977 << "0.000977" << "0";
    QTest::newRow("medium preset") << 0.003906 << "0.003906" << "1";
    QTest::newRow("thick preset") << 0.007812 << "0.007812" << "2";
    QTest::newRow("initial width") << 0.000997 << "0.000997" << "";
    QTest::newRow("other width") << 0.005 << "0.005" << "";
}

void TestTrailCommands::widthType()
{
    QFETCH(double, width);
    QFETCH(QString, widthText);
    QFETCH(QString, widthType);

    const QJsonObject content = contentOf(
        trailCommand({QPointF(0, 0), QPointF(1, 1)}, width, QColor("#FF0000"), false));
    QCOMPARE(content.value("width").toString(), widthText);
    // Checking contains separately tells an absent key apart from an empty value, since a missing
    // key also reads as an empty string.
    QCOMPARE(content.contains("widthType"), !widthType.isEmpty());
    QCOMPARE(content.value("widthType").toString(), widthType);
    QCOMPARE(content.value("color").toString(), QStringLiteral("ff0000"));
    QCOMPARE(content.value("type").toString(), QStringLiteral("pencil"));
}

void TestTrailCommands::eraserStroke()
{
    // Even at a preset width an eraser stroke carries no "widthType".
    const QString text = trailCommand({QPointF(0, 0), QPointF(1, 1)}, 0.003906, QColor("#ff0000"),
                                      true);
    // The red pen color is replaced by white, and the text is checked to have no spaces at all.
    const QJsonObject content = contentOf(text);
    QCOMPARE(content.value("color").toString(), QStringLiteral("ffffff"));
    QCOMPARE(content.value("type").toString(), QStringLiteral("eraser"));
    QVERIFY(!content.contains("widthType"));
    QVERIFY(!text.contains(' '));
}

void TestTrailCommands::shapeTexts()
{
    // Shapes always carry the thin outline width, whatever the pen.
    QCOMPARE(polygonCommand({QPointF(0.1, 0.2), QPointF(0.3, 0.25)}, QColor("#00AEEF")),
             QStringLiteral(R"({"command":"polygon","content":{"color":"00aeef","trail":[{"x":"0.100000","y":"0.200000"},{"x":"0.300000","y":"0.250000"}],"width":"0.000977"},"domain":"draw"})"));
    QCOMPARE(ellipseCommand(0.1, 0.2, 0.3, 0.4, 45, QColor("#ffd800")),
             QStringLiteral(R"({"command":"ellipse","content":{"angle":"45.000000","color":"ffd800","rectHeight":"0.400000","rectWidth":"0.300000","rectX":"0.100000","rectY":"0.200000","width":"0.000977"},"domain":"draw"})"));
}

// offsetY is in board heights, and viewY and commandY are fractions. When the picture is taller
// than the board, commandY = (viewY + offsetY) * boardHeight / imageHeight. A picture that fits
// the board, or a board height of zero, leaves y as it is.
void TestTrailCommands::normalisation_data()
{
    QTest::addColumn<double>("boardHeight");
    QTest::addColumn<double>("imageHeight");
    QTest::addColumn<double>("offsetY");
    QTest::addColumn<double>("viewY");
    QTest::addColumn<double>("commandY");

    QTest::newRow("no picture") << 600.0 << 0.0 << 0.0 << 0.25 << 0.25;
    QTest::newRow("short picture") << 600.0 << 300.0 << 0.0 << 0.25 << 0.25;
    // A picture 2.5 board heights high scrolled by one board height.
    QTest::newRow("long picture, top of view") << 600.0 << 1500.0 << 1.0 << 0.0 << 0.4;
    QTest::newRow("long picture, bottom of view") << 600.0 << 1500.0 << 1.0 << 1.0 << 0.8;
    // Without scrolling, 0.5 * 0.4 = 0.2.
    QTest::newRow("long picture, not scrolled") << 600.0 << 1500.0 << 0.0 << 0.5 << 0.2;
    QTest::newRow("no board height yet") << 0.0 << 1500.0 << 1.0 << 0.3 << 0.3;
}

void TestTrailCommands::normalisation()
{
    QFETCH(double, boardHeight);
    QFETCH(double, imageHeight);
    QFETCH(double, offsetY);
    QFETCH(double, viewY);
    QFETCH(double, commandY);

    const BoardGeometry board{boardHeight, imageHeight, offsetY};
    // Both directions are checked within a small tolerance for floating-point error, so viewY must
    // undo commandY for each row.
    QVERIFY(qAbs(TrailCommands::commandY(viewY, board) - commandY) < 1e-12);
    QVERIFY(qAbs(TrailCommands::viewY(commandY, board) - viewY) < 1e-12);
    const QPointF p = commandPoint(QPointF(0.7, viewY), board);
    // Only y is mapped; x passes through unchanged.
    QCOMPARE(p.x(), 0.7);
}

void TestTrailCommands::longPictureStrokeLandsOnSamePictureSpot()
{
    // Made on a 600 px board, replayed on a 900 px board scrolled the same way
    // (the picture scales with the board): the point lands at the top of the view.
    const BoardGeometry small{600, 1500, 1.0};
    const BoardGeometry large{900, 2250, 1.0};
    // On the small board: (0 + 1) * 600 / 1500 = 0.4. Back on the large board: 0.4 * 2250 / 900 -
    // 1 = 0.
    const double y = TrailCommands::commandY(0.0, small);
    QCOMPARE(y, 0.4);
    QVERIFY(qAbs(TrailCommands::viewY(y, large)) < 1e-12);
    // Scrolled back to the top, the same spot is one board height down.
    const BoardGeometry top{900, 2250, 0.0};
    QVERIFY(qAbs(TrailCommands::viewY(y, top) - 1.0) < 1e-12);
}

void TestTrailCommands::strokeCommandsChunkAndNormalise()
{
    // 36 points give two chunks, the second holding only index 35, whose x is 0.35.
    QVector<QPointF> stroke;
    for (int i = 0; i < 36; ++i)
        stroke.append(QPointF(i / 100.0, 0.0));
    // The y of 0 at one board height of scroll on a 2.5-times picture becomes 0.4 in every chunk.
    const QStringList commands = strokeCommands(stroke, BoardGeometry{600, 1500, 1.0}, 0.003906,
                                                QColor(Qt::black), false);
    QCOMPARE(commands.size(), 2);
    const QJsonArray first = contentOf(commands.at(0)).value("trail").toArray();
    const QJsonArray second = contentOf(commands.at(1)).value("trail").toArray();
    QCOMPARE(first.size(), 36);
    QCOMPARE(second.size(), 1);
    QCOMPARE(second.at(0).toObject().value("x").toString(), QStringLiteral("0.350000"));
    QCOMPARE(second.at(0).toObject().value("y").toString(), QStringLiteral("0.400000"));
    // 0.003906 is the medium preset, and the last chunk carries widthType "1" as well.
    QCOMPARE(contentOf(commands.at(1)).value("widthType").toString(), QStringLiteral("1"));
}

// The eraser trail reads back as white with its width and points intact. A one-point polygon still
// parses, even though chunking would drop a one-point stroke. A clear command parses as Other, not
// Invalid.
void TestTrailCommands::parseReadsWhatWasBuilt()
{
    const DrawCommand trail = parseDrawCommand(
        trailCommand({QPointF(0.1, 0.2), QPointF(0.3, 0.4)}, 0.02, QColor(Qt::red), true));
    QCOMPARE(trail.kind, DrawCommand::Trail);
    QCOMPARE(trail.points, (QVector<QPointF>{QPointF(0.1, 0.2), QPointF(0.3, 0.4)}));
    QCOMPARE(trail.width, 0.02);
    QVERIFY(trail.eraser);
    QCOMPARE(trail.color, QStringLiteral("ffffff"));

    const DrawCommand pencil = parseDrawCommand(
        trailCommand({QPointF(0, 0), QPointF(1, 1)}, 0.000977, QColor(Qt::blue), false));
    QVERIFY(!pencil.eraser);
    QCOMPARE(pencil.color, QStringLiteral("0000ff"));

    const DrawCommand ellipse = parseDrawCommand(ellipseCommand(0.1, 0.2, 0.3, 0.4, 30, Qt::red));
    QCOMPARE(ellipse.kind, DrawCommand::Ellipse);
    QCOMPARE(ellipse.rect, QRectF(0.1, 0.2, 0.3, 0.4));
    QCOMPARE(ellipse.angle, 30.0);

    const DrawCommand polygon = parseDrawCommand(polygonCommand({QPointF(0.5, 0.5)}, Qt::red));
    QCOMPARE(polygon.kind, DrawCommand::Polygon);
    QCOMPARE(polygon.points.size(), 1);

    QCOMPARE(parseDrawCommand(clearCommand(0)).kind, DrawCommand::Other);
}

// Broken JSON, an array root, a command from another domain and an empty text must all give
// Invalid rather than Other.
void TestTrailCommands::parseRejectsOtherInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("not JSON") << "{";
    QTest::newRow("array") << "[1,2]";
    QTest::newRow("other domain") << zoomInOutCommand(1);
    QTest::newRow("empty") << "";
}

void TestTrailCommands::parseRejectsOtherInput()
{
    QFETCH(QString, text);
    QCOMPARE(parseDrawCommand(text).kind, DrawCommand::Invalid);
}

QTEST_APPLESS_MAIN(TestTrailCommands)
#include "tst_trailcommands.moc"
