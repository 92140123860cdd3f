/*
 * Tests the whiteboard shape panels on an 800 by 450 panel: the starting geometry of PolygonShape
 * and EllipseShape, the JSON draw commands they emit and parsePanelShape reads back, and the
 * EllipsePanel and PolygonPanel mouse handling driven through synthetic events. Each test builds a
 * shape with initial(...), changes it by zoom, move, vertex or handle drags or rotation, and
 * compares vertices, rects or command text. The last tests load the QML wrapper files, read from
 * the directory named by QIRO_SOURCE_DIR, and fail on any warning collected while the component is
 * created.
 */
#include "warningcollector.h"
#include "whiteboard/ellipsepanel.h"
#include "whiteboard/mxresloader.h"
#include "whiteboard/polygonpanel.h"
#include "whiteboard/shapegeometry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

namespace {

// Its centre (400, 225) is where every expected starting shape is placed.
const QSizeF kPanel(800, 450);

QJsonObject json(const QString &text)
{
    // Text that is not a JSON object gives an empty object, so later lookups yield empty strings
    // and the comparisons fail instead of crashing.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Exposes the input handlers so that tests can drive the panels without a window.
template <typename Panel>
class Driven : public Panel
{
public:
    // The events follow Qt's button rules: press reports LeftButton as both the button and the
    // held buttons, move holds LeftButton with no button, and release reports LeftButton with none
    // held.
    void press(const QPointF &p) { QMouseEvent e(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); this->mousePressEvent(&e); }
    void move(const QPointF &p) { QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier); this->mouseMoveEvent(&e); }
    void release(const QPointF &p) { QMouseEvent e(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier); this->mouseReleaseEvent(&e); }
};

} // namespace

class TestShapePanels : public QObject
{
    Q_OBJECT

private slots:
    void polygonStartsAsRegularShape_data()
    {
        QTest::addColumn<int>("types");
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("commandPoints");
        // Columns are the requested types, the expected vertex count and the expected trail
        // length; closed shapes repeat their first vertex, so a triangle gives 4 points, while a
        // line gives 2 and is not closed.
        QTest::newRow("below two is a triangle") << 1 << 3 << 4;
        QTest::newRow("line") << 2 << 2 << 2;
        QTest::newRow("triangle") << 3 << 3 << 4;
        QTest::newRow("quadrilateral") << 4 << 4 << 5;
    }
    void polygonStartsAsRegularShape()
    {
        QFETCH(int, types);
        QFETCH(int, vertices);
        QFETCH(int, commandPoints);
        const PolygonShape shape = PolygonShape::initial(types, kPanel);
        QCOMPARE(shape.vertices().size(), vertices);
        QCOMPARE(shape.handleSize(), 10);
        const QPointF centre(400, 225);
        for (const QPointF &v : shape.vertices())
            QVERIFY(qAbs(QLineF(centre, v).length() - 40.0) < 1e-9);

        const QJsonObject cmd = json(shape.command(kPanel));
        QCOMPARE(cmd.value("domain").toString(), QStringLiteral("draw"));
        QCOMPARE(cmd.value("command").toString(), QStringLiteral("polygon"));
        const QJsonArray trail = cmd.value("trail").toArray();
        QCOMPARE(trail.size(), commandPoints);
        if (vertices > 2)
            QCOMPARE(trail.last(), trail.first());
        // Coordinates are written as strings with six decimals, so the part after the dot has six
        // characters.
        QCOMPARE(trail.first().toObject().value("x").toString().section('.', 1).size(), 6);
    }

