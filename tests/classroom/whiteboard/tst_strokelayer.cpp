#include "whiteboard/penstate.h"
#include "whiteboard/strokedrawing.h"
#include "whiteboard/strokelayer.h"
#include "whiteboard/strokeraster.h"
#include "whiteboard/model/trailcommands.h"

#include <QPainter>
#include <cmath>
#include <limits>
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

    enum Path { Wave, Cusps, Loops };
    // Raw view points of a test stroke: a gentle wave, a zigzag whose
    // smoothed line turns back on itself, or loops crossing themselves.
    static QVector<QPointF> rawPath(Path path)
    {
        QVector<QPointF> raw;
        for (int i = 0; i < 60; ++i) {
            switch (path) {
            case Wave:
                raw << QPointF(0.05 + i * 0.015, 0.5 + 0.3 * std::sin(i / 4.0));
                break;
            case Cusps:
                raw << QPointF(0.3 + 0.25 * ((i % 4) / 3.0) + 0.002 * i, 0.2 + 0.01 * i);
                break;
            case Loops:
                raw << QPointF(0.2 + 0.01 * i + 0.12 * std::cos(i / 3.0), 0.5 + 0.25 * std::sin(i / 3.0));
                break;
            }
        }
        return raw;
    }

    // Every segment of line (view units) drawn by QPainter with a round-capped
    // pen on its own, the layers merged by the largest alpha.
    static QImage segmentsMergedByMaximum(const QSize &size, const QVector<QPointF> &line, double width)
    {
        QImage merged(size, QImage::Format_ARGB32_Premultiplied);
        merged.fill(Qt::transparent);
        const double reachX = width * size.width() / 2 + 2;
        const double reachY = width * size.height() / 2 + 2;
        for (int i = 0; i + 1 < line.size(); ++i) {
            const QPointF a(line.at(i).x() * size.width(), line.at(i).y() * size.height());
            const QPointF b(line.at(i + 1).x() * size.width(), line.at(i + 1).y() * size.height());
            const QRect box = QRectF(a, b).normalized().adjusted(-reachX, -reachY, reachX, reachY).toAlignedRect()
                                  .intersected(merged.rect());
            if (box.isEmpty())
                continue;
            QImage piece(box.size(), QImage::Format_ARGB32_Premultiplied);
            piece.fill(Qt::transparent);
            {
                QPainter painter(&piece);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.translate(-box.x(), -box.y());
                painter.scale(size.width(), size.height());
                painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(line.at(i), line.at(i + 1));
            }
            for (int y = 0; y < box.height(); ++y) {
                for (int x = 0; x < box.width(); ++x) {
                    const QRgb p = piece.pixel(x, y);
                    if (qAlpha(p) > qAlpha(merged.pixel(box.x() + x, box.y() + y)))
                        merged.setPixel(box.x() + x, box.y() + y, p);
                }
            }
        }
        return merged;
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

    // Pen strokes are drawn by our own rasteriser (a capsule per segment of
    // the smoothed line, coverage from the distance to it); the pixels must
    // stay those of QPainter's full polyline with round joins: edges may move
    // by a fraction of a pixel. QPainter's own round joins stand out by up to
    // a third of a pixel at nearly straight turns, so the closer check is
    // against QPainter's round-capped segments one by one, merged by maximum
    // (exact area coverage of the same outline).
    void strokeMatchesTheFullRoundJoinedPolyline_data()
    {
        // Layer sizes: half and full HD. The thin preset is a pen of 0.47 x
        // 0.26 pixels on the first, 0.94 x 0.53 on the second; sub-pixel pens
        // are far thinner still. Coverage is read across the line, which
        // makes very thin diagonal lines a little lighter and wider than
        // QPainter's exact area: hence the larger bound for them.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("largestAgainstSegments");
        const QSize half(960, 540);
        const QSize full(1920, 1080);
        QTest::newRow("thin wave") << half << 0.000977 << int(Wave) << 64;
        QTest::newRow("thick wave") << half << 0.007812 << int(Wave) << 24;
        QTest::newRow("thick zigzag with cusps") << half << 0.007812 << int(Cusps) << 24;
        QTest::newRow("eraser-wide zigzag") << half << 0.02 << int(Cusps) << 24;
        QTest::newRow("thin zigzag with cusps, full HD") << full << 0.000977 << int(Cusps) << 64;
        QTest::newRow("medium self-crossing loops") << half << 0.003906 << int(Loops) << 24;
        QTest::newRow("thin self-crossing loops, full HD") << full << 0.000977 << int(Loops) << 64;
        QTest::newRow("sub-pixel wave") << half << 0.0002 << int(Wave) << 64;
        QTest::newRow("sub-pixel loops") << half << 0.0002 << int(Loops) << 64;
        QTest::newRow("sub-pixel zigzag with cusps, full HD") << full << 0.0002 << int(Cusps) << 64;
    }

    void strokeMatchesTheFullRoundJoinedPolyline()
    {
        QFETCH(QSize, size);
        QFETCH(double, width);
        QFETCH(int, path);
        QFETCH(int, largestAgainstSegments);
        const QVector<QPointF> raw = rawPath(Path(path));
        const QVector<QPointF> all = StrokeDrawing::smoothPolyline(raw);
        QImage reference(size, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.scale(size.width(), size.height());
            painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(all.constData(), all.size());
        }
        const QImage segments = segmentsMergedByMaximum(size, all, width);
        StrokeLayer layer;
        layer.reset(size);
        layer.drawStroke(raw, Qt::black, width, false);
        const QImage drawn = layer.image();

        int inked = 0;
        int differ = 0;
        int largest = 0;
        int largestSegments = 0;
        qint64 inkReference = 0;
        qint64 inkDrawn = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const int a = qAlpha(reference.pixel(x, y));
                const int b = qAlpha(drawn.pixel(x, y));
                inked += a > 128 ? 1 : 0;
                differ += (a > 128) != (b > 128) ? 1 : 0;
                largest = qMax(largest, qAbs(a - b));
                largestSegments = qMax(largestSegments, qAbs(qAlpha(segments.pixel(x, y)) - b));
                inkReference += a;
                inkDrawn += b;
            }
        }
        QVERIFY(inkReference > 255 * 200);
        // The same amount of ink, within 3 %.
        QVERIFY2(qAbs(inkDrawn - inkReference) * 100 < inkReference * 3,
                 qPrintable(QStringLiteral("ink %1 against %2").arg(inkDrawn).arg(inkReference)));
        // Sub-pixel pens ink hardly any pixel beyond half alpha.
        if (inked >= 200)
            QVERIFY2(differ * 50 <= inked, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differ).arg(inked)));
        // Edges move by a fraction of a pixel: no pixel turns from ink to empty.
        QVERIFY2(largest < 128, qPrintable(QStringLiteral("alpha differs by %1").arg(largest)));
        QVERIFY2(largestSegments <= largestAgainstSegments,
                 qPrintable(QStringLiteral("alpha differs from the segments by %1").arg(largestSegments)));
    }

    // A layer drawn in bands of rows, each band on its own, holds the very
    // pixels of one pass over the whole layer, whatever the band heights.
    void rasterBandsGiveTheSamePixels_data()
    {
        QTest::addColumn<int>("bandRows");
        QTest::newRow("one row") << 1;
        QTest::newRow("seven rows") << 7;
        QTest::newRow("uneven 61 rows") << 61;
        QTest::newRow("half") << 270;
    }

    void rasterBandsGiveTheSamePixels()
    {
        QFETCH(int, bandRows);
        const QSize size(960, 540);
        struct Stroke
        {
            QVector<QPointF> points;   // pixels
            double radiusX;
            double radiusY;
            QColor color;
        };
        QVector<Stroke> strokes;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (Path path : {Wave, Cusps, Loops}) {
            QVector<QPointF> line = StrokeDrawing::smoothPolyline(rawPath(path));
            for (QPointF &p : line)
                p = QPointF(p.x() * size.width(), p.y() * size.height());
            strokes.append({line, 0.47, 0.26, Qt::black});
            strokes.append({line, 3.75, 2.1, QColor(255, 0, 0, 160)});
        }
        // Reaching past the edges, a dot, a non-finite point in the middle.
        strokes.append({{{-40, -30}, {500, 270}, {1000, 600}}, 9.6, 5.4, Qt::blue});
        strokes.append({{{300, 269.5}, {300, 269.5}}, 6, 6, Qt::green});
        strokes.append({{{100, 100}, {200, 150}, {nan, 3}, {300, 400}, {400, 300}}, 2, 1.5, Qt::darkYellow});

        QImage whole(size, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        StrokeRaster onePass(&whole);
        for (const Stroke &s : strokes)
            onePass.drawPolyline(s.points.constData(), s.points.size(), s.radiusX, s.radiusY, s.color);

        QImage banded(size, QImage::Format_ARGB32_Premultiplied);
        banded.fill(Qt::transparent);
        StrokeRaster bands(banded.bits(), banded.bytesPerLine(), size.width(), size.height(), 0, 0);
        for (int top = 0; top < size.height(); top += bandRows) {
            bands.setRows(top, top + bandRows);
            for (const Stroke &s : strokes)
                bands.drawPolyline(s.points.constData(), s.points.size(), s.radiusX, s.radiusY, s.color);
        }
        QCOMPARE(banded, whole);
        // The SSE2 loop gives the pixels of the widest one (AVX2 where the
        // processor has it).
        QImage narrow(size, QImage::Format_ARGB32_Premultiplied);
        narrow.fill(Qt::transparent);
        StrokeRaster sse2(&narrow);
        sse2.setLanes(StrokeRaster::Lanes::Sse2);
        for (const Stroke &s : strokes)
            sse2.drawPolyline(s.points.constData(), s.points.size(), s.radiusX, s.radiusY, s.color);
        QCOMPARE(narrow, whole);
        // The segments next to the non-finite point are left out, the rest drawn.
        QVERIFY(qAlpha(whole.pixel(150, 125)) > 200);
        QVERIFY(qAlpha(whole.pixel(350, 350)) > 200);
        QCOMPARE(qAlpha(whole.pixel(250, 275)), 0);
    }

    // A line from astronomically far away crosses the layer where it should:
    // its ends, clipped to the layer, stay on the layer's edges.
    void rasterClipsFarAwayEnds()
    {
        QImage image(960, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QVector<QPointF> line{{-1e300, 50}, {1e300, 50}};
        StrokeRaster(&image).drawPolyline(line.constData(), line.size(), 3, 3, Qt::black);
        for (int x : {0, 10, 480, 950, 959}) {
            QCOMPARE(qAlpha(image.pixel(x, 50)), 255);
            QCOMPARE(qAlpha(image.pixel(x, 40)), 0);
        }
    }

    // A received stroke may carry any width and points; QPainter, which draws
    // erasers and pens too wide for the rasteriser, must not be handed a pen
    // it divides by zero on (these points and width did) or strokes for
    // minutes.
    void absurdPensDrawWithoutCrashOrStall_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("erase");
        QTest::addColumn<int>("points");
        QTest::newRow("eraser of 1e10 boards") << 1e10 << true << 0;
        QTest::newRow("pen of 1e10 boards") << 1e10 << false << 0;
        QTest::newRow("eraser of a million boards") << 1e6 << true << 0;
        QTest::newRow("pen of a negative width") << -1.5e202 << false << 1;
        QTest::newRow("eraser of a negative width") << -4.0 << true << 1;
        QTest::newRow("points beyond single precision") << 3e-315 << false << 2;
        QTest::newRow("eraser, points beyond single precision") << 0.02 << true << 2;
    }

    void absurdPensDrawWithoutCrashOrStall()
    {
        QFETCH(double, width);
        QFETCH(bool, erase);
        QFETCH(int, points);
        const QVector<QPointF> far{{-5.667335594682023e+200, 1.580782088363e-311},
                                   {599186.3147234236, 1.4766530191622103},
                                   {4.9453795466e-314, -1.770213402612002e-271},
                                   {3.33875907e-316, 102801.5686270974},
                                   {80772.66106442576, 3.03468161521804e-309}};
        const QVector<QPointF> huge{{5.960019263893084e-309, -8.853656580266891e+174},
                                    {6.382187300966413e-309, -5.908350190201589e+26},
                                    {-4.813055390835035e+26, -6.125706861062772e+26},
                                    {26091625.55518207, 102801.56862745098},
                                    {80772.66106442576, 102801.56862745098},
                                    {6.584174537671074e-19, 6.04072963057573e-309}};
        const QVector<QPointF> wide{{1.4584102729242736e+232, 1.8561585291763484e+232},
                                   {1.4584102729242736e+232, 1.8561585291763484e+232},
                                   {1.4584102729242736e+232, 1.8561585291763484e+232},
                                   {1.4584102729242736e+232, 1.8561585291763484e+232},
                                   {0.089285714285716064, 1.4864953086425585e-318},
                                   {1.8964893113970856e-316, 6.2100799650608303e-233},
                                   {9.8813129168249309e-324, 3.6495147061355358e-318},
                                   {4.2294597092915864e-311, 6.1791070616249256e-314},
                                   {9.6981838883959711e-314, 5771.818181818182},
                                   {4.8905377056108453e-314, 6.186642558266281e-314}};
        StrokeLayer layer;
        layer.reset(QSize(28, 22));
        layer.drawStroke(points == 0 ? wide : points == 1 ? far : huge, Qt::black, width, erase);
        QCOMPARE(layer.image().size(), QSize(28, 22));
    }

    // Pens the rasteriser does not take (non-finite, not positive, absurdly
    // wide) draw nothing there and leave the layer as it was.
    void rasterRefusesUnusablePens_data()
    {
        QTest::addColumn<double>("radiusX");
        QTest::addColumn<double>("radiusY");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero") << 0.0 << 1.0;
        QTest::newRow("negative") << -2.0 << -2.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0;
        QTest::newRow("infinite") << 1.0 << inf;
        QTest::newRow("wider than the limit") << StrokeRaster::kMaxRadius * 2 << 3.0;
        // Their ratio would not fit a float.
        QTest::newRow("far thinner than a pixel") << 1e-60 << 1e-115;
    }

    void rasterRefusesUnusablePens()
    {
        QFETCH(double, radiusX);
        QFETCH(double, radiusY);
        QVERIFY(!StrokeRaster::accepts(radiusX, radiusY));
        QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QVector<QPointF> line{{10, 10}, {50, 40}};
        StrokeRaster(&image).drawPolyline(line.constData(), line.size(), radiusX, radiusY, Qt::black);
        QImage empty(64, 48, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        QCOMPARE(image, empty);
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

    // A page's commands are read on several threads; the result is that of
    // reading them one after another, appended after what was read before.
    void readAllOnThreadsKeepsOrder()
    {
        QList<Msg> page;
        for (int i = 0; i < 700; ++i) {
            const QVector<QPointF> points{{0.001 * i, 0.5}, {0.2, 0.001 * i}, {0.3, 0.4}};
            const QString text = i % 50 == 7 ? QStringLiteral("{not json")
                : i % 9 == 4 ? TrailCommands::polygonCommand(points, Qt::green)
                             : TrailCommands::trailCommand(points, 0.001 * (i % 7 + 1), QColor::fromHsv(i % 360, 200, 200), i % 5 == 0);
            page.append(Msg(text, QStringLiteral("1")));
        }
        QVector<TrailCommands::DrawCommand> parsed{TrailCommands::parseDrawCommand(page.at(0).command)};
        StrokeLayer::readAll(page, &parsed, 3);
        QCOMPARE(parsed.size(), page.size());
        for (int i = 0; i < page.size(); ++i) {
            const TrailCommands::DrawCommand one = TrailCommands::parseDrawCommand(page.at(i).command);
            QCOMPARE(parsed.at(i).kind, one.kind);
            QCOMPARE(parsed.at(i).points, one.points);
            QCOMPARE(parsed.at(i).width, one.width);
            QCOMPARE(parsed.at(i).color, one.color);
            QCOMPARE(parsed.at(i).eraser, one.eraser);
        }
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
