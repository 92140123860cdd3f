#include "whiteboard/penstate.h"
#include "whiteboard/strokedrawing.h"
#include "whiteboard/strokelayer.h"
#include "whiteboard/model/trailcommands.h"

#include <QPainter>
#include <QtTest>

// Drawing core shared by both boards: spline tables, the layer and the pen
// state machine. Pixel checks are made on the real layer image.
class TestStrokeLayer : public QObject
{
    Q_OBJECT

private:
    static int alphaAt(const QImage &image, double x, double y)
    {
        return qAlpha(image.pixel(int(x * image.width()), int(y * image.height())));
    }
    // Largest alpha in a small square around (x, y): thin antialiased lines
    // need not cover the exact pixel.
    static int alphaNear(const QImage &image, double x, double y, int radius = 2)
    {
        int best = 0;
        const int cx = int(x * image.width());
        const int cy = int(y * image.height());
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (image.valid(cx + dx, cy + dy))
                    best = qMax(best, qAlpha(image.pixel(cx + dx, cy + dy)));
        return best;
    }

private slots:
    void splineTablesMatchPolynomials()
    {
        for (int i = 0; i < StrokeDrawing::kSplineSteps; ++i) {
            const double t = i / 10.0;
            QVERIFY(qAbs(StrokeDrawing::kSplineA[i] - (1 - t) * (1 - t) / 2) < 1e-12);
            QVERIFY(qAbs(StrokeDrawing::kSplineB[i] - (0.5 + t - t * t)) < 1e-12);
            QVERIFY(qAbs(StrokeDrawing::kSplineC[i] - t * t / 2) < 1e-12);
        }
    }

    void smoothingRunsFromMidpointToMidpoint()
    {
        const QVector<QPointF> raw{{0.1, 0.1}, {0.3, 0.5}, {0.5, 0.1}, {0.7, 0.5}};
        const QVector<QPointF> out = StrokeDrawing::smoothPolyline(raw);
        QCOMPARE(out.size(), 11 * 2);
        QCOMPARE(out.first(), QPointF(float(0.2), float(0.3)));
        QCOMPARE(out.at(10), QPointF(float(0.4), float(0.3)));
        QCOMPARE(out.at(11), out.at(10));   // joints repeated
        QCOMPARE(out.last(), QPointF(float(0.6), float(0.3)));
        // Coordinates are stored in single precision.
        for (const QPointF &p : out)
            QCOMPARE(double(float(p.x())), p.x());
    }