    void triangleHasTopVertexAndLineIsVertical()
    {
        const PolygonShape triangle = PolygonShape::initial(3, kPanel);
        QVERIFY(qAbs(triangle.vertices().at(0).x() - 400) < 1e-9);
        // The top vertex sits on the circle of radius 40 straight above the centre: 225 - 40 =
        // 185.
        QVERIFY(qAbs(triangle.vertices().at(0).y() - 185) < 1e-9);
        const PolygonShape line = PolygonShape::initial(2, kPanel);
        QVERIFY(qAbs(line.vertices().at(0).x() - line.vertices().at(1).x()) < 1e-9);
        QVERIFY(qAbs(line.vertices().at(0).y() - line.vertices().at(1).y()) > 79);
        // The line is grabbed inside a band of the handle size around it.
        QVERIFY(line.contains(QPointF(404, 225)));
        // At x 400 the line's grab band reaches more than 4 but less than 6 pixels to each side.
        QVERIFY(!line.contains(QPointF(406, 225)));
    }

    void polygonZoomKeepsMeanAndStaysInPanel()
    {
        PolygonShape shape = PolygonShape::initial(4, kPanel);
        const auto mean = [](const PolygonShape &s) {
            QPointF m;
            for (const QPointF &v : s.vertices()) m += v;
            return m / s.vertices().size();
        };
        const QPointF before = mean(shape);
        const QPointF v0 = shape.vertices().at(0);
        // Factor 11 scales each vertex's distance from the mean by 1.1; factor 1 then restores the
        // starting vertices exactly.
        shape.setAmplificationFactor(11, kPanel);
        QVERIFY(qAbs(QLineF(before, shape.vertices().at(0)).length() - 1.1 * QLineF(before, v0).length()) < 1e-9);
        QVERIFY(QLineF(before, mean(shape)).length() < 1e-9);
        shape.setAmplificationFactor(1, kPanel);
        QVERIFY(QLineF(shape.vertices().at(0), v0).length() < 1e-9);

        // A shape at the panel's edge refuses to grow out of it.
        PolygonShape edge = PolygonShape::initial(3, QSizeF(100, 100));
        // After this move the triangle rests against the panel's edge, so any growth would leave
        // the panel and the whole zoom request is refused.
        edge.moveBy(QPointF(0, -45), QSizeF(100, 100));
        const QVector<QPointF> atEdge = edge.vertices();
        edge.setAmplificationFactor(200, QSizeF(100, 100));
        QCOMPARE(edge.vertices(), atEdge);
        QCOMPARE(edge.zoom(), 1.0);
    }

    void polygonMoveDropsTheBlockedAxis()
    {
        PolygonShape shape = PolygonShape::initial(3, kPanel);
        const QVector<QPointF> before = shape.vertices();
        // A y shift of -1000 would leave the panel, so only that axis is dropped and the 10 pixel
        // x shift still applies.
        shape.moveBy(QPointF(10, -1000), kPanel);
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(shape.vertices().at(i), before.at(i) + QPointF(10, 0));
        // The vertex goes to the given point clamped into the panel: (-50, 900) becomes the corner
        // (0, 450).
        shape.moveVertex(0, QPointF(-50, 900), kPanel);
        QCOMPARE(shape.vertices().at(0), QPointF(0, 450));
    }

    void ellipseStartsAsCentredCircle()
    {
        const EllipseShape shape = EllipseShape::initial(kPanel);
        // A circle of diameter 80 centred on the panel: (400 - 40, 225 - 40, 80, 80).
        QCOMPARE(shape.rect(), QRectF(360, 185, 80, 80));
        QCOMPARE(shape.handleSize(), 10);
        const QJsonObject cmd = json(shape.command(kPanel));
        QCOMPARE(cmd.value("command").toString(), QStringLiteral("ellipse"));
        // Values are normalised by the panel size: 360 / 800 = 0.45, 185 / 450 = 0.411111, 80 /
        // 800 = 0.1.
        QCOMPARE(cmd.value("x").toString(), QStringLiteral("0.450000"));
        QCOMPARE(cmd.value("y").toString(), QStringLiteral("0.411111"));
        QCOMPARE(cmd.value("width").toString(), QStringLiteral("0.100000"));
        QCOMPARE(cmd.value("angle").toString(), QStringLiteral("0.000000"));
    }

