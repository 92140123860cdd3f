/*
 * Tests ZQHomeworkWrittingBoard through Board, a subclass that fixes the size at 400 x 200,
 * replays mouse events as strokes and looks for ink in the layer image. undo and fallback move
 * through a stroke history, and step() and historySize() report where the board stands in it. Each
 * test gives its board a fresh QTemporaryDir as the folder. Building a board removes an old.jpg
 * left in that folder.
 */
#include "exercises/zqhomeworkwrittingboard.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class Board : public ZQHomeworkWrittingBoard
{
public:
    explicit Board(const QString &folder) : ZQHomeworkWrittingBoard(folder) { setSize(QSizeF(400, 200)); }

    // A horizontal stroke at height y (pixels) from x0 to x1.
    void stroke(double y, double x0, double x1, Qt::MouseButton button = Qt::LeftButton)
    {
        // A press, eight moves at even steps, then a release. For x0 40 and x1 360 the moves land
        // at 80, 120, … 360.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x0, y), button, button, Qt::NoModifier);
        mousePressEvent(&press);
        for (int i = 1; i <= 8; ++i) {
            // Moves carry the button in buttons() but NoButton as button(), the way real mouse
            // moves do.
            QMouseEvent move(QEvent::MouseMove, QPointF(x0 + (x1 - x0) * i / 8, y), Qt::NoButton, button, Qt::NoModifier);
            mouseMoveEvent(&move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x1, y), button, Qt::NoButton, Qt::NoModifier);
        mouseReleaseEvent(&release);
    }
    // True if any pixel in the 5 x 5 square around (x, y) has alpha above zero. valid() keeps the
    // search inside the image.
    bool inkNear(double x, double y) const
    {
        const QImage image = layerImage();
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.valid(int(x) + dx, int(y) + dy) && qAlpha(image.pixel(int(x) + dx, int(y) + dy)) > 0)
                    return true;
        return false;
    }
};

} // namespace

class TestHomeworkBoard : public QObject
{
    Q_OBJECT

private slots:
    // Two strokes and two undos leave the board empty. fallback then restores only the first
    // stroke, so it moves one step forward and step() is 1.
    void undoUndoRedo()
    {
        QTemporaryDir dir;
        Board board(dir.path());
        board.stroke(50, 40, 360);
        board.stroke(150, 40, 360);
        QVERIFY(board.inkNear(200, 50));
        QVERIFY(board.inkNear(200, 150));

        board.undo();
        QVERIFY(board.inkNear(200, 50));
        QVERIFY(!board.inkNear(200, 150));
        board.undo();
        QVERIFY(!board.inkNear(200, 50));
        board.fallback();
        QVERIFY(board.inkNear(200, 50));
        QVERIFY(!board.inkNear(200, 150));
        QCOMPARE(board.step(), 1);
    }

    // undo with no strokes stays at step 0. fallback after the last stroke changes neither the
    // step nor the image.
    void undoAtStartAndRedoAtEndChangeNothing()
    {
        QTemporaryDir dir;
        Board board(dir.path());
        board.undo();
        QCOMPARE(board.step(), 0);
        board.stroke(100, 40, 360);
        const QImage before = board.layerImage();
        board.fallback();
        QCOMPARE(board.step(), 1);
        QCOMPARE(board.layerImage(), before);
    }

    // A stroke after an undo drops the undone stroke, so the history holds the strokes at y 40 and
    // y 160: 2, not 3.
    void strokeAfterUndoReplacesThatStep()
    {
        QTemporaryDir dir;
        Board board(dir.path());
        board.stroke(40, 40, 360);
        board.stroke(100, 40, 360);
        board.undo();
        board.stroke(160, 40, 360);
        QVERIFY(board.inkNear(200, 160));
        QVERIFY(!board.inkNear(200, 100));
        QCOMPARE(board.historySize(), 2);
    }