    void shortPolylineIsADot()
    {
        const QVector<QPointF> out = StrokeDrawing::smoothPolyline({{0.5, 0.5}, {0.9, 0.9}});
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(0), QPointF(0.5, 0.5));
        QCOMPARE(out.at(1), QPointF(0.500001, 0.500001));
        QVERIFY(StrokeDrawing::smoothPolyline({}).isEmpty());
        // The tail of a longer stroke is its last spline segment only.
        QCOMPARE(StrokeDrawing::smoothTail({{0, 0}, {0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}}).size(), 11);
    }

    void strokePixelsLandOnItsPoints()
    {
        StrokeLayer layer;
        layer.reset(QSize(400, 300));
        const QImage empty = layer.image();
        QCOMPARE(qAlpha(empty.pixel(200, 150)), 0);

        layer.drawStroke({{0.1, 0.5}, {0.5, 0.5}, {0.9, 0.5}}, Qt::red, 0.01, false);
        const QImage image = layer.image();
        // The spline runs from (0.3, 0.5) to (0.7, 0.5).
        QVERIFY(alphaAt(image, 0.5, 0.5) > 200);
        QVERIFY(alphaAt(image, 0.35, 0.5) > 200);
        QCOMPARE(qRed(image.pixel(200, 150)), 255);
        QCOMPARE(qGreen(image.pixel(200, 150)), 0);
        QCOMPARE(alphaAt(image, 0.5, 0.2), 0);
        QCOMPARE(alphaAt(image, 0.1, 0.5), 0);   // before the first midpoint
    }

    void eraserClearsLayerButNotWhatLiesBelow()
    {
        StrokeLayer layer;
        layer.reset(QSize(200, 200));
        layer.drawStroke({{0.1, 0.5}, {0.5, 0.5}, {0.9, 0.5}}, Qt::black, 0.05, false);
        QVERIFY(alphaAt(layer.image(), 0.5, 0.5) > 200);
        layer.drawStroke({{0.5, 0.1}, {0.5, 0.5}, {0.5, 0.9}}, Qt::white, 0.1, true);
        QCOMPARE(alphaAt(layer.image(), 0.5, 0.5), 0);
        QVERIFY(alphaAt(layer.image(), 0.35, 0.5) > 200);   // outside the eraser

        // Painted over a picture, the hole shows the picture.
        QImage picture(200, 200, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::blue);
        {
            QPainter painter(&picture);
            layer.paintOnto(&painter, picture.size());
        }
        QCOMPARE(picture.pixel(100, 100), QColor(Qt::blue).rgba());
        QCOMPARE(qBlue(picture.pixel(70, 100)), 0);
    }

    void replayDrawsShapesAndIgnoresTheRest()
    {
        StrokeLayer layer;
        layer.reset(QSize(300, 300));
        TrailCommands::BoardGeometry g;
        g.boardHeight = 300;
        QVERIFY(!layer.replay(QStringLiteral("{not json"), g, 1.0));
        QVERIFY(!layer.replay(QStringLiteral("{\"domain\":\"page\",\"command\":\"goto\",\"content\":{\"page\":\"1\"}}"), g, 1.0));
        QCOMPARE(layer.image(), [] { QImage i(300, 300, QImage::Format_ARGB32_Premultiplied); i.fill(QColor(255, 255, 255, 0)); return i; }());

        const QString polygon = TrailCommands::polygonCommand({{0.2, 0.2}, {0.8, 0.2}}, Qt::green);
        QVERIFY(layer.replay(polygon, g, 1.0));
        QVERIFY(alphaNear(layer.image(), 0.5, 0.2) > 0);

        const QString ellipse = TrailCommands::ellipseCommand(0.4, 0.6, 0.2, 0.2, 0, Qt::black);
        QVERIFY(layer.replay(ellipse, g, 1.0));
        QVERIFY(alphaNear(layer.image(), 0.5, 0.6) > 0);   // top of the circle
        QCOMPARE(alphaAt(layer.image(), 0.5, 0.7), 0);      // its centre stays empty
    }

    void paletteAndCursorTable()
    {
        QColor c;
        QVERIFY(PenState::paletteColor(3, &c));
        QCOMPARE(c, QColor(QStringLiteral("#00aeef")));
        QVERIFY(!PenState::paletteColor(8, &c));
        QVERIFY(!PenState::paletteColor(-1, &c));

        QCOMPARE(cursorShape(2)->hotSpot, QPoint(2, -20));
        QCOMPARE(QString::fromLatin1(cursorShape(3)->image), QStringLiteral(":/images/sdthcr_mouse_smalleraser.png"));
        QVERIFY(!cursorShape(5));
    }

    void eraserChoicesSetSizeAndCursor_data()
    {
        QTest::addColumn<int>("types");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<double>("eraser");
        QTest::newRow("small eraser") << 1 << 3 << 0.02;
        QTest::newRow("big eraser") << 2 << 2 << 0.03;
    }
    void eraserChoicesSetSizeAndCursor()
    {
        QFETCH(int, types);
        QFETCH(int, cursor);
        QFETCH(double, eraser);
        PenState pen;
        pen.chooseCursorShape(types);
        QCOMPARE(pen.operateStatus, int(PenState::Eraser));
        QCOMPARE(pen.cursorShapeType, cursor);
        QCOMPARE(pen.eraserSize, eraser);
        // A colour choice returns to the pen.
        pen.choosePenColor(Qt::red);
        QCOMPARE(pen.operateStatus, int(PenState::Pen));
        QCOMPARE(pen.cursorShapeType, 1);
    }
};

QTEST_MAIN(TestStrokeLayer)
#include "tst_strokelayer.moc"