    void ellipseZoomOneToElevenAndBack()
    {
        EllipseShape shape = EllipseShape::initial(kPanel);
        const QPointF centre = shape.rect().center();
        shape.setAmplificationFactor(11);
        // 80 * 1.1 = 88, grown about the unchanged centre.
        QVERIFY(qAbs(shape.rect().width() - 88.0) < 1e-9);
        QVERIFY(qAbs(shape.rect().height() - 88.0) < 1e-9);
        QCOMPARE(shape.rect().center(), centre);
        shape.setAmplificationFactor(1);
        QVERIFY(qAbs(shape.rect().width() - 80.0) < 1e-9);
        // Below the starting size it does not shrink further.
        shape.setAmplificationFactor(0);
        QVERIFY(qAbs(shape.rect().width() - 80.0) < 1e-9);
    }

    void ellipseCentreStaysInsidePanel()
    {
        EllipseShape shape = EllipseShape::initial(kPanel);
        QVERIFY(shape.moveBy(QPointF(350, 0), kPanel));   // centre at x 750
        // 750 + 60 = 810 lies beyond the width 800, so moveBy returns false and the shape stays
        // where it was.
        QVERIFY(!shape.moveBy(QPointF(60, 0), kPanel));   // would be 810
        QCOMPARE(shape.rect().center(), QPointF(750, 225));
    }

    void ellipseHandlesFollowRotation()
    {
        EllipseShape shape = EllipseShape::initial(kPanel);
        // (400, 185) is the top of the starting circle.
        QCOMPARE(shape.hitTest(QPointF(400, 185)), EllipseShape::TopHandle);
        QCOMPARE(shape.hitTest(QPointF(400, 225)), EllipseShape::Inside);
        QCOMPARE(shape.hitTest(QPointF(10, 10)), EllipseShape::Outside);
        // Dragging the top handle up grows the height evenly about the centre.
        shape.dragHandle(EllipseShape::TopHandle, QPointF(400, 185), QPointF(400, 175));
        // Moving the top up by 10 moves the bottom down by 10 too: the height goes from 80 to 100
        // and the top to 175.
        QCOMPARE(shape.rect(), QRectF(360, 175, 80, 100));
        // Turning the pointer a quarter round turns the shape clockwise.
        shape.rotate(QPointF(500, 225), QPointF(400, 325));
        QVERIFY(qAbs(std::fmod(shape.angle() + 360, 360) - 90) < 1e-9);
        // The top handle is half the height, 50, from the centre; turned by 90 it lands at (400 +
        // 50, 225).
        QCOMPARE(shape.hitTest(QPointF(450, 225)), EllipseShape::TopHandle);   // the old top is now on the right
    }