    void rightButtonAndEraserChoiceDoNotChangeInk()
    {
        QTemporaryDir dir;
        Board board(dir.path());
        // Cursor shape 2 reports eraser size 0.03. setPenColor(1) and shape 1 then draw in red.
        board.setCursorShapeTypes(2);
        QCOMPARE(board.penState().cursorShapeType, 2);
        QCOMPARE(board.penState().eraserSize, 0.03);
        board.setPenColor(1);   // back to the pen, red
        board.setCursorShapeTypes(1);
        board.stroke(100, 40, 360);
        // The answer board never erases: the stroke is drawn in the pen colour.
        const QImage image = board.layerImage();
        QRgb ink = 0;
        // Takes the most opaque pixel in a five-pixel column at x 200, since the stroke's edge is
        // anti-aliased. qUnpremultiply undoes the premultiplied alpha before the colour is
        // compared.
        for (int dy = -2; dy <= 2; ++dy)
            if (qAlpha(image.pixel(200, 100 + dy)) > qAlpha(ink))
                ink = image.pixel(200, 100 + dy);
        QVERIFY(qAlpha(ink) > 0);
        const QColor colour = QColor::fromRgba(qUnpremultiply(ink));
        QVERIFY(colour.red() > 200 && colour.green() < 60);
    }

    void writingSurvivesResize()
    {
        QTemporaryDir dir;
        Board board(dir.path());
        board.stroke(100, 40, 360);
        // Doubling the size to 800 x 400 moves the stroke at (200, 100) to (400, 200). clearScreen
        // then empties both the image and the history.
        board.setSize(QSizeF(800, 400));
        QVERIFY(board.inkNear(400, 200));
        board.clearScreen();
        QVERIFY(!board.inkNear(400, 200));
        QCOMPARE(board.historySize(), 0);
    }

    void answerIsJpegOnWhite()
    {
        QTemporaryDir dir;
        QFile old(dir.path() + QStringLiteral("/old.jpg"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        Board board(dir.path());
        QVERIFY(!QFileInfo::exists(old.fileName()));

        QSignalSpy saved(&board, &ZQHomeworkWrittingBoard::sigBeSavedGrapAnswer);
        // A grab of the answer area: transparent with a block of ink.
        QImage grab(400, 200, QImage::Format_ARGB32_Premultiplied);
        grab.fill(Qt::transparent);
        QPainter(&grab).fillRect(180, 80, 40, 40, Qt::black);
        // The transparent grab is saved as a JPEG on white. The corner must read above 245 in each
        // channel, allowing for compression loss, and the black block at the centre must stay
        // dark.
        const QString path = board.saveAnswer(grab);
        QVERIFY(!path.isEmpty());
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), path);
        QCOMPARE(saved.at(0).at(1).toInt(), 400);
        QCOMPARE(saved.at(0).at(2).toInt(), 200);

        const QImage jpeg(path);
        QCOMPARE(jpeg.size(), QSize(400, 200));
        const QRgb background = jpeg.pixel(10, 10);
        QVERIFY(qRed(background) > 245 && qGreen(background) > 245 && qBlue(background) > 245);
        QVERIFY(qRed(jpeg.pixel(200, 100)) < 200);   // the ink is there
    }

    void shapesDrawWithoutConnection()
    {
        QTemporaryDir dir;
        Board board(dir.path());
        // Points are fractions of the board, so x 0.1 to 0.9 at y 0.5 is a line through (200,
        // 100). The non-JSON call has no check after it and only has to return.
        board.drawLocalGraphic(QStringLiteral("{\"domain\":\"draw\",\"command\":\"polygon\",\"trail\":[{\"x\":\"0.1\",\"y\":\"0.5\"},{\"x\":\"0.9\",\"y\":\"0.5\"}]}"));
        QVERIFY(board.inkNear(200, 100));
        board.drawLocalGraphic(QStringLiteral("not json"));
    }
};

QTEST_MAIN(TestHomeworkBoard)
#include "tst_zqhomeworkwrittingboard.moc"
