/*
 * Checks a TrailBoard, through the Board driver, against both screen pixels and the texts it
 * sends. Every test builds its own Board on a new SocketHandler, but all handlers share the
 * StudentData and TemporaryParameter singletons and one picture object. initTestCase fixes the
 * board at 800x600 with own user 1001. init resets the start-class and first-student flags and the
 * picture height that some tests change. Drawing goes in through drawThrough, press, move and
 * release, and through drawRemoteLine or drawPage for replays. Results are read from layerImage, a
 * painted view, board.sent and texts(command), and from signal spies.
 */
#include "boarddriver.h"
#include "connection/sockethandler.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/trailboard.h"
#include "whiteboard/model/trailcommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace BoardDriver;

namespace {

// Returns the highest alpha in the (2r+1)-square around the truncated point, skipping pixels
// outside the image. With radius 2 that is 25 pixels, which absorbs antialiasing and sub-pixel
// placement.
int alphaNear(const QImage &image, QPointF p, int radius = 2)
{
    int best = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (image.valid(int(p.x()) + dx, int(p.y()) + dy))
                best = qMax(best, qAlpha(image.pixel(int(p.x()) + dx, int(p.y()) + dy)));
    return best;
}

QJsonObject content(const QString &command)
{
    // Parses a sent command and returns its "content" object. Text that is not JSON gives an empty
    // object.
    return QJsonDocument::fromJson(command.toUtf8()).object().value("content").toObject();
}

} // namespace

// Pixel, protocol, paging and signal-forwarding checks on single boards, with the singletons
// shared between tests.
class TestTrailBoard : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    GetOffsetImage *m_images = nullptr;

    // A fresh handler over the shared singletons; each test's Board is given this pointer.
    SocketHandler *newHandler()
    {
        return new SocketHandler(StudentData::instance(), TemporaryParameter::instance(), LinkTimings(), false, false);
    }

