/*
 * Drives the real classroom window (qrc:/main.qml with the program's registered types) in this
 * process against an in-process Sandbox started without a media relay. It acts through mouse, key
 * and wheel events on the QQuickWindow, and by emitting the board's and media channel's signals
 * directly. initTestCase loads the window once and waits for the demo room's synchronisation and
 * recorded ink; every later test shares that window, board and prompt layer, in declaration order.
 * Several tests depend on state from earlier ones (the cleared page, closed prompts, the restored
 * size), so each leaves prompts and pop-overs closed. PictureServer serves generated pictures over
 * local HTTP, and the sandbox's web service records requests so that uploads and work orders can
 * be checked.
 */
#include "platform.h"
#include "exercises/zqcloudclassmanageradapter.h"
#include "exercises/zqhomeworkmanageradapter.h"
#include "media/operationchannel.h"
#include "qmltypes.h"
#include "sandbox.h"
#include "webservice.h"
#include "webanswer.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "shell/windowlayout.h"
#include "whiteboard/screenshotsaveimage.h"
#include "whiteboard/trailboard.h"
#include "windowcontext.h"
#include "classroomwindow.h"
#include "whiteboard/model/trailcommands.h"

#include <QBuffer>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include "quickitems.h"

namespace {

// Serves PNG pictures by path for any GET.
class PictureServer : public QObject
{
public:
    // Listens on a free localhost port. A connection is answered once the request holds the end of
    // its headers ("\r\n\r\n"): it gets status 200 with the stored body for the path and is then
    // closed. A path never added gets an empty body, still with status 200.
    PictureServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    // The path is the second space-separated word of the request line: "GET
                    // /tall.png HTTP/1.1" gives "/tall.png".
                    const QByteArray path = request.split(' ').value(1);
                    const QByteArray body = m_pictures.value(path);
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                             + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString add(const QByteArray &path, QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        m_pictures.insert(path, png);
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path));
    }

private:
    QTcpServer m_server;
    QHash<QByteArray, QByteArray> m_pictures;
};

// Counts pixels with alpha above 100 on every second row and column, so about a quarter of the
// image is sampled. Tests only compare the count with zero or with another count from this
// function, never with an area.
int inkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qAlpha(image.pixel(x, y)) > 100)
                ++count;
    return count;
}

} // namespace