    void ellipsePanelMovesWithTheMouseAndPaints()
    {
        Driven<EllipsePanel> panel;
        panel.setSize(kPanel);
        panel.setInitWindowType();
        panel.press(QPointF(400, 225));
        // Pressing inside and moving by (50, 20) moves the rect from (360, 185) to (410, 205).
        panel.move(QPointF(450, 245));
        panel.release(QPointF(450, 245));
        QCOMPARE(panel.shape().rect(), QRectF(410, 205, 80, 80));
        // Pressing outside rotates.
        panel.press(QPointF(600, 245));
        panel.move(QPointF(450, 400));
        panel.release(QPointF(450, 400));
        QVERIFY(qAbs(std::fmod(panel.shape().angle() + 360, 360) - 90) < 1e-9);

        QImage image(kPanel.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        panel.paint(&painter);
        painter.end();
        // The centre 450 plus the radius 40 gives x 490; the centre pixel stays transparent, so
        // the shape is drawn as an outline only.
        const QRgb outline = image.pixel(490, 245);   // rightmost point of the circle
        QVERIFY(qAlpha(outline) > 0);
        QCOMPARE(qAlpha(image.pixel(450, 245)), 0);
    }

    void polygonPanelDragsVertexAndShape()
    {
        Driven<PolygonPanel> panel;
        panel.setSize(kPanel);
        panel.setInitWindowType(3);
        const QPointF top = panel.shape().vertices().at(0);
        // Pressing on vertex 0 grabs that vertex, and the drag leaves it at the release point.
        panel.press(top);
        panel.move(QPointF(400, 100));
        panel.release(QPointF(400, 100));
        QCOMPARE(panel.shape().vertices().at(0), QPointF(400, 100));
        const QPointF v1 = panel.shape().vertices().at(1);
        // A press inside the triangle, away from any vertex, moves the whole shape by the drag of
        // (20, 0).
        panel.press(QPointF(400, 220));   // inside the triangle
        panel.move(QPointF(420, 220));
        panel.release(QPointF(420, 220));
        QCOMPARE(panel.shape().vertices().at(1), v1 + QPointF(20, 0));
        const QJsonArray trail = json(panel.doneBtnClicked()).value("trail").toArray();
        QCOMPARE(trail.size(), 4);
        // A closed triangle gives 4 trail points; the first y is the dragged vertex at 100 / 450 =
        // 0.222222.
        QCOMPARE(trail.at(0).toObject().value("y").toString(), QStringLiteral("0.222222"));
    }

    void boardReadsPanelTextsBack()
    {
        const PanelShape ellipse = parsePanelShape(EllipseShape::initial(kPanel).command(kPanel));
        QCOMPARE(ellipse.kind, PanelShape::Ellipse);
        // The parsed rect keeps the normalised values of the command, here x = 360 / 800.
        QVERIFY(qAbs(ellipse.rect.x() - 0.45) < 1e-9);
        const PanelShape polygon = parsePanelShape(PolygonShape::initial(2, kPanel).command(kPanel));
        QCOMPARE(polygon.kind, PanelShape::Polygon);
        QCOMPARE(polygon.points.size(), 2);
        // Malformed JSON parses to the Invalid kind rather than to an empty shape.
        QCOMPARE(parsePanelShape(QStringLiteral("{oops")).kind, PanelShape::Invalid);
    }

    void wrappersLoadWithRegisteredTypes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("polygon") << QStringLiteral("PolygonPanelWidget.qml");
        QTest::newRow("ellipse") << QStringLiteral("EllipsePanelWidget.qml");
    }
    void wrappersLoadWithRegisteredTypes()
    {
        QFETCH(QString, file);
        // The types are registered before the component is created so that the wrapper files can
        // resolve them.
        qmlRegisterType<PolygonPanel>("PolygonPanel", 1, 0, "PolygonPanel");
        qmlRegisterType<EllipsePanel>("EllipsePanel", 1, 0, "EllipsePanel");
        const QString path = qEnvironmentVariable("QIRO_SOURCE_DIR") + QStringLiteral("/classroom/qml/") + file;
        const QString text = MxResLoader::readText(path);
        QVERIFY2(!text.isEmpty(), qPrintable(path));

        WarningCollector collector;
        // The collector is installed only around create(), so exactly the warnings from loading
        // and building the wrapper are captured.
        collector.install();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(text.toUtf8(), QUrl::fromLocalFile(path));
        QScopedPointer<QObject> object(component.create());
        collector.uninstall();
        QVERIFY2(object, qPrintable(component.errorString()));
        const QStringList warnings = collector.take();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        QQuickItem *item = qobject_cast<QQuickItem *>(object.data());
        item->setSize(kPanel);
        // The polygon wrapper's initShape takes the vertex count as a QVariant; the ellipse
        // wrapper's takes no argument.
        if (file.startsWith(QLatin1String("Polygon")))
            QVERIFY(QMetaObject::invokeMethod(item, "initShape", Q_ARG(QVariant, QVariant(3))));
        else
            QVERIFY(QMetaObject::invokeMethod(item, "initShape"));
    }

    void missingResourceReadsEmpty()
    {
        MxResLoader loader;
        // The wrappers are compiled into the program, not into this test.
        QCOMPARE(loader.polygonPanelFrame(), QString());
        QCOMPARE(MxResLoader::readText(QStringLiteral(":/nothing.qml")), QString());
    }
};

// QTEST_MAIN supplies main() and runs every private slot, with the _data slots feeding their rows.
QTEST_MAIN(TestShapePanels)
#include "tst_shapepanels.moc"