private slots:
    void initTestCase()
    {
        StudentData::instance()->m_boardHeight = 600;
        StudentData::instance()->m_boardWidth = 800;
        // Id 1001 is the one expected in the enterRoom text and in the auth-map test.
        StudentData::instance()->m_selfUser.id = QStringLiteral("1001");
        m_images = newBoardImages(m_root.path(), this);
    }

    void init()
    {
        // Tests below change these singleton flags, so each test starts with them false.
        TemporaryParameter::instance()->m_isStartClass = false;
        TemporaryParameter::instance()->m_isFirstStudent = false;
        // The long-picture test sets 1500 and page display changes it, so it goes back to one
        // board height.
        m_images->setImageHeight(600);
    }

    void strokePixelsLandOnItsPoints()
    {
        Board board(newHandler(), m_images);
        board.changeBrushSize(0.007812);
        board.drawThrough(line(QPointF(100, 300), QPointF(700, 300), 20));
        const QImage layer = board.layerImage();
        // Strong ink at the middle and near the end (x 650) of the 100-700 line. Nothing 50 px
        // above it and nothing past its end at 750.
        QVERIFY(alphaNear(layer, QPointF(400, 300)) > 200);
        QVERIFY(alphaNear(layer, QPointF(650, 300)) > 200);
        QCOMPARE(alphaNear(layer, QPointF(400, 250)), 0);
        QCOMPARE(alphaNear(layer, QPointF(750, 300)), 0);

        // paint() shows the layer over whatever lies below.
        QImage view(800, 600, QImage::Format_ARGB32_Premultiplied);
        view.fill(Qt::white);
        QPainter painter(&view);
        board.paint(&painter);
        painter.end();
        // The stroke is dark, so its red channel stays low on white. Areas away from the stroke
        // keep the exact background.
        QVERIFY(qRed(view.pixel(400, 300)) < 60);
        QCOMPARE(view.pixel(400, 100), QColor(Qt::white).rgba());
    }

    void remoteReplayCoincidesWithLocalStroke()
    {
        Board local(newHandler(), m_images);
        local.changeBrushSize(0.007812);
        QVector<QPointF> points;
        // A sine wave of 80 points, x from 100 to 653, y between 150 and 450.
        for (int i = 0; i < 80; ++i)
            points << QPointF(100 + i * 7, 300 + 150 * std::sin(i / 8.0));
        local.drawThrough(points);
        QCOMPARE(local.texts("trail").size(), 3);   // 80 points: chunks 0-37, 35-72, 70-79

        Board remote(newHandler(), m_images);
        // Replays the sent chunks on a second board, which must match the local drawing with fewer
        // than 1 in 50 inked pixels differing.
        for (const QString &command : local.texts("trail"))
            remote.drawRemoteLine(command);
        const QImage a = local.layerImage();
        const QImage b = remote.layerImage();
        int inked = 0;
        int differ = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const bool inA = qAlpha(a.pixel(x, y)) > 128;
                const bool inB = qAlpha(b.pixel(x, y)) > 128;
                inked += inA ? 1 : 0;
                differ += inA != inB ? 1 : 0;
            }
        }
        // At least 2000 inked pixels keep the 1/50 ratio meaningful.
        QVERIFY(inked > 2000);
        QVERIFY2(differ * 50 < inked, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differ).arg(inked)));
    }

    void eraserClearsStrokesButNotThePicture()
    {
        Board board(newHandler(), m_images);
        board.changeBrushSize(0.007812);
        board.drawThrough(line(QPointF(100, 300), QPointF(700, 300), 20));
        // Type 2 is the big eraser (size 0.03, per the choices table). The vertical pass crosses
        // the line at x 400.
        board.setCursorShapeTypes(2);
        board.drawThrough(line(QPointF(400, 100), QPointF(400, 500), 20));
        QCOMPARE(alphaNear(board.layerImage(), QPointF(400, 300)), 0);
        QVERIFY(alphaNear(board.layerImage(), QPointF(200, 300)) > 200);

        // The picture below the board still shows through the hole.
        QImage view(800, 600, QImage::Format_ARGB32_Premultiplied);
        // Blue stands in for the picture under the board. An exact blue pixel shows the eraser
        // makes the layer transparent, even though it is sent with colour "ffffff".
        view.fill(Qt::blue);
        QPainter painter(&view);
        board.paint(&painter);
        painter.end();
        QCOMPARE(view.pixel(400, 300), QColor(Qt::blue).rgba());

        const QStringList trails = board.texts("trail");
        // The last trail chunk is the eraser's. It carries the big eraser's width and no
        // widthType.
        const QJsonObject eraser = content(trails.last());
        QCOMPARE(eraser.value("type").toString(), QStringLiteral("eraser"));
        QCOMPARE(eraser.value("color").toString(), QStringLiteral("ffffff"));
        QCOMPARE(eraser.value("width").toString(), QStringLiteral("0.03"));
        QVERIFY(!eraser.contains("widthType"));

        // A re-render replays the eraser as well.
        board.onCtentsSizeChanged();
        QCOMPARE(alphaNear(board.layerImage(), QPointF(400, 300), 1), 0);
    }

    // A page shown again comes from the layer cache and has the pixels of a
    // fresh replay; a remote stroke, an undo, a clear or a resize makes the
    // board replay (all or the new tail) instead of showing a stale layer.
    void cachedPageMatchesAFreshReplay()
    {
        // Three-point strokes that shift with i, alternating red and blue. The last argument is
        // true for i = 4, 9, 14 and 19, so pages mix both kinds.
        const auto stroke = [](int i) {
            return TrailCommands::trailCommand({{0.1 + 0.02 * i, 0.2}, {0.3 + 0.02 * i, 0.5}, {0.5, 0.2 + 0.03 * i}},
                                               0.003906, i % 2 ? Qt::red : Qt::blue, i % 5 == 4);
        };
        // A page of strokes from..to-1, all with sender "9".
        const auto pageOf = [&](int from, int to) {
            MessageModel page;
            for (int i = from; i < to; ++i)
                page.commands.append(Msg(stroke(i), QStringLiteral("9")));
            return page;
        };
        // Reference pixels: the same page replayed on a new board of the given size.
        const auto fresh = [&](const MessageModel &page, QSizeF size = QSizeF(800, 600)) {
            Board other(newHandler(), m_images);
            other.setSize(size);
            other.drawPage(page);
            return other.layerImage();
        };
        const MessageModel a = pageOf(0, 12);
        const MessageModel b = pageOf(12, 20);

        Board board(newHandler(), m_images);
        board.drawPage(a);
        // cacheKey identifies the image's data. Getting the same key after showing a, b and then a
        // again proves no replay happened.
        const qint64 firstShow = board.layerImage().cacheKey();
        board.drawPage(b);
        board.drawPage(a);
        QCOMPARE(board.layerImage().cacheKey(), firstShow);   // the cached layer itself, no replay
        QCOMPARE(board.layerCache().count(), 2);
        QCOMPARE(board.layerImage(), fresh(a));

        // A remote stroke lands on the layer; the page with it, shown again,
        // is the old layer plus that stroke.
        board.drawRemoteLine(stroke(30));
        MessageModel withRemote = a;
        withRemote.commands.append(Msg(stroke(30), QStringLiteral("9")));
        QCOMPARE(board.layerImage(), fresh(withRemote));
        board.drawPage(b);
        board.drawPage(withRemote);
        QCOMPARE(board.layerImage(), fresh(withRemote));
        // Guards against the previous comparisons passing for a layer that lacks the remote
        // stroke.
        QVERIFY(board.layerImage() != fresh(a));

        // Undo of that stroke: the page is shorter than the cached one.
        board.drawPage(a);
        QCOMPARE(board.layerImage(), fresh(a));
        // Undo of an older stroke: same length as a cached page, other texts.
        MessageModel undone = a;
        undone.commands.removeAt(5);
        board.drawPage(undone);
        QCOMPARE(board.layerImage(), fresh(undone));
        // Cleared.
        board.drawPage(MessageModel());
        QCOMPARE(board.layerImage(), fresh(MessageModel()));

        // Resized: replayed at the new size; back at the old size, cached again.
        board.drawPage(a);
        // Resizing needs a replay at 400x300. Returning to 800x600 must again equal a fresh
        // replay.
        board.setSize(QSizeF(400, 300));
        QCOMPARE(board.layerImage(), fresh(a, QSizeF(400, 300)));
        board.setSize(QSizeF(800, 600));
        QCOMPARE(board.layerImage(), fresh(a));
    }

    void resizeKeepsStrokesInPlace()
    {
        Board board(newHandler(), m_images);
        board.changeBrushSize(0.007812);
        // The local stroke runs along y 150, which is 0.25 of 600. The remote one in relative
        // units lies at 0.75, which is 450 px.
        board.drawThrough(line(QPointF(100, 150), QPointF(700, 150), 12));
        // A remote stroke lower down.
        const QString remote = TrailCommands::trailCommand({{0.2, 0.75}, {0.5, 0.75}, {0.8, 0.75}}, 0.007812, Qt::red, false);
        board.drawRemoteLine(remote);
        QVERIFY(alphaNear(board.layerImage(), QPointF(400, 450)) > 200);

        board.setSize(QSizeF(400, 300));
        const QImage small = board.layerImage();
        QCOMPARE(small.size(), QSize(400, 300));
        // After halving, the strokes are at 75 and 225, and the midpoint 150 between them stays
        // empty.
        QVERIFY(alphaNear(small, QPointF(200, 75)) > 100);    // local stroke at y = 0.25
        QVERIFY(alphaNear(small, QPointF(200, 225)) > 100);   // remote stroke at y = 0.75
        QCOMPARE(alphaNear(small, QPointF(200, 150)), 0);

        // Doubling puts the same strokes at 300 and 900.
        board.setSize(QSizeF(1600, 1200));
        QVERIFY(alphaNear(board.layerImage(), QPointF(800, 300)) > 100);
        QVERIFY(alphaNear(board.layerImage(), QPointF(800, 900)) > 100);
    }

    void chunkedCommandsAndTheirTexts()
    {
        Board board(newHandler(), m_images);
        // This line is sent in two chunks, 36 points and then 1. Each chunk is queued and none
        // asks for a redraw.
        board.drawThrough(line(QPointF(100, 100), QPointF(450, 100), 36));
        const QStringList trails = board.texts("trail");
        QCOMPARE(trails.size(), 2);
        for (const Sent &s : board.sent) {
            QVERIFY(s.queued);
            QVERIFY(!s.redraw);
        }
        const QJsonObject first = content(trails.at(0));
        QCOMPARE(first.value("trail").toArray().size(), 36);
        QCOMPARE(content(trails.at(1)).value("trail").toArray().size(), 1);
        // Before any brush choice the width is the initial one, without "widthType".
        QCOMPARE(first.value("width").toString(), QStringLiteral("0.000997"));
        QVERIFY(!first.contains("widthType"));
        QCOMPARE(first.value("color").toString(), QStringLiteral("000000"));
        QCOMPARE(first.value("type").toString(), QStringLiteral("pencil"));
        // x 100 over width 800 gives 0.125, written with six decimals.
        QCOMPARE(first.value("trail").toArray().at(0).toObject().value("x").toString(), QStringLiteral("0.125000"));
        // Commands are sent compact, with no spaces.
        QVERIFY(!trails.at(0).contains(' '));
        // Each chunk is also kept on the shown page, so a re-render repeats it.
        QCOMPARE(board.shownPage().commands.size(), 2);
        QCOMPARE(board.shownPage().commands.at(0).senderId, QStringLiteral("temp"));
        // And the handler's page holds them too (that is what undo works on).
        QCOMPARE(board.handler()->documents().currentPage().commands.size(), 2);

        board.sent.clear();
        // Colour index 3 is sent as "00aeef". Once a brush size has been chosen, widthType "1"
        // appears.
        board.setPenColor(3);
        board.changeBrushSize(0.003906);
        board.drawThrough(line(QPointF(100, 200), QPointF(300, 200), 5));
        const QJsonObject chosen = content(board.texts("trail").first());
        QCOMPARE(chosen.value("widthType").toString(), QStringLiteral("1"));
        QCOMPARE(chosen.value("color").toString(), QStringLiteral("00aeef"));

        // A click is neither drawn nor sent.
        board.sent.clear();
        // A press and release at the same point leaves nothing in sent.
        board.press(QPointF(50, 50));
        board.release(QPointF(50, 50));
        QVERIFY(board.sent.isEmpty());
    }

    void longPictureStrokesAreRelativeToThePicture()
    {
        Board board(newHandler(), m_images);
        m_images->setImageHeight(1500);            // 2.5 board heights
        // Scrolling by -1.0 board height gives offsetY 1.0, that is 600 px into the 1500 px
        // picture.
        board.getOffSetImage(0, -1.0, 1);          // scrolled by one board height
        QCOMPARE(board.offsetY(), 1.0);
        board.drawThrough(line(QPointF(100, 0), QPointF(400, 0), 4));
        const QJsonObject c = content(board.texts("trail").first());
        // Screen y 0 plus the 600 px offset, divided by the 1500 px picture height, gives 0.4.
        QCOMPARE(c.value("trail").toArray().at(0).toObject().value("y").toString(), QStringLiteral("0.400000"));
    }

    void pointerModeSendsEveryFifthMove()
    {
        Board board(newHandler(), m_images);
        // Type 4 is pointer mode, with operateStatus 0, so nothing is drawn.
        board.setCursorShapeTypes(4);
        QCOMPARE(board.penState().operateStatus, 0);
        QSignalSpy pointer(&board, &TrailBoard::sigCursorPointer);
        board.press(QPointF(105, 135));
        for (int i = 1; i <= 10; ++i)
            board.move(QPointF(105 + i, 135));
        board.release(QPointF(115, 135));
        const QStringList cursors = board.texts("cursor");
        // Three cursor texts: the press and, by the test's name, every fifth move. Positions go
        // out shifted by (-5, -35) and divided by the board size. The press at (105, 135) is sent
        // as X = 100/800, Y = 100/600, and the last at x 115 as 110/800. None are queued.
        QCOMPARE(cursors.size(), 3);
        QCOMPARE(cursors.at(0), QStringLiteral("0#{\"command\":\"cursor\",\"content\":{\"Y\":\"%1\",\"X\":\"%2\"},\"domain\":\"control\"}")
                                    .arg(QString::number(100.0 / 600), QString::number(100.0 / 800)));
        QVERIFY(cursors.at(2).contains(QStringLiteral("\"X\":\"%1\"").arg(QString::number(110.0 / 800))));
        for (const Sent &s : board.sent) {
            QVERIFY(!s.queued);
            QVERIFY(!s.redraw);
        }
        // 11 pointer signals, the first being the press at its shifted (100, 100).
        QCOMPARE(pointer.size(), 11);
        QCOMPARE(pointer.at(0).at(1).toInt(), 100);
        QCOMPARE(pointer.at(0).at(2).toInt(), 100);
        QVERIFY(board.texts("trail").isEmpty());
        QCOMPARE(alphaNear(board.layerImage(), QPointF(110, 135)), 0);
    }

    void cursorAndEraserChoices_data()
    {
        QTest::addColumn<int>("types");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<double>("eraser");
        // Each row maps a cursor type to operateStatus, cursor shape and eraser size: 1 is the
        // 0.02 eraser, 2 the 0.03 eraser, 4 the pointer with no eraser.
        QTest::newRow("small eraser") << 1 << 2 << 3 << 0.02;
        QTest::newRow("big eraser") << 2 << 2 << 2 << 0.03;
        QTest::newRow("pointer") << 4 << 0 << 4 << 0.0;
    }
    void cursorAndEraserChoices()
    {
        QFETCH(int, types);
        QFETCH(int, status);
        QFETCH(int, cursor);
        QFETCH(double, eraser);
        Board board(newHandler(), m_images);
        // The initial brush size, the same 0.000997 that unchosen strokes send as their width.
        QCOMPARE(board.penState().brushSize, 0.000997);
        board.setCursorShapeTypes(types);
        QCOMPARE(board.penState().operateStatus, status);
        QCOMPARE(board.penState().cursorShapeType, cursor);
        QCOMPARE(board.penState().eraserSize, eraser);
        // Choosing a brush size always returns to pen drawing: status 1 and cursor 1.
        board.changeBrushSize(0.000977);
        QCOMPARE(board.penState().operateStatus, 1);
        QCOMPARE(board.penState().cursorShapeType, 1);
    }

    void deletingCoursewarePageOnlyPrompts()
    {
        Board board(newHandler(), m_images);
        board.setCourseware(QStringLiteral("{\"domain\":\"draw\",\"command\":\"courware\",\"content\":{\"docId\":\"d1\",\"pageIndex\":\"1\",\"urls\":[\"http://127.0.0.1:1/a/p1.jpg\",\"http://127.0.0.1:1/a/p2.jpg\"]}}"));
        board.goPage(1);
        QCOMPARE(board.handler()->documents().currentPageIsCourseware(), true);
        const int pages = board.handler()->documents().pageCount();
        QSignalSpy courseware(&board, &TrailBoard::sigIsCourseWare);
        QSignalSpy prompts(&board, &TrailBoard::sigPromptInterface);
        board.sent.clear();
        // On a courseware page, delete only emits sigIsCourseWare. It sends nothing, prompts
        // nothing and leaves the page count unchanged.
        board.deletePage();
        QCOMPARE(courseware.size(), 1);
        QCOMPARE(prompts.size(), 0);
        QVERIFY(board.sent.isEmpty());
        QCOMPARE(board.handler()->documents().pageCount(), pages);

        // A blank page is deleted through the handler.
        board.goPage(0);
        board.deletePage();
        QCOMPARE(board.handler()->documents().pageCount(), pages - 1);
        QCOMPARE(courseware.size(), 1);
    }

    void pageDisplayAnnouncesPicture()
    {
        Board board(newHandler(), m_images);
        QSignalSpy url(&board, &TrailBoard::sigSendUrl);
        QSignalSpy current(&board, &TrailBoard::sigChangeCurrentPage);
        QSignalSpy total(&board, &TrailBoard::sigChangeTotalPage);
        QSignalSpy docId(&board, &TrailBoard::sigSendDocIDPageNo);
        // A question page with a picture. The 0.5 argument makes the picture 300 px high, half of
        // the 600 px board, and docId 77 comes from the url's query.
        MessageModel page(0, QStringLiteral("http://h/view?docId=77"), 1.0, 0.5, QStringLiteral("q1"));
        page.currentPage = 2;
        page.totalPage = 5;
        page.commands.append(Msg(TrailCommands::trailCommand({{0.1, 0.5}, {0.5, 0.5}, {0.9, 0.5}}, 0.007812, Qt::black, false), QStringLiteral("9")));
        board.drawPage(page);
        QCOMPARE(url.size(), 1);
        QCOMPARE(url.at(0).at(3).toBool(), true);   // question page with a picture
        QCOMPARE(current.at(0).at(0).toInt(), 2);
        QCOMPARE(total.at(0).at(0).toInt(), 5);
        QCOMPARE(docId.at(0).at(0).toString(), QStringLiteral("77"));
        QCOMPARE(m_images->imageHeight(), 300.0);   // half a board high
        QVERIFY(alphaNear(board.layerImage(), QPointF(400, 300)) > 200);

        // The next page replaces the layer.
        board.drawPage(MessageModel());
        QCOMPARE(alphaNear(board.layerImage(), QPointF(400, 300)), 0);
        QCOMPARE(url.at(1).at(3).toBool(), false);
        QCOMPARE(m_images->imageHeight(), 600.0);
    }

    void shapesFromPanelsAreDrawnAndSent()
    {
        Board board(newHandler(), m_images);
        board.drawLocalGraphic(QStringLiteral("{\"command\":\"polygon\",\"domain\":\"draw\",\"trail\":[{\"x\":\"0.1\",\"y\":\"0.5\"},{\"x\":\"0.9\",\"y\":\"0.5\"}]}"), 600, 0);
        QVERIFY(alphaNear(board.layerImage(), QPointF(400, 300)) > 0);
        QCOMPARE(content(board.texts("polygon").first()).value("trail").toArray().size(), 2);

        // The ellipse arrives scaled by 300/600, so its height 0.2 is sent as 0.1 while x is
        // unchanged. Its top-centre point is (0.1 + 0.25/2, 0.1) in relative units, that is (180,
        // 60).
        board.drawLocalGraphic(QStringLiteral("{\"angle\":\"0.000000\",\"command\":\"ellipse\",\"domain\":\"draw\",\"height\":\"0.200000\",\"width\":\"0.250000\",\"x\":\"0.100000\",\"y\":\"0.100000\"}"), 300, 0);
        const QJsonObject ellipse = content(board.texts("ellipse").first());
        QCOMPARE(ellipse.value("rectHeight").toString(), QStringLiteral("0.100000"));   // 0.2 * 300 / 600
        QCOMPARE(ellipse.value("rectX").toString(), QStringLiteral("0.100000"));
        QCOMPARE(board.shownPage().commands.size(), 2);
        QVERIFY(alphaNear(board.layerImage(), QPointF(0.225 * 800, 0.1 * 600)) > 0);

        board.sent.clear();
        // Malformed JSON is neither drawn nor sent.
        board.drawLocalGraphic(QStringLiteral("{broken"), 600, 0);
        QVERIFY(board.sent.isEmpty());
    }

    void uploadReplyBecomesPicturePage()
    {
        Board board(newHandler(), m_images);
        board.setPictureRate(0.5, 0.25);
        // A SUCCESS reply sends one queued, redrawing command for a new page 1 with width 0.5 from
        // the picture rate. The https url is sent and shown as http.
        board.upLoadSendUrlHttp(QStringLiteral("{\"message\":\"SUCCESS\",\"data\":{\"url\":\"https://cdn/p.png\"}}"));
        QCOMPARE(board.sent.size(), 1);
        QVERIFY(board.sent.at(0).queued && board.sent.at(0).redraw);
        const QJsonObject c = content(board.sent.at(0).text);
        QCOMPARE(c.value("url").toString(), QStringLiteral("http://cdn/p.png"));
        QCOMPARE(c.value("pageIndex").toString(), QStringLiteral("1"));
        QCOMPARE(c.value("width").toString(), QStringLiteral("0.5"));
        QCOMPARE(board.handler()->documents().pageCount(), 2);
        QCOMPARE(board.shownPage().url, QStringLiteral("http://cdn/p.png"));
        // A reply that is not JSON adds nothing.
        board.upLoadSendUrlHttp(QStringLiteral("not json"));
        QCOMPARE(board.sent.size(), 1);
    }

    void enterOrSyncPrompts_data()
    {
        QTest::addColumn<int>("sync");
        QTest::addColumn<bool>("inClass");
        QTest::addColumn<QStringList>("prompts");
        // Each row maps a sync code to the prompt codes emitted, depending on whether the lesson
        // has started. Code 5 emits nothing.
        QTest::newRow("0") << 0 << false << QStringList{"0"};
        QTest::newRow("2") << 2 << false << QStringList{"2", "23"};
        QTest::newRow("3 idle") << 3 << false << QStringList{"5"};
        QTest::newRow("3 in class") << 3 << true << QStringList{"3"};
        QTest::newRow("4") << 4 << false << QStringList{"51"};
        QTest::newRow("6") << 6 << false << QStringList{"6"};
        QTest::newRow("8 not first") << 8 << false << QStringList{};
        QTest::newRow("11 not first") << 11 << false << QStringList{"b_Online"};
        QTest::newRow("18") << 18 << false << QStringList{"lodingCourseFail"};
        QTest::newRow("88") << 88 << false << QStringList{"88"};
        QTest::newRow("unknown") << 5 << false << QStringList{};
        // The own user is the roster's type-"A" student.
        QTest::newRow("first student 2") << 2 << false << QStringList{"2", "22"};
        QTest::newRow("first student 3") << 3 << true << QStringList{"4"};
        QTest::newRow("first student 8") << 8 << false << QStringList{"8"};
        QTest::newRow("first student 11") << 11 << false << QStringList{"11"};
    }
    void enterOrSyncPrompts()
    {
        QFETCH(int, sync);
        QFETCH(bool, inClass);
        QFETCH(QStringList, prompts);
        TemporaryParameter::instance()->m_isStartClass = inClass;
        StudentData *data = StudentData::instance();
        const QList<Student> roster = data->m_students;
        // For "first student" rows the roster is briefly just the own user of type A.
        // updateFirstStudent sets the flag from it, and then the real roster is restored, so only
        // the flag differs.
        if (QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("first student"))) {
            Student self;
            self.id = data->m_selfUser.id;
            self.type = QStringLiteral("A");
            data->m_students = {self};
        }
        TemporaryParameter::instance()->updateFirstStudent(*data);
        data->m_students = roster;
        Board board(newHandler(), m_images);
        QSignalSpy spy(&board, &TrailBoard::sigPromptInterface);
        // Emitting the handler's signal directly exercises the board's connection to it.
        emit board.handler()->sigEnterOrSync(sync);
        QStringList got;
        for (const QList<QVariant> &args : spy)
            got << args.at(0).toString();
        QCOMPARE(got, prompts);
        // Sync 6 also sends one queued enterRoom for own user 1001 with auth "1".
        if (sync == 6) {
            QCOMPARE(board.sent.size(), 1);
            QCOMPARE(board.sent.at(0).text, QStringLiteral("{\"domain\":\"auth\",\"command\":\"enterRoom\",\"content\":{\"userId\":\"1001\",\"auth\":\"1\"}}"));
            QVERIFY(board.sent.at(0).queued);
        }
    }

    void emptyTrailReplayCompletesSynchronisation()
    {
        Board board(newHandler(), m_images);
        QSignalSpy prompts(&board, &TrailBoard::sigPromptInterface);
        QSignalSpy total(&board, &TrailBoard::sigChangeTotalPage);
        // An empty trail dump still completes synchronisation: prompt "2" and at least one
        // total-page signal.
        board.setAllTrails(QByteArray());
        QStringList got;
        for (const QList<QVariant> &args : prompts)
            got << args.at(0).toString();
        QVERIFY(got.contains(QStringLiteral("2")));
        QVERIFY(total.size() >= 1);
    }

    void handlerSignalsReachTheWindow()
    {
        Board board(newHandler(), m_images);
        SocketHandler *h = board.handler();
        QSignalSpy httpUrl(&board, &TrailBoard::sigSendHttpUrl);
        QSignalSpy userId(&board, &TrailBoard::sigSendUserId);
        QSignalSpy exitIds(&board, &TrailBoard::sigExitRoomIds);
        QSignalSpy dropped(&board, &TrailBoard::sigDroppedRoomIds);
        QSignalSpy online(&board, &TrailBoard::sigNetworkOnline);
        QSignalSpy autoIp(&board, &TrailBoard::autoChangeIpResult);
        QSignalSpy autoNet(&board, &TrailBoard::sigAutoConnectionNetwork);
        QSignalSpy timer(&board, &TrailBoard::sigCurrentLessonTimer);
        QSignalSpy analysis(&board, &TrailBoard::sigAnalysisQuestionAnswer);
        QSignalSpy question(&board, &TrailBoard::sigCurrentQuestionId);
        QSignalSpy offset(&board, &TrailBoard::sigOffsetY);
        QSignalSpy plan(&board, &TrailBoard::sigPlanChange);
        QSignalSpy column(&board, &TrailBoard::sigCurrentColumn);
        QSignalSpy openAnswer(&board, &TrailBoard::sigIsOpenAnswer);
        QSignalSpy openCorrect(&board, &TrailBoard::sigIsOpenCorrect);
        QSignalSpy synColumn(&board, &TrailBoard::sigSynColumn);
        QSignalSpy started(&board, &TrailBoard::sigOneStartClass);
        QSignalSpy questionStatus(&board, &TrailBoard::sigSynQuestionStatus);
        QSignalSpy appVersion(&board, &TrailBoard::sigStudentAppversion);
        QSignalSpy media(&board, &TrailBoard::sigVideoAudioUrl);
        QSignalSpy pointer(&board, &TrailBoard::sigPointerPosition);
        QSignalSpy startTime(&board, &TrailBoard::sigStartClassTimeData);
        QSignalSpy prompts(&board, &TrailBoard::sigPromptInterface);

        // Each handler signal must reach its board signal exactly once. sigAvUrl arrives as
        // sigVideoAudioUrl, and sigChangedWay only stores the supplier and prompts "changedWay".
        emit h->sigSendHttpUrl("u");
        emit h->sigSendUserId("7");
        emit h->sigExitRoomIds("7");
        emit h->sigDroppedRoomIds("7");
        emit h->sigNetworkOnline(true);
        emit h->autoChangeIpResult("autoChangeIpSuccess");
        emit h->sigAutoConnectionNetwork();
        emit h->sigCurrentLessonTimer(60);
        emit h->sigAnalysisQuestionAnswer(1, "q", "p", "c");
        emit h->sigCurrentQuestionId("p", "c", "q", 0.5, true);
        emit h->sigOffsetY(0.5);
        emit h->sigPlanChange(1, 2, 3);
        emit h->sigCurrentColumn(2, 3);
        emit h->sigIsOpenAnswer(true, "q", "c");
        emit h->sigIsOpenCorrect(true);
        emit h->sigSynColumn("p", "c");
        emit h->sigOneStartClass();
        emit h->sigSynQuestionStatus(true);
        emit h->sigStudentAppversion(true);
        emit h->sigAvUrl("audio", "3", "play", "http://m");
        emit h->sigPointerPosition(0.25, 0.75);
        emit h->sigStartClassTimeData("120");
        emit h->sigChangedWay("2");

        for (QSignalSpy *spy : {&httpUrl, &userId, &exitIds, &dropped, &online, &autoIp, &autoNet, &timer, &analysis,
                                &question, &offset, &plan, &column, &openAnswer, &openCorrect, &synColumn, &started,
                                &questionStatus, &appVersion, &media, &pointer, &startTime})
            QCOMPARE(spy->size(), 1);
        QCOMPARE(media.at(0).at(3).toString(), QStringLiteral("http://m"));
        QCOMPARE(pointer.at(0).at(1).toDouble(), 0.75);
        QCOMPARE(TemporaryParameter::instance()->m_supplier, QStringLiteral("2"));
        QCOMPARE(prompts.at(0).at(0).toString(), QStringLiteral("changedWay"));
        // The supplier is shared through the singleton, so it is set back to "1" for later tests.
        TemporaryParameter::instance()->m_supplier = QStringLiteral("1");
    }

    void authMapRecordsOwnRight()
    {
        Board board(newHandler(), m_images);
        // Marked as in class before the map arrives. init clears it for the next test.
        TemporaryParameter::instance()->m_isStartClass = true;
        QSignalSpy prompts(&board, &TrailBoard::sigPromptInterface);
        // An auth map naming the own id 1001 with "1" stores that right and prompts 62 once.
        board.onSigAuthtrail({{QStringLiteral("1001"), QStringLiteral("1")}});
        QCOMPARE(TemporaryParameter::instance()->m_userBrushPermissions, QStringLiteral("1"));
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(prompts.at(0).at(0).toString(), QStringLiteral("62"));
    }
};

QTEST_MAIN(TestTrailBoard)
#include "tst_trailboard.moc"
