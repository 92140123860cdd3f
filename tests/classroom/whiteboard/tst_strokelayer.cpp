#include "whiteboard/penstate.h"
#include "whiteboard/strokedrawing.h"
#include "whiteboard/strokelayer.h"
#include "whiteboard/model/trailcommands.h"

#include <QPainter>
#include <cmath>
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

    // Strokes are drawn with fewer points than the smoothed polyline and with
    // bevel joins cut at sharp turns; the pixels must stay those of the full
    // polyline with round joins (edges may move by a fraction of a pixel).
    void strokeMatchesTheFullRoundJoinedPolyline_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("cusps");
        QTest::newRow("thin wave") << 0.000977 << false;
        QTest::newRow("thick wave") << 0.007812 << false;
        QTest::newRow("thick zigzag with cusps") << 0.007812 << true;
        QTest::newRow("eraser zigzag") << 0.02 << true;
    }

    void strokeMatchesTheFullRoundJoinedPolyline()
    {
        QFETCH(double, width);
        QFETCH(bool, cusps);
        const QSize size(960, 540);
        QVector<QPointF> raw;
        for (int i = 0; i < 60; ++i) {
            const double x = cusps ? 0.3 + 0.25 * ((i % 4) / 3.0) + 0.002 * i : 0.05 + i * 0.015;
            const double y = cusps ? 0.2 + 0.01 * i : 0.5 + 0.3 * std::sin(i / 4.0);
            raw << QPointF(x, y);
        }
        QImage reference(size, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.scale(size.width(), size.height());
            painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QVector<QPointF> all = StrokeDrawing::smoothPolyline(raw);
            painter.drawPolyline(all.constData(), all.size());
        }
        StrokeLayer layer;
        layer.reset(size);
        layer.drawStroke(raw, Qt::black, width, false);
        const QImage drawn = layer.image();

        int inked = 0;
        int differ = 0;
        int largest = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const int a = qAlpha(reference.pixel(x, y));
                const int b = qAlpha(drawn.pixel(x, y));
                inked += a > 128 ? 1 : 0;
                differ += (a > 128) != (b > 128) ? 1 : 0;
                largest = qMax(largest, qAbs(a - b));
            }
        }
        QVERIFY(inked > 500);
        QVERIFY2(differ * 50 < inked, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differ).arg(inked)));
        // Edges move by a fraction of a pixel: no pixel turns from ink to empty.
        QVERIFY2(largest < 128, qPrintable(QStringLiteral("alpha differs by %1").arg(largest)));
    }

    // A long replay runs on bands of the layer in parallel; its pixels are
    // those of the same commands replayed one after another.
    void bandedReplayEqualsOneAfterAnother()
    {
        TrailCommands::BoardGeometry g;
        g.boardHeight = 540;
        QVector<TrailCommands::DrawCommand> commands;
        for (int i = 0; i < 300; ++i) {
            QVector<QPointF> points;
            for (int p = 0; p < 12; ++p)
                points << QPointF(0.05 + ((i * 37) % 90) / 100.0 + p * 0.004, ((i * 53) % 100) / 100.0 + 0.03 * std::sin(p + i));
            const bool eraser = i % 7 == 6;
            QString text;
            if (i % 23 == 5)
                text = TrailCommands::ellipseCommand(points.first().x(), points.first().y(), 0.1, 0.3, i, Qt::blue);
            else if (i % 19 == 3)
                text = TrailCommands::polygonCommand(points, Qt::green);
            else
                text = TrailCommands::trailCommand(points, i % 3 ? 0.003906 : 0.007812 * 4, QColor::fromHsv(i % 360, 200, 200), eraser);
            commands << TrailCommands::parseDrawCommand(text);
        }
        StrokeLayer single;
        single.reset(QSize(960, 540));
        for (const TrailCommands::DrawCommand &cmd : commands)
            single.replay(cmd, g, 1.0);
        for (int bands : {1, 2, 5}) {
            StrokeLayer banded;
            banded.reset(QSize(960, 540));
            banded.replayAll(commands, 0, g, 1.0, bands);
            QCOMPARE(banded.image(), single.image());
        }
        // From the middle, on top of the first half.
        StrokeLayer tail;
        tail.reset(QSize(960, 540));
        tail.replayAll(commands.mid(0, 150), 0, g, 1.0, 3);
        tail.replayAll(commands, 150, g, 1.0, 3);
        QCOMPARE(tail.image(), single.image());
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