// The real classroom window (main.qml with the registered types) in this
// process, against an in-process sandbox: driven with mouse and key events.
class TestClassroomWindow : public QObject
{
    Q_OBJECT

private slots:
    // HOME and XDG_CONFIG_HOME point into the temporary folder, and XDG_DOCUMENTS_DIR is removed,
    // before the sandbox or the window starts.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("home/.config")).toUtf8());
        qunsetenv("XDG_DOCUMENTS_DIR");
        QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("bin")));

        Sandbox::Options options;
        options.mediaRelay = false;
        QVERIFY(m_sandbox.start(options));
        // The window is prepared for this sandbox with the temporary "bin" folder as its program
        // directory.
        QVERIFY(prepareClassroomWindowFor(m_sandbox, m_engine, m_dir.filePath(QStringLiteral("bin"))));
        m_window = loadClassroomWindow(m_engine, QUrl(QStringLiteral("qrc:/main.qml")));
        QVERIFY(m_window);
        // The window is expected at 70% of the screen width, with its height following the width
        // at 966:655. A 1920-pixel screen gives 1344 x 911, the size used by the "large" row of
        // boardTakesTheWindowsSpace.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        m_board = m_window->findChild<TrailBoard *>();
        QVERIFY(m_board);
        m_popup = item("popupWidget");
        QVERIFY(m_popup);

        QCOMPARE(m_window->title(), QStringLiteral("查看课件"));
        QVERIFY(m_window->flags() & Qt::FramelessWindowHint);
        QCOMPARE(m_window->width(), qRound(screen.width() * 0.7));
        QCOMPARE(m_window->height(), qRound(m_window->width() * 655.0 / 966.0));

        // Entered and synchronised with the demo room: the recorded strokes
        // are on the board.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->property("isSynFinished").toBool(), 30000);
        // The layer image is polled on its own after synchronisation; ink above zero shows that
        // the room's recorded strokes were drawn.
        QTRY_VERIFY_WITH_TIMEOUT(inkPixels(m_board->layerImage()) > 0, 10000);
        QCOMPARE(m_window->property("connectionState").toString(), QStringLiteral("inclass"));
        // The startup prompt is closed so that the first test begins with no view open.
        closePrompt();
    }

    // Keys 1 to 6 and the pop-over each one opens. Keys 7, 8 and 9 are exercised in other tests.
    void toolbarKeysOpenTheirPopovers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("popover");
        QTest::newRow("pen") << 1 << "brushWidget";
        QTest::newRow("eraser") << 2 << "eraserWidget";
        QTest::newRow("emotion") << 3 << "interfaceWidget";
        QTest::newRow("picture") << 4 << "pictureWidget";
        QTest::newRow("shapes") << 5 << "graphicWidget";
        QTest::newRow("network") << 6 << "detectionNetwork";
    }
    void toolbarKeysOpenTheirPopovers()
    {
        QFETCH(int, key);
        QFETCH(QString, popover);
        QQuickItem *pop = item(popover);
        QVERIFY(pop);
        QVERIFY(!pop->isVisible());
        click(item(QStringLiteral("toolKey%1").arg(key)));
        QVERIFY(pop->isVisible());
        // Only one pop-over at a time.
        int open = 0;
        // The six pop-over names here must match the data rows; a key that opened a second
        // pop-over would make the count 2.
        for (const char *name : {"brushWidget", "eraserWidget", "interfaceWidget", "pictureWidget", "graphicWidget", "detectionNetwork"})
            open += item(QLatin1String(name))->isVisible() ? 1 : 0;
        QCOMPARE(open, 1);
        // The same key closes it again.
        click(item(QStringLiteral("toolKey%1").arg(key)));
        QVERIFY(!pop->isVisible());
    }

    // Each choice is read back from the board's penState right after its click. penColor1 is pure
    // red and penWidth2 gives the width 0.007812, the same width used for the pushed trail in the
    // undo test.
    void penKeyAndChoicesReachTheBoard()
    {
        click(item(QStringLiteral("toolKey1")));
        click(item(QStringLiteral("penColor1")));
        QCOMPARE(m_board->penState().penColor, QColor(QStringLiteral("#ff0000")));
        click(item(QStringLiteral("penWidth2")));
        QCOMPARE(m_board->penState().brushSize, 0.007812);
        // The same key closes the pop-over, as toolbarKeysOpenTheirPopovers shows.
        click(item(QStringLiteral("toolKey1")));

        // The pointer key puts the board in pointer mode; the eraser sizes
        // choose their cursors.
        click(item(QStringLiteral("toolKey7")));
        QCOMPARE(m_board->penState().operateStatus, int(PenState::Pointer));
        click(item(QStringLiteral("toolKey2")));
        // eraserBig selects cursor shape 2. Only the mode is checked after eraserSmall.
        click(item(QStringLiteral("eraserBig")));
        QCOMPARE(m_board->penState().cursorShapeType, 2);
        click(item(QStringLiteral("eraserSmall")));
        QCOMPARE(m_board->penState().operateStatus, int(PenState::Eraser));
        click(item(QStringLiteral("toolKey2")));

        // Opening the pen again re-applies its colour and width: back to the pen.
        click(item(QStringLiteral("toolKey1")));
        QCOMPARE(m_board->penState().operateStatus, int(PenState::Pen));
        QCOMPARE(m_board->penState().brushSize, 0.007812);
        click(item(QStringLiteral("toolKey1")));
    }

    // A picked face goes to the room as the emoticon's own url, and its
    // animation ("<url>_pad.gif") is fetched once and shown from the local copy.
    void pickedFaceReachesTheRoomAndShowsLocally()
    {
        // Requests are cleared so that only the fetches of this step are counted.
        m_sandbox.web()->clearRequests();
        click(item(QStringLiteral("toolKey3")));
        QTRY_VERIFY_WITH_TIMEOUT(item("emotionFace0"), 10000);
        // groups is a list of lists of face URLs; its first entry is taken as the URL behind
        // emotionFace0. The face itself must not already be a ".gif", so that the "_pad.gif"
        // suffix is added exactly once.
        QVariantList groups = item("interfaceWidget")->property("groups").toList();
        QVERIFY(!groups.isEmpty());
        const QString face = groups.first().toList().first().toString();
        QVERIFY2(!face.endsWith(QLatin1String(".gif")), qPrintable(face));
        // Before the lesson starts the command waits in the queue, so what
        // the room will be sent is read where the board hands it over.
        QString sent;
        // The board hands its outgoing commands to this sink. Only the text holding "magicface" is
        // kept, and the sink is reset to empty before the assertions so that later tests send
        // normally.
        m_board->setCommandSink([&sent](const QString &text, bool, bool) {
            if (text.contains(QLatin1String("magicface")))
                sent = text;
        });
        click(item("emotionFace0"));
        QTRY_VERIFY_WITH_TIMEOUT(!sent.isEmpty(), 10000);
        m_board->setCommandSink({});
        QVERIFY2(sent.contains(QStringLiteral("\"content\":\"%1\"").arg(face)), qPrintable(sent));

        const QString path = QUrl(face).path();
        int fetched = 0;
        for (const WebRequest &request : m_sandbox.web()->requests()) {
            // A path with "_pad.gif_pad.gif" would mean the suffix was added to an animation URL;
            // every recorded request is checked for it.
            QVERIFY2(!request.path.contains(QLatin1String("_pad.gif_pad.gif")), qPrintable(request.path));
            // The animation must be fetched exactly once, with status 200. For example, a face
            // path "/f/a.png" is fetched as "/f/a.png_pad.gif".
            if (request.path == path + QStringLiteral("_pad.gif")) {
                QCOMPARE(request.status, 200);
                ++fetched;
            }
        }
        QCOMPARE(fetched, 1);
        QQuickItem *shown = item("emotionImage");
        QVERIFY(shown->isVisible());
        const QUrl source = shown->property("source").toUrl();
        // The shown image comes from a local copy whose name is the face's file name plus
        // "_pad.gif", and the copy must not be empty.
        QVERIFY2(source.isLocalFile(), qPrintable(source.toString()));
        QVERIFY(source.toLocalFile().endsWith(QFileInfo(path).fileName() + QStringLiteral("_pad.gif")));
        QVERIFY(QFileInfo(source.toLocalFile()).size() > 0);
    }

    // shape3 closes the shapes pop-over and creates a shapePanel inside panelHost. Invoking its
    // cancelled signal removes it, so item() then finds nothing.
    void shapeKeyOpensItsPanel()
    {
        click(item(QStringLiteral("toolKey5")));
        click(item(QStringLiteral("shape3")));
        QVERIFY(!item("graphicWidget")->isVisible());
        QQuickItem *panel = item("shapePanel");
        QVERIFY(panel);
        QCOMPARE(panel->parentItem(), item("panelHost"));
        QMetaObject::invokeMethod(panel, "cancelled");
        QTRY_VERIFY(!item("shapePanel"));
    }

    // Cancel and Escape both close the form, and Submit stays disabled while the content field is
    // empty.
    void workOrderKeyOpensTheForm()
    {
        QQuickItem *form = item("workOrderWidget");
        QVERIFY(!form->isVisible());
        click(item(QStringLiteral("toolKey9")));
        QVERIFY(form->isVisible());
        QVERIFY(!item("workOrderSubmit")->isEnabled());   // nothing written yet
        click(item(QStringLiteral("workOrderCancel")));
        QVERIFY(!form->isVisible());
        click(item(QStringLiteral("toolKey9")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(!form->isVisible());

        // Written, with a screenshot of the board, and sent.
        click(item(QStringLiteral("toolKey9")));
        click(item(QStringLiteral("workOrderContent")));
        typeText(QStringLiteral("no sound"));
        // The attachment is a screenshot uploaded to the service, which can take up to 20 s. Its
        // URL must start with "http" and reach the service unchanged as the imgUrl form field.
        click(item(QStringLiteral("workOrderAttach")));
        QTRY_COMPARE_WITH_TIMEOUT(form->property("attachments").toList().size(), 1, 20000);
        click(item(QStringLiteral("workOrderSubmit")));
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 20000);
        // requests(path) returns the recorded requests for that path: exactly one work order is
        // sent, and the service's verdict on it is "ok".
        const QList<WebRequest> sent = m_sandbox.web()->requests(QStringLiteral("/tea/workorder/addWorkOrder"));
        QCOMPARE(sent.size(), 1);
        const QMap<QString, QString> fields = sent.first().form;
        QCOMPARE(fields.value(QStringLiteral("content")), QStringLiteral("no sound"));
        QCOMPARE(sent.first().verdict, QStringLiteral("ok"));
        const QString image = form->property("attachments").toList().first().toString();
        QVERIFY(image.startsWith(QLatin1String("http")));
        QCOMPARE(fields.value(QStringLiteral("imgUrl")), image);
    }

    // Relies on the ink drawn by the room in initTestCase. Clearing goes through the clearConfirm
    // view, and opening that view closes the eraser pop-over.
    void clearAsksFirst()
    {
        const int ink = inkPixels(m_board->layerImage());
        QVERIFY(ink > 0);
        click(item(QStringLiteral("toolKey2")));
        click(item(QStringLiteral("eraserClear")));
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("clearConfirm"));
        QVERIFY(!item("eraserWidget")->isVisible());
        // Cancelled: the page keeps its strokes.
        click(item(QStringLiteral("promptButton_close")));
        QCOMPARE(m_popup->property("currentView").toString(), QString());
        QCOMPARE(inkPixels(m_board->layerImage()), ink);
        // Confirmed: the page is cleared.
        click(item(QStringLiteral("toolKey2")));
        click(item(QStringLiteral("eraserClear")));
        click(item(QStringLiteral("promptButton_clear")));
        // The confirmed clear leaves the layer empty, and the next test starts from that empty
        // page.
        QTRY_COMPARE(inkPixels(m_board->layerImage()), 0);
    }

    // Ctrl+Z takes back only one's own strokes. With just another user's stroke on the page, the
    // command count and the image stay identical. After a stroke of one's own, Ctrl+Z brings the
    // ink back to that earlier image.
    void undoWithNothingOfOneOwnChangesNothing()
    {
        // The page holds a stroke of another user only.
        QCOMPARE(inkPixels(m_board->layerImage()), 0);
        const QString lesson = StudentData::instance()->m_lessonId;
        // The classroom server pushes a blue horizontal trail across the middle of the page as
        // sent by user 30001, who is not this window's user.
        m_sandbox.classroom()->pushCommand(lesson, TrailCommands::trailCommand({{0.1, 0.5}, {0.5, 0.5}, {0.9, 0.5}},
                                                                             0.007812, Qt::blue, false),
                                           QStringLiteral("30001"));
        QTRY_VERIFY_WITH_TIMEOUT(inkPixels(m_board->layerImage()) > 0, 10000);
        const int commands = m_board->shownPage().commands.size();
        const QImage before = m_board->layerImage();

        click(item(QStringLiteral("toolKey8")));
        QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
        // The key is handled before the comparisons, which are not polled.
        QCoreApplication::processEvents();
        QCOMPARE(m_board->shownPage().commands.size(), commands);
        QCOMPARE(m_board->layerImage(), before);

        // An own stroke, drawn with the mouse, is what Ctrl+Z takes back.
        click(item(QStringLiteral("toolKey1")));
        // The pen pop-over is opened and closed again, which puts the board back in pen mode as
        // penKeyAndChoicesReachTheBoard shows.
        click(item(QStringLiteral("toolKey1")));
        // Press at 20% of the board's width and height, then ten moves of 5% of the width each,
        // then release. This draws a horizontal stroke half as wide as the board.
        const QPointF from = m_board->mapToScene(QPointF(m_board->width() * 0.2, m_board->height() * 0.2));
        QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(m_window, (from + QPointF(i * m_board->width() * 0.05, 0)).toPoint());
        QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, (from + QPointF(m_board->width() * 0.5, 0)).toPoint());
        QTRY_VERIFY(inkPixels(m_board->layerImage()) > inkPixels(before));
        QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(inkPixels(m_board->layerImage()), inkPixels(before));
    }

    // Typed page numbers are 1-based and currentPage is 0-based: typing n moves currentPage to
    // n-1. Both 0 and total+1 must leave the jump button disabled, and neither Return nor a click
    // on it may turn the page.
    void pageFieldTakesOnlyPagesOfTheLesson()
    {
        QQuickItem *bar = item("bottomToolbars");
        const int total = bar->property("totalPage").toInt();
        QVERIFY2(total >= 2, qPrintable(QString::number(total)));
        const int current = bar->property("currentPage").toInt();
        QQuickItem *field = item("pageField");
        QQuickItem *jump = item("jumpPage");

        for (const QString &text : {QStringLiteral("0"), QString::number(total + 1)}) {
            click(field);
            QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
            typeText(text);
            QVERIFY2(!jump->isEnabled(), qPrintable(text));
            QTest::keyClick(m_window, Qt::Key_Return);
            click(jump);
            QCOMPARE(bar->property("currentPage").toInt(), current);
        }

        // A page of the lesson is taken.
        const int target = current == total - 1 ? 1 : total;
        QSignalSpy turned(m_board, &TrailBoard::sigChangeCurrentPage);
        click(field);
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        typeText(QString::number(target));
        QVERIFY(jump->isEnabled());
        click(jump);
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("currentPage").toInt(), target - 1, 10000);

        // Page Up / Page Down turn from there.
        m_window->contentItem()->forceActiveFocus();
        QTest::keyClick(m_window, target == total ? Qt::Key_PageUp : Qt::Key_PageDown);
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("currentPage").toInt(), target == total ? total - 2 : 1, 10000);
    }

    // Pictures are scaled to the board's width, so their height in areas is the ratio of their
    // shape to the board's. At 2x the board in both directions a picture is one area high and gets
    // no scrollbar. At twice the board's height it is two areas high, and the handle is half the
    // track.
    void pictureOneAreaHighHasNoScrollbar()
    {
        QQuickItem *area = item("trailBoardBackground");
        QQuickItem *track = item("scrollTrack");
        QQuickItem *handle = item("scrollHandle");
        // The board's reference shape: pictures are scaled to it.
        const QSize board(qRound(StudentData::instance()->m_boardWidth), qRound(StudentData::instance()->m_boardHeight));

        // Twice the board's width and height: scaled to the board it is
        // exactly one area high.
        const QString exact = m_pictures.add("/exact.png", board * 2);
        // Emitting the board's picture signal directly shows a picture as if the room had sent it;
        // "-1" and "q1" are passed through as given.
        emit m_board->sigSendUrl(exact, 1.0, 1.0, false, QStringLiteral("-1"));
        QTRY_VERIFY_WITH_TIMEOUT(area->property("pictureHeight").toDouble() > 0, 10000);
        QVERIFY(qAbs(area->property("pictureHeight").toDouble() - area->height()) < 1.0);
        QVERIFY(!track->isVisible());
        QVERIFY(!area->property("isLongImage").toBool());

        // Twice as high: a scrollbar whose handle is half the track.
        QString tall = m_pictures.add("/tall.png", QSize(board.width(), board.height() * 2));
        emit m_board->sigSendUrl(tall.replace(QLatin1String("http:"), QLatin1String("https:")), 1.0, 1.0, true,
                                 QStringLiteral("q1"));
        QTRY_VERIFY_WITH_TIMEOUT(track->isVisible(), 10000);
        QVERIFY(area->property("isLongImage").toBool());
        QVERIFY(area->property("currentUrl").toString().startsWith(QLatin1String("http://")));
        QVERIFY(qAbs(handle->height() - track->height() / 2) < 1.0);

        // A remote scroll of half a board moves the handle a quarter down.
        emit m_board->sigOffsetY(-0.5);
        QVERIFY(qAbs(handle->y() - track->height() / 4) < 1.0);
        // And the handle's place back to the offset.
        QVariant back;
        QMetaObject::invokeMethod(area, "offsetForHandleY", Q_RETURN_ARG(QVariant, back), Q_ARG(QVariant, handle->y()));
        QVERIFY2(qAbs(back.toDouble() - 0.5) < 0.01, qPrintable(back.toString()));

        // One wheel notch down scrolls a tenth of the area further.
        const QPointF centre = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
        QWheelEvent wheel(centre, m_window->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window, &wheel);
        QTRY_VERIFY(qAbs(area->property("pictureOffset").toDouble() - 0.6) < 0.01);
        QVERIFY(qAbs(handle->y() - track->height() * 0.3) < 1.0);

        // An empty URL removes the picture, and the track hides again.
        emit m_board->sigSendUrl(QString(), 0, 0, false, QString());
        QTRY_VERIFY(!track->isVisible());
    }

    // The first screenshot emits its name once and shows the cutter. While the cutter is shown,
    // takeScreenshot returns false and emits nothing. After Escape, a new screenshot emits a
    // second name.
    void secondScreenshotWhileCuttingIsIgnored()
    {
        ScreenshotSaveImage *shots = m_window->findChild<ScreenshotSaveImage *>();
        QVERIFY(shots);
        QSignalSpy grabbed(shots, &ScreenshotSaveImage::sigSendScreenshotName);
        QQuickItem *cutter = item("screenshotCutter");

        click(item(QStringLiteral("toolKey4")));
        click(item(QStringLiteral("pictureScreenshot")));
        QTRY_VERIFY_WITH_TIMEOUT(cutter->isVisible(), 10000);
        QCOMPARE(grabbed.size(), 1);

        // A second one while the first is being cut.
        QVariant started;
        QMetaObject::invokeMethod(m_window, "takeScreenshot", Q_RETURN_ARG(QVariant, started));
        QCOMPARE(started.toBool(), false);

        // Esc ends the cut; then a new one may start.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(!cutter->isVisible());
        click(item(QStringLiteral("toolKey4")));
        click(item(QStringLiteral("pictureScreenshot")));
        QTRY_COMPARE_WITH_TIMEOUT(grabbed.size(), 2, 10000);
        QTRY_VERIFY(cutter->isVisible());
        QTest::keyClick(m_window, Qt::Key_Escape);
    }

    // The file dialog hands over a file url; a name that itself looks
    // percent-encoded reaches the service as the very file chosen.
    void chosenFileWithPercentInItsNameIsUploaded()
    {
        m_sandbox.web()->clearRequests();
        const QString path = m_dir.filePath(QStringLiteral("a%2541.png"));
        QImage picture(64, 40, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        QVERIFY(picture.save(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        QSignalSpy shown(m_board, &TrailBoard::sigSendUrl);
        QMetaObject::invokeMethod(item("pictureWidget"), "chooseFileUrl",
                                  Q_ARG(QVariant, QUrl::fromLocalFile(path).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
        QVERIFY2(shown.last().at(0).toString().contains(QLatin1String("/uploads/")), qPrintable(shown.last().at(0).toString()));
        const QList<WebRequest> sent = m_sandbox.web()->requests(QStringLiteral("/file/uploadLessonImg"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().files.value(QStringLiteral("image")).content, bytes);
        QVERIFY(sent.first().files.value(QStringLiteral("image")).fileName.endsWith(QLatin1String("/a%2541.png")));
    }

    // A saved screenshot or written answer whose path holds a '%' (a home
    // folder may have one) reaches the service with the file's own bytes.
    void savedPictureWithPercentInItsPathIsUploaded_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("field");
        // Each row names the form that uploads the picture, the endpoint it posts to and the
        // multipart field that must carry the file.
        QTest::newRow("work order screenshot") << QStringLiteral("workOrderWidget")
                                               << QStringLiteral("/file/uploadLessonImg") << QStringLiteral("image");
        QTest::newRow("written answer") << QStringLiteral("answerBoard")
                                        << QStringLiteral("/api/lesson/upload/image") << QStringLiteral("file");
    }
    void savedPictureWithPercentInItsPathIsUploaded()
    {
        QFETCH(QString, form);
        QFETCH(QString, endpoint);
        QFETCH(QString, field);
        // Both the folder "sa%41ved" and the file "b%2541.jpg" look percent-encoded, so a decoding
        // step anywhere on the path would name a different file.
        QDir().mkpath(m_dir.filePath(QStringLiteral("sa%41ved")));
        const QString path = m_dir.filePath(QStringLiteral("sa%41ved/b%2541.jpg"));
        QImage picture(48, 30, QImage::Format_RGB32);
        picture.fill(Qt::cyan);
        QVERIFY(picture.save(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        m_sandbox.web()->clearRequests();

        QQuickItem *owner = item(form);
        QVERIFY(owner);
        if (form == QLatin1String("workOrderWidget")) {
            ScreenshotSaveImage *shots = owner->findChild<ScreenshotSaveImage *>();
            QVERIFY(shots);
            // Emitting the screenshot helper's signal with the path stands for a saved screenshot.
            // The answer board's writing board is given the path and the picture's own size, 48 x
            // 30.
            emit shots->sigSendScreenshotName(path);
        } else {
            QObject *writing = owner->findChild<QObject *>(QStringLiteral("writingBoard"));
            QVERIFY(writing);
            QVERIFY(QMetaObject::invokeMethod(writing, "sigBeSavedGrapAnswer", Q_ARG(QString, path), Q_ARG(int, 48),
                                              Q_ARG(int, 30)));
        }
        // Exactly one request must reach the endpoint, and its field must hold the file's own
        // bytes.
        QTRY_COMPARE_WITH_TIMEOUT(m_sandbox.web()->requests(endpoint).size(), 1, 20000);
        QCOMPARE(m_sandbox.web()->requests(endpoint).first().files.value(field).content, bytes);
    }

    // A chosen picture goes through /file/uploadLessonImg, and the board is then sent the returned
    // "/uploads/" URL with a width factor of 1.0.
    void uploadedPictureReachesTheBoardAndFailureIsShown()
    {
        const QString path = m_dir.filePath(QStringLiteral("chosen.png"));
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        QVERIFY(picture.save(path));

        QSignalSpy shown(m_board, &TrailBoard::sigSendUrl);
        QMetaObject::invokeMethod(m_window, "uploadPicture", Q_ARG(QVariant, path));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
        QVERIFY2(shown.last().at(0).toString().contains(QLatin1String("/uploads/")), qPrintable(shown.last().at(0).toString()));
        QCOMPARE(shown.last().at(1).toDouble(), 1.0);   // a chosen file fills the board's width

        // The service refuses the next one: the user is told.
        m_sandbox.web()->addEndpoint({QStringLiteral("/file/uploadLessonImg"), SigningRule::unsigned_(),
                                      [](const WebRequest &, WebService &) { return WebAnswer::notFound(); }});
        QMetaObject::invokeMethod(m_window, "uploadPicture", Q_ARG(QVariant, path));
        QTRY_COMPARE_WITH_TIMEOUT(item("toastText")->property("text").toString(), QStringLiteral("图片上传失败"), 20000);
        QVERIFY(item("toast")->isVisible());
    }

    // In full screen the board keeps the shape of the full-screen reference size, grows taller and
    // hides the video tools. Escape must restore the exact earlier board size and the window's
    // 70%-of-screen width.
    void enlargedBoardAndBack()
    {
        QQuickItem *area = item("trailBoardBackground");
        const StudentData *data = StudentData::instance();
        const QSizeF normal = area->size();
        click(item(QStringLiteral("fullScreenButton")));
        QVERIFY(m_window->property("isFullScreen").toBool());
        // The enlarged board keeps the shape of the full-screen reference
        // size and grows with the screen.
        verifyBoardFillsItsSpace(data->m_fullWidthScaled / data->m_fullHeightScaled);
        QVERIFY(area->height() > normal.height());
        QVERIFY(!item("videoToolBackground")->isVisible());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(!m_window->property("isFullScreen").toBool());
        QCOMPARE(area->size(), normal);
        QCOMPARE(m_window->width(), qRound(QGuiApplication::primaryScreen()->geometry().width() * 0.7));
    }

    // The board takes the space of the window at every size: no band of
    // window background above or below it beyond the margin, unless the
    // width is what limits it, and the page picture still fills it exactly.
    void boardTakesTheWindowsSpace_data()
    {
        // An invalid size keeps the size the window opened with. "wide" (1600 x 700) is wider than
        // the window's height-follows-width rule gives, so there the board's height, not its
        // width, is the limit.
        QTest::addColumn<QSize>("size");
        QTest::newRow("opened") << QSize();
        QTest::newRow("large") << QSize(1344, 911);
        QTest::newRow("wide") << QSize(1600, 700);
    }
    void boardTakesTheWindowsSpace()
    {
        QFETCH(QSize, size);
        const QSize opened = m_window->size();
        const QSize wanted = size.isValid() ? size : opened;
        // The window's own height follows its width: a wider shape is set
        // again until the window keeps it.
        const auto shaped = [this, wanted] {
            if (m_window->size() != wanted)
                m_window->resize(wanted);
            return m_window->size() == wanted && m_window->contentItem()->size() == QSizeF(wanted);
        };
        QTRY_VERIFY(shaped());
        QTest::qWait(200);
        QTRY_VERIFY(shaped());
        QQuickItem *area = item("trailBoardBackground");
        const StudentData *data = StudentData::instance();
        verifyBoardFillsItsSpace(data->m_boardWidth / data->m_boardHeight);

        // A picture of the board's shape fills the board to its last row,
        // without a scrollbar, whatever reference it was cut at.
        const QString picture = m_pictures.add("/shape.png", QSize(qRound(data->m_boardWidth * 2), qRound(data->m_boardHeight * 2)));
        emit m_board->sigSendUrl(picture, 1.0, 1.0, false, QStringLiteral("-1"));
        QTRY_VERIFY_WITH_TIMEOUT(item("coursewareImage")->isVisible(), 10000);
        QTRY_VERIFY(qAbs(area->property("pictureHeight").toDouble() - area->height()) < 1.0);
        QVERIFY(!item("scrollTrack")->isVisible());
        // A face shown by an earlier step would cover part of the picture.
        item("emotionImage")->setVisible(false);
        settle();
        // grabToImage works asynchronously, so the result is awaited through its ready signal. The
        // image size divided by the device pixel ratio must equal the window size.
        const QSharedPointer<QQuickItemGrabResult> grab = m_window->contentItem()->grabToImage();
        QVERIFY(grab);
        QSignalSpy grabbed(grab.data(), &QQuickItemGrabResult::ready);
        QVERIFY(grabbed.wait(10000));
        const QImage shot = grab->image();
        QCOMPARE(shot.size() / shot.devicePixelRatio(), m_window->size());
        const QString folder = qEnvironmentVariable("QIRO_WINDOW_SHOTS");
        if (!folder.isEmpty())
            shot.save(QStringLiteral("%1/board-%2x%3.png").arg(folder).arg(m_window->width()).arg(m_window->height()));

        const QRectF board = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
        const qreal dpr = shot.devicePixelRatio();
        // Scene coordinates are scaled by the device pixel ratio to reach the grabbed image's
        // pixels.
        const auto pixel = [&](qreal x, qreal y) { return QColor(shot.pixel(int(x * dpr), int(y * dpr))); };
        // The window's background is not part of the grab of its content:
        // left transparent or black there.
        const QColor windowColor = m_window->color();
        // A pixel counts as background if it is nearly transparent, pure black, or within a summed
        // RGB distance of 40 from the window's colour.
        const auto isBackground = [&windowColor](const QColor &c) {
            return c.alpha() < 16 || c.rgb() == qRgb(0, 0, 0)
                   || (qAbs(c.red() - windowColor.red()) + qAbs(c.green() - windowColor.green())
                       + qAbs(c.blue() - windowColor.blue()) < 40);
        };
        const QColor picture0(Qt::darkCyan);
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 40;
        };
        // The picture covers the board from its first to its last whole row.
        int covered = 0;
        int samples = 0;
        // Three rows (just inside the top, the centre and just inside the bottom) are sampled at
        // steps of width/23, from 4 px inside the left edge up to 20 px before the right edge. At
        // least 90% of the samples must be the picture's darkCyan.
        for (qreal y : {board.top() + 1, board.center().y(), board.bottom() - 1}) {
            for (qreal x = board.left() + 4; x < board.right() - 20; x += board.width() / 23) {
                ++samples;
                covered += near(pixel(x, y), picture0) ? 1 : 0;
            }
        }
        QVERIFY2(covered * 10 >= samples * 9, qPrintable(QStringLiteral("%1 of %2").arg(covered).arg(samples)));
        // Window background between the top bar and the board, at the
        // board's centre column.
        QQuickItem *topBar = item("topBar");
        const qreal top = topBar->mapRectToScene(QRectF(0, 0, topBar->width(), topBar->height())).bottom();
        int band = 0;
        // This counts background rows straight below the top bar at the board's centre column, up
        // to at most two rows into the board.
        for (qreal y = top + 1; y < board.top() + 2 && isBackground(pixel(board.center().x(), y)); y += 1)
            ++band;
        const qreal margin = m_window->property("margin").toReal();
        // spare is the height left over after the top bar, the page bar, three margins and the
        // board. The band above the board must lie between margin-2 and margin+spare/2+2; with a
        // margin of 10 and a spare of 40, that is 8 to 32 rows.
        const qreal spare = m_window->height() - top - item("bottomToolbars")->height() - 3 * margin - area->height();
        QVERIFY2(band <= margin + spare / 2 + 2, qPrintable(QStringLiteral("band %1, margin %2, spare %3").arg(band).arg(margin).arg(spare)));
        QVERIFY2(band >= margin - 2, qPrintable(QString::number(band)));
        qDebug().noquote() << QStringLiteral("window %1x%2: board %3x%4, band above %5 px")
                                  .arg(m_window->width()).arg(m_window->height())
                                  .arg(area->width()).arg(area->height()).arg(band);

        // The picture is removed and the opened size restored, so the next row and later tests
        // start from the same window.
        emit m_board->sigSendUrl(QString(), 0, 0, false, QString());
        m_window->resize(opened);
        QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(opened));
    }

    // Each code is emitted as the board's prompt signal. The expected text must appear in the
    // prompt text or note. Rows with an empty view must open nothing, although some change other
    // state (see promptSideEffects).
    void promptCodesShowTheirViews_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << "0" << "loginError" << "";
        QTest::newRow("1") << "1" << "waiting" << "";
        QTest::newRow("4") << "4" << "continueLesson" << "";
        QTest::newRow("5") << "5" << "startLesson" << "注:当前教室内如有操作将被清空";
        QTest::newRow("8") << "8" << "pageRequest" << "";
        QTest::newRow("10") << "10" << "leaveRequest" << "";
        QTest::newRow("11") << "11" << "secondStudent" << "";
        QTest::newRow("12") << "12" << "clearConfirm" << "";
        QTest::newRow("14") << "14" << "startLesson" << "注:当前教室内如有操作将被清空";
        QTest::newRow("50") << "50" << "endLessonRequest" << "";
        QTest::newRow("65") << "65" << "evaluation" << "";
        QTest::newRow("88") << "88" << "forcedOut" << "当前账号在其他设备进入教室，您已被迫退出";
        QTest::newRow("autoConnectionNetwork") << "autoConnectionNetwork" << "waiting" << "正在连接服务,请稍后...";
        QTest::newRow("showAutoChangeIpview") << "showAutoChangeIpview" << "autoChangeIp" << "";
        QTest::newRow("autoChangeIpFail") << "autoChangeIpFail" << "autoChangeIp" << "";
        QTest::newRow("createRoomFail") << "createRoomFail" << "forcedOut" << "加入音视频通道失败，请退出重试";
        QTest::newRow("LoadLessonFail") << "LoadLessonFail" << "forcedOut" << "获取讲义失败，请您重新进入教室!";
        // Codes that open no view.
        QTest::newRow("22") << "22" << "" << "";
        QTest::newRow("63") << "63" << "" << "";
        QTest::newRow("b_Online") << "b_Online" << "" << "";
        QTest::newRow("52") << "52" << "" << "";
        QTest::newRow("link lost") << "91" << "" << "";
    }
    void promptCodesShowTheirViews()
    {
        QFETCH(QString, code);
        QFETCH(QString, view);
        QFETCH(QString, text);
        // Each row starts with no view, because some views keep others out (see
        // loginErrorViewBlocksEveryOtherPrompt).
        closePrompt();
        emit m_board->sigPromptInterface(code);
        QCOMPARE(m_popup->property("currentView").toString(), view);
        QQuickItem *card = item("promptView");
        QCOMPARE(card->isVisible(), !view.isEmpty());
        if (!text.isEmpty()) {
            const QString shown = item("promptText")->property("text").toString() + QLatin1Char('|')
                                  + item("promptNote")->property("text").toString();
            QVERIFY2(shown.contains(text), qPrintable(shown));
        }
        // Code 88 marks the window kicked out, and then even the waiting view ("1") cannot replace
        // forcedOut. The flag is reset so that later rows and tests can open views again.
        if (code == QLatin1String("88")) {
            // A pushed-out copy shows nothing else and leaves by itself; this window stays for the next rows.
            QVERIFY(m_window->property("kickedOut").toBool());
            emit m_board->sigPromptInterface(QStringLiteral("1"));
            QCOMPARE(m_popup->property("currentView").toString(), view);
            m_window->setProperty("kickedOut", false);
        }
        closePrompt();
    }

    // Whatever prompt view is open, the window's close button still answers
    // and offers "退出"; cancelling brings the view back.
    void closeButtonWorksOverAnyPromptView_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("view");
        QTest::newRow("lesson start") << QStringLiteral("5") << QStringLiteral("startLesson");
        QTest::newRow("waiting") << QStringLiteral("1") << QStringLiteral("waiting");
        QTest::newRow("line switch") << QStringLiteral("showAutoChangeIpview") << QStringLiteral("autoChangeIp");
        QTest::newRow("end request") << QStringLiteral("50") << QStringLiteral("endLessonRequest");
    }
    void closeButtonWorksOverAnyPromptView()
    {
        QFETCH(QString, code);
        QFETCH(QString, view);
        closePrompt();
        emit m_board->sigPromptInterface(code);
        QCOMPARE(m_popup->property("currentView").toString(), view);

        // The close button opens exitConfirm over any view, and its close button brings back the
        // view that was covered.
        click(item("closeButton"));
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("exitConfirm"));
        settle();
        QVERIFY(item("promptButton_exit")->isVisible());
        QCOMPARE(item("promptButton_exit")->property("text").toString(), QStringLiteral("退出"));
        click(item("promptButton_close"));
        QCOMPARE(m_popup->property("currentView").toString(), view);
        closePrompt();
    }

    // A view closed while the leave confirmation covers it (the waiting view
    // once synchronised) does not come back when the student stays.
    void viewClosedUnderTheLeaveConfirmationStaysClosed()
    {
        closePrompt();
        emit m_board->sigPromptInterface(QStringLiteral("1"));
        click(item("closeButton"));
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("exitConfirm"));
        // The covered waiting view is closed while exitConfirm is shown. Staying in the lesson
        // must then leave no view, not bring waiting back.
        QMetaObject::invokeMethod(m_popup, "closeView", Q_ARG(QVariant, QStringLiteral("waiting")));
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("exitConfirm"));
        click(item("promptButton_close"));
        QCOMPARE(m_popup->property("currentView").toString(), QString());
    }

    void promptSideEffects()
    {
        closePrompt();
        // Code 91 opens no view but sets the connection state to reconnecting. Code 52 shows the
        // board note. After "autoChangeIpSuccess" the switch view closes by itself within 10 s.
        emit m_board->sigPromptInterface(QStringLiteral("91"));
        QCOMPARE(m_window->property("connectionState").toString(), QStringLiteral("reconnecting"));
        emit m_board->sigPromptInterface(QStringLiteral("1"));
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("waiting"));
        // "2" closes the waiting view and marks the synchronisation finished.
        emit m_board->sigPromptInterface(QStringLiteral("2"));
        QCOMPARE(m_popup->property("currentView").toString(), QString());
        QCOMPARE(m_window->property("connectionState").toString(), QStringLiteral("inclass"));
        emit m_board->sigPromptInterface(QStringLiteral("52"));
        QVERIFY(item("boardNote")->isVisible());
        // A successful line switch closes its view by itself.
        emit m_board->sigPromptInterface(QStringLiteral("showAutoChangeIpview"));
        QCOMPARE(m_window->property("connectionState").toString(), QStringLiteral("switching"));
        emit m_board->sigPromptInterface(QStringLiteral("autoChangeIpSuccess"));
        QCOMPARE(m_popup->property("switchState").toString(), QStringLiteral("success"));
        QTRY_COMPARE_WITH_TIMEOUT(m_popup->property("currentView").toString(), QString(), 10000);
    }

    // Once loginError is shown, every listed code, and a direct handlePrompt("12") from the
    // eraser's clear path, leaves it in place.
    void loginErrorViewBlocksEveryOtherPrompt()
    {
        closePrompt();
        emit m_board->sigPromptInterface(QStringLiteral("0"));
        for (const char *code : {"1", "5", "88", "12", "showAutoChangeIpview", "autoChangeIpFail", "LoadLessonFail"}) {
            emit m_board->sigPromptInterface(QLatin1String(code));
            QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("loginError"));
        }
        // The clear confirmation of the eraser is a prompt too.
        QVariant routed;
        QMetaObject::invokeMethod(m_window, "handlePrompt", Q_RETURN_ARG(QVariant, routed),
                                  Q_ARG(QVariant, QStringLiteral("12")));
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("loginError"));
        closePrompt();
    }

    // While the switch view is open, the listed codes change nothing. "autoChangeIpFail" keeps the
    // view and sets the switch state to "fail", and "1" replaces the view with waiting.
    void switchViewLetsOnlyOneAndTheResultsThrough()
    {
        closePrompt();
        emit m_board->sigPromptInterface(QStringLiteral("showAutoChangeIpview"));
        for (const char *code : {"0", "5", "88", "12", "65", "autoConnectionNetwork"}) {
            emit m_board->sigPromptInterface(QLatin1String(code));
            QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("autoChangeIp"));
        }
        emit m_board->sigPromptInterface(QStringLiteral("autoChangeIpFail"));
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("autoChangeIp"));
        QCOMPARE(m_popup->property("switchState").toString(), QStringLiteral("fail"));
        emit m_board->sigPromptInterface(QStringLiteral("1"));
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("waiting"));
        closePrompt();
    }

    // A supplier order reaches the media and the network pop-over's aisle
    // even while a view keeps every prompt out.
    void supplierOrderGetsPastABlockingView()
    {
        // The other aisle is "1" unless the current one is "2". changedWay under the loginError
        // view must update the network pop-over's aisle without touching the view.
        closePrompt();
        QQuickItem *network = item("detectionNetwork");
        QVERIFY(network);
        const QString before = network->property("aisle").toString();
        const QString other = before == QLatin1String("2") ? QStringLiteral("1") : QStringLiteral("2");
        emit m_board->sigPromptInterface(QStringLiteral("0"));
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("loginError"));
        m_board->changedWay(other);
        QCOMPARE(network->property("aisle").toString(), other);
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("loginError"));
        closePrompt();
        // The pop-over follows the aisle in use, so choosing the former one works.
        QMetaObject::invokeMethod(m_window, "handleFunctionKey", Q_ARG(QVariant, 6));
        click(item(QStringLiteral("aisle") + before));
        QCOMPARE(TemporaryParameter::instance()->m_supplier, before);
        QCOMPARE(network->property("aisle").toString(), before);
        QMetaObject::invokeMethod(m_window, "closePopovers");
    }

    // The media layer's signals reach the board and the prompt layer; the own
    // devices reach the room.
    void mediaSignalsHaveReceivers()
    {
        // Every outgoing command is recorded. sigCreateClassroom must send an enterRoom command.
        // sigAisleFinish must send exactly one settinginfo with the own user id. Each camera click
        // sends one command, "0" first and then "1".
        closePrompt();
        QStringList sent;
        m_board->setCommandSink([&sent](const QString &text, bool, bool) { sent << text; });
        OperationChannel *channel = OperationChannel::instance();
        emit channel->sigCreateClassroom();
        QVERIFY2(sent.join(QLatin1Char('\n')).contains(QStringLiteral("\"command\":\"enterRoom\"")), qPrintable(sent.join(QLatin1Char('\n'))));
        sent.clear();
        emit channel->sigAisleFinish();
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().contains(QStringLiteral("\"settinginfo\"")));
        QVERIFY(sent.first().contains(QStringLiteral("\"userId\":\"%1\"").arg(StudentData::instance()->m_selfUser.id)));
        sent.clear();
        click(item("cameraButton"));
        QTRY_COMPARE(sent.size(), 1);
        QVERIFY(sent.first().contains(QStringLiteral("\"camera\":\"0\"")));
        click(item("cameraButton"));
        QTRY_COMPARE(sent.size(), 2);
        QVERIFY(sent.last().contains(QStringLiteral("\"camera\":\"1\"")));
        m_board->setCommandSink({});

        // A failed room creation on way B shows forcedOut with its own message.
        emit channel->wayBCreateRoomFail();
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("forcedOut"));
        QCOMPARE(item("promptText")->property("text").toString(), QStringLiteral("加入音视频通道失败，请退出重试"));
        closePrompt();
    }

    // Plans that cannot be loaded end in the forced-out view, not in a line of the menu.
    void lessonLoadFailureShowsTheForcedOutView()
    {
        // The lesson menu is opened first, so the failure must open the forcedOut view instead of
        // being shown in the menu; the menu's top panel is closed afterwards.
        closePrompt();
        QVERIFY(QMetaObject::invokeMethod(item("exerciseScreens"), "showLessonMenu"));
        auto *cloud = m_window->findChild<ZQCloudClassManagerAdapter *>();
        QVERIFY(cloud);
        emit cloud->sigLoadLessonFail();
        QCOMPARE(m_popup->property("currentView").toString(), QStringLiteral("forcedOut"));
        QCOMPARE(item("promptText")->property("text").toString(), QStringLiteral("获取讲义失败，请您重新进入教室!"));
        closePrompt();
        QMetaObject::invokeMethod(item("exerciseScreens"), "closeTopPanel");
    }

    void windowCreatesTheHomeworkAdapter()
    {
        QVERIFY(m_window->findChild<ZQHomeWorkManagerAdapter *>());
    }

