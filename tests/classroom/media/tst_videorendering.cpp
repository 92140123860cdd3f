/*
 * Tests the camera path and the video item. CameraCapture turns a QVideoFrame into a 640x480
 * RGB888 image, turned half round with red and blue exchanged. VideoRender draws frames only for
 * its own id, scaled to cover its size and centred.
 */
#include "media/cameracapture.h"
#include "media/videorender.h"

#include <QSignalSpy>
#include <QVideoFrame>
#include <QtTest>

class TstVideoRendering : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("QIRO_MEDIA_TEST_DEVICES", "0"); }

    void cameraFrameBecomes640x480TurnedAndSwapped()
    {
        QImage source(1280, 720, QImage::Format_RGB32);
        source.fill(qRgb(10, 20, 30));
        // top-left quarter red: after the half turn it lies bottom-right
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; ++x)
                source.setPixel(x, y, qRgb(250, 0, 0));
        CameraCapture capture;
        QCOMPARE(capture.supportedPixelFormats(), QList<QVideoFrame::PixelFormat>{QVideoFrame::Format_RGB32});
        QSignalSpy spy(&capture, &CameraCapture::sendData);
        QVERIFY(capture.present(QVideoFrame(source)));
        QCOMPARE(spy.count(), 1);
        const QImage out = spy.first().first().value<QImage>();
        QCOMPARE(out.size(), QSize(640, 480));
        QCOMPARE(out.format(), QImage::Format_RGB888);
        // red exchanged with blue, and the corner moved
        QCOMPARE(out.pixel(600, 450) & 0xffffff, qRgb(0, 0, 250) & 0xffffff);
        QCOMPARE(out.pixel(20, 20) & 0xffffff, qRgb(30, 20, 10) & 0xffffff);
        QCOMPARE(capture.lastImage(), out);
    }

    void itemCoversAndCentres_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("painted");
        QTest::addColumn<QPoint>("origin");
        // 640x480 at scale 135/480 fills 180x135 exactly. 640x360 must scale by 135/360 to
        // 240x135, and its 60 extra pixels split evenly give origin -30.
        QTest::newRow("4:3 into 180x135") << QSize(640, 480) << QSize(180, 135) << QPoint(0, 0);
        QTest::newRow("16:9 into 180x135") << QSize(640, 360) << QSize(240, 135) << QPoint(-30, 0);
    }
    void itemCoversAndCentres()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, painted);
        QFETCH(QPoint, origin);
        VideoRender item;
        item.setSize(QSizeF(180, 135));
        item.setImageId(QStringLiteral("20001"));
        QCOMPARE(item.imageId(), QStringLiteral("20001"));
        QImage image(picture, QImage::Format_RGB888);
        image.fill(Qt::green);
        item.onRenderVideoFrameImage(20001, image, 0);
        QCOMPARE(item.picture().size(), painted);
        QCOMPARE(item.pictureOrigin(), origin);
    }

    void otherIdsAndNoIdAreIgnored()
    {
        VideoRender item;
        item.setSize(QSizeF(180, 135));
        // The default id -1 ignores id 0, and id 7 ignores 8.
        QCOMPARE(item.imageId(), QStringLiteral("-1"));
        QImage image(640, 480, QImage::Format_RGB888);
        item.onRenderVideoFrameImage(0, image, 0);
        QVERIFY(item.picture().isNull());
        item.setImageId(QStringLiteral("7"));
        item.onRenderVideoFrameImage(8, image, 0);
        QVERIFY(item.picture().isNull());
        item.onRenderVideoFrameImage(7, image, 90); // turned: 480 x 640 covering 180 x 135
        // Covering 180x135 with 480x640 needs scale 180/480, which gives 180x240.
        QCOMPARE(item.picture().size(), QSize(180, 240));
    }
};

QTEST_MAIN(TstVideoRendering)
#include "tst_videorendering.moc"
