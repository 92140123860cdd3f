/*
 * Loads the real classroom QML window with the registered types. It checks that the window comes
 * up without a warning, that the board keeps its reference aspect ratio, and that a page picture
 * fetched over loopback HTTP shows beneath it. The picture travels from a one-response server
 * through the process-wide GetOffsetImage loader and its image provider into the coursewareImage
 * item. The area holding the board is then grabbed twice, through the screenshot saver and through
 * the homework board, and the saved files are checked.
 */
#include "warningcollector.h"
#include "exercises/zqhomeworkwrittingboard.h"
#include "qmltypes.h"
#include "shell/studentdata.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/screenshotsaveimage.h"
#include "whiteboard/trailboard.h"

#include <QBuffer>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Serves one PNG for any GET.
class OnePictureServer : public QObject
{
public:
    // Listens on a free loopback port; once a read contains the blank line that ends the headers,
    // the same PNG is written back and the connection closed.
    explicit OnePictureServer(const QByteArray &png) : m_png(png)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    // Content-Length and Connection: close tell the client where the body ends.
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_png.size()) + "\r\nConnection: close\r\n\r\n" + m_png);
                    s->disconnectFromHost();
                });
            }
        });
    }
    // serverPort is known only after listen, so the address is built on demand.
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path); }

private:
    QTcpServer m_server;
    QByteArray m_png;
};

} // namespace

// The classroom window with the real registered types: it loads without a
// warning and shows a page's picture under the board.
class TestBoardQml : public QObject
{
    Q_OBJECT

private slots:
    void windowShowsPictureUnderBoard()
    {
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        StudentData *data = StudentData::instance();
        data->m_address = QStringLiteral("127.0.0.1");   // nothing listens: the link just fails
        data->m_port = 1;
        // 656 x 369 is the board size that the published picture window is later expected to match
        // in width.
        data->m_boardWidth = 656;
        data->m_boardHeight = 369;

        data->m_fullWidthScaled = 1000;
        data->m_fullHeightScaled = 560;
        // The board uses the process-wide picture loader, as the program does.
        GetOffsetImage &images = *GetOffsetImage::instance();
        // The cache folder lies under the temporary HOME, so the singleton took its folder after
        // HOME changed and writes nothing into the real home.
        QVERIFY(images.cacheFolder().startsWith(home.path()));

        // Registered before the engine exists so main.qml can resolve the types.
        registerClassroomQmlTypes();
        QQmlApplicationEngine engine;
        QQmlContext *context = engine.rootContext();
        // Geometry the window reads; midWidth 800 and midHeight 450 give the 800:450 ratio the
        // board is checked against.
        context->setContextProperty(QStringLiteral("fullWidthX"), QVariant(0));
        context->setContextProperty(QStringLiteral("fullHeightY"), QVariant(0));
        context->setContextProperty(QStringLiteral("fullWidth"), 1200);
        context->setContextProperty(QStringLiteral("fullHeight"), 700);
        context->setContextProperty(QStringLiteral("midWidth"), 800.0);
        context->setContextProperty(QStringLiteral("midHeight"), 450.0);
        context->setContextProperty(QStringLiteral("getOffSetImage"), &images);
        engine.addImageProvider(QStringLiteral("offsetImage"), images.imageProvider());

        // Installed just before loading, so every warning from loading through both saves is
        // captured.
        WarningCollector collector;
        collector.install();
        // QIRO_SOURCE_DIR must point at the source tree; otherwise nothing loads and the next
        // check fails.
        engine.load(QUrl::fromLocalFile(qEnvironmentVariable("QIRO_SOURCE_DIR") + QStringLiteral("/classroom/qml/main.qml")));
        QVERIFY(!engine.rootObjects().isEmpty());
        QQuickWindow *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        TrailBoard *board = window->findChild<TrailBoard *>();
        QVERIFY(board);
        // The board has the shape of its reference size and fits the window.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Width stays zero until layout has run after exposure, hence the wait.
        QTRY_VERIFY(board->width() > 0);
        // Within 0.01 of 800 / 450, about 1.778, the ratio of midWidth to midHeight.
        QVERIFY(qAbs(board->width() / board->height() - 800.0 / 450.0) < 0.01);
        QVERIFY(board->width() < window->width());

        // A 400 x 200 solid green PNG encoded in memory, so picture pixels are easy to recognise
        // in the grab.
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        OnePictureServer server(png);

        QSignalSpy shown(&images, &GetOffsetImage::reShowOffsetImage);
        MessageModel page(1, server.url(QStringLiteral("/doc/p1.png")));
        page.totalPage = 2;
        board->drawPage(page);
        // Counted right after drawPage without waiting, so the load must signal before drawPage
        // returns.
        QVERIFY(shown.size() >= 1);   // the load, then the window move after the height is known
        QQuickItem *image = window->findChild<QQuickItem *>(QStringLiteral("coursewareImage"));
        QVERIFY(image);
        QTRY_VERIFY(image->isVisible());
        // Compared without regard to case against the name the provider was registered under.
        QVERIFY(image->property("source").toString().startsWith(QLatin1String("image://offsetimage/"), Qt::CaseInsensitive));
        // The published window takes the 656 board width from the settings, not the 1200 full
        // width.
        QCOMPARE(images.publishedWindow().width(), 656);
        // A higher z stacks the board above the picture.
        QVERIFY(board->z() > image->z());

        // A screenshot of the whiteboard area is saved as a file.
        QQuickItem *area = board->parentItem();
        ScreenshotSaveImage shots(home.path() + QStringLiteral("/shots"));
        QSignalSpy shot(&shots, &ScreenshotSaveImage::sigSendScreenshotName);
        // The file name arrives through the signal, waited for up to 5 seconds.
        shots.grabImage(area);
        QVERIFY(shot.wait(5000));
        // First argument of the first emission is the saved path, loaded back to check its size
        // and colour.
        const QImage grabbed(shot.at(0).at(0).toString());
        // The saved image has the area's size in item units, truncated to integers.
        QCOMPARE(grabbed.size(), QSize(int(area->width()), int(area->height())));
        QVERIFY(qGreen(grabbed.pixel(10, 10)) > 200 && qRed(grabbed.pixel(10, 10)) < 60);   // the picture

        // The homework board saves its answer area the same way.
        ZQHomeworkWrittingBoard answerBoard(home.path() + QStringLiteral("/answers"));
        QSignalSpy answer(&answerBoard, &ZQHomeworkWrittingBoard::sigBeSavedGrapAnswer);
        // Saved under its own answers folder; only the existence of the emitted path is checked.
        answerBoard.grapItemImage(area);
        QVERIFY(answer.wait(5000));
        QVERIFY(QFileInfo::exists(answer.at(0).at(0).toString()));

        // Uninstalled before taking the list; any warning fails the test with all of them joined
        // in the message.
        collector.uninstall();
        const QStringList warnings = collector.take();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestBoardQml)
#include "tst_boardqml.moc"