private:
    // By object name, in the item tree (items made by a Repeater have no
    // QObject parent) and then among the QObject children.
    QQuickItem *item(const QString &name) const
    {
        if (QQuickItem *found = findQuickItem(m_window->contentItem(), name))
            return found;
        return m_window->findChild<QQuickItem *>(name);
    }
    QQuickItem *item(const char *name) const { return item(QLatin1String(name)); }

    // Lets the window lay out (rows and columns place their items before a
    // frame is drawn).
    void settle()
    {
        // Requests a frame and waits up to 10 s for it to be swapped, so positions from rows and
        // columns are laid out before they are read.
        QSignalSpy frame(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QVERIFY(frame.wait(10000));
    }
    // Settles first, then requires a visible target, and clicks the centre of the target in scene
    // coordinates.
    void click(QQuickItem *target)
    {
        settle();
        QVERIFY(target);
        QVERIFY2(target->isVisible(), qPrintable(target->objectName()));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void typeText(const QString &text)
    {
        // Each character is sent as the key whose code is its upper-case value, with no modifier,
        // so "n" becomes Key_N; a space becomes Key_Space.
        for (const QChar c : text)
            QTest::keyClick(m_window, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key(c.toUpper().unicode()),
                            Qt::NoModifier);
    }
    void closePrompt() { QMetaObject::invokeMethod(m_popup, "close"); }

    // The board has the given shape and is as large as its space allows:
    // it reaches the space's full height, or its full width.
    void verifyBoardFillsItsSpace(qreal shape)
    {
        QQuickItem *area = item("trailBoardBackground");
        QVERIFY(area->height() > 0);
        QVERIFY2(qAbs(area->width() / area->height() - shape) < 0.01,
                 qPrintable(QStringLiteral("%1x%2").arg(area->width()).arg(area->height())));
        // Below the top bar: a margin, the board, a margin, the page bar, a margin.
        QQuickItem *topBar = item("topBar");
        const qreal margin = m_window->property("margin").toReal();
        const qreal spaceHeight = m_window->height() - topBar->height() - item("bottomToolbars")->height() - 3 * margin;
        QVERIFY(qAbs(m_window->property("boardSpaceHeight").toReal() - spaceHeight) < 0.5);
        const qreal spaceWidth = m_window->property("boardSpaceWidth").toReal();
        QVERIFY(area->width() <= spaceWidth + 0.5 && area->height() <= spaceHeight + 0.5);
        QVERIFY2(qAbs(area->height() - spaceHeight) < 1.0 || qAbs(area->width() - spaceWidth) < 1.0,
                 qPrintable(QStringLiteral("board %1x%2 in %3x%4").arg(area->width()).arg(area->height())
                                .arg(spaceWidth).arg(spaceHeight)));
    }

    // Members are destroyed in reverse order, so the engine goes before the picture server, the
    // sandbox and the temporary folder.
    QTemporaryDir m_dir;
    Sandbox m_sandbox;
    PictureServer m_pictures;
    QQmlApplicationEngine m_engine;
    // These three are set once in initTestCase and shared by every test.
    QQuickWindow *m_window = nullptr;
    TrailBoard *m_board = nullptr;
    QQuickItem *m_popup = nullptr;
};

QTEST_MAIN(TestClassroomWindow)
#include "tst_classroomwindow.moc"
