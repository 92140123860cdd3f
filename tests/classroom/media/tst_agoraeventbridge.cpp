/*
 * Unit tests for the bridge between engine callbacks and Qt. The event handler turns volume
 * reports into a uid and a level, forwards leave events as a signal, and moves statistics written
 * on an engine thread onto the GUI thread's TemporaryParameter. The frame observer turns I420
 * frames into RGB888 images through I420ToRgb's lookup tables. It emits them only while its emit
 * flag is set and all three planes are present. Most conversion tests compare each output pixel
 * with Y plus table offsets, clamped to 0..255.
 */
#include "media/agoraengineeventhandler.h"
#include "media/agorapacketobserver.h"
#include "media/i420torgb.h"
#include "shell/temporaryparameter.h"

#include <QSignalSpy>
#include <QtTest>
#include <thread>

namespace {

// A frame of one colour, planes tightly packed (chroma width rounded up).
struct Planes
{
    // Planes owns the three byte arrays. frame() only points into them, so a Planes must outlive
    // any frame made from it.
    int w, h;
    QByteArray y, u, v;
    Planes(int width, int height, uchar Y, uchar U, uchar V)
        : w(width), h(height), y(width * height, char(Y)), u(((width + 1) / 2) * ((height + 1) / 2), char(U)),
          v(((width + 1) / 2) * ((height + 1) / 2), char(V))
    {
    }
    int cw() const { return (w + 1) / 2; }
    Media::VideoFrame frame() const
    {
        Media::VideoFrame f;
        f.width = w;
        f.height = h;
        f.yStride = w;
        f.uStride = f.vStride = cw();
        f.yBuffer = reinterpret_cast<const uint8_t *>(y.constData());
        f.uBuffer = reinterpret_cast<const uint8_t *>(u.constData());
        f.vBuffer = reinterpret_cast<const uint8_t *>(v.constData());
        return f;
    }
};

// Drops the alpha byte so pixels compare with qRgb values by colour alone.
QRgb pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xffffff;
}

} // namespace

class TstAgoraEventBridge : public QObject
{
    Q_OBJECT
private slots:
    void volumeLevel_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("level");
        // The rows pin the ends of the level scale and the 31/32 boundary between levels 0 and 1.
        QTest::newRow("255") << 255 << 8;
        QTest::newRow("31") << 31 << 0;
        QTest::newRow("32") << 32 << 1;
        QTest::newRow("0") << 0 << 0;
    }
    void volumeLevel()
    {
        QFETCH(int, total);
        QFETCH(int, level);
        AgoraEngineEventHandler handler;
        QSignalSpy spy(&handler, &AgoraEngineEventHandler::sigAudioVolumeIndication);
        const Media::SpeakerVolume speakers[] = {{20001, total}, {0, 3}};
        // The same value is passed as the first speaker's volume and as the total. Only the first
        // speaker's uid, 20001, is expected in the signal.
        handler.onAudioVolumeIndication(speakers, 2, total);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toUInt(), 20001u);
        QCOMPARE(spy.first().at(1).toInt(), level);
    }

    void volumeWithoutSpeakers()
    {
        AgoraEngineEventHandler handler;
        QSignalSpy spy(&handler, &AgoraEngineEventHandler::sigAudioVolumeIndication);
        // A null list with a count of zero must still emit once, with uid 0.
        handler.onAudioVolumeIndication(nullptr, 0, 0);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toUInt(), 0u);
    }

    void tables()
    {
        const auto &t = I420ToRgb::tables();
        QCOMPARE(int(t.tr[0]), -179);
        QCOMPARE(int(t.tb[0]), -227);
        QCOMPARE(int(t.tb[255]), 225);
        QCOMPARE(int(t.tr[128]), 0);
        // 0.714136 * -128 = -91.41 and 0.344136 * 127 = 43.71
        QCOMPARE(int(t.tgv[0]), -91);
        QCOMPARE(int(t.tgu[255]), 44);
    }

    // Each 2x2 pixel block shares one chroma sample. With a 256x256 chroma plane, every U and V
    // pair from 0 to 255 appears exactly once.
    void everyChromaPairMatchesTheTables()
    {
        // 512 x 512 with Y = 100: chroma sample (c, r) carries U = c, V = r.
        const int w = 512, h = 512, cw = 256;
        QByteArray y(w * h, char(100)), u(cw * cw, 0), v(cw * cw, 0);
        for (int r = 0; r < cw; ++r)
            for (int c = 0; c < cw; ++c) {
                // The char conversion keeps the low byte, so c from 128 to 255 becomes a negative
                // char that reads back as c when taken as unsigned.
                u[r * cw + c] = char(c);
                v[r * cw + c] = char(r);
            }
        QByteArray out;
        I420ToRgb::convert(reinterpret_cast<const uint8_t *>(y.constData()), w,
                           reinterpret_cast<const uint8_t *>(u.constData()), cw,
                           reinterpret_cast<const uint8_t *>(v.constData()), cw, w, h, &out);
        const auto &t = I420ToRgb::tables();
        const auto clamp = [](int x) { return qBound(0, x, 255); };
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const int U = c / 2, V = r / 2;
                const auto *p = reinterpret_cast<const uchar *>(out.constData()) + (r * w + c) * 3;
                if (p[0] != clamp(100 + t.tr[V]) || p[1] != clamp(100 - t.tgv[V] - t.tgu[U]) || p[2] != clamp(100 + t.tb[U]))
                    QFAIL(qPrintable(QStringLiteral("U %1 V %2").arg(U).arg(V)));
            }
    }

    // Widths of 21 and 47 leave a remainder of 5 and 15 after 16- and 32-pixel blocks. A width of
    // 3 is below one block. The odd height of 7 leaves a last chroma row that covers a single
    // pixel row.
    void vectorAndScalarPartsOfARowAgree_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("16 + 5") << 21;
        QTest::newRow("32 + 15, odd") << 47;
        QTest::newRow("3, scalar only") << 3;
    }
    void vectorAndScalarPartsOfARowAgree()
    {
        QFETCH(int, width);
        const int height = 7, cw = (width + 1) / 2, ch = (height + 1) / 2;
        QByteArray y(width * height, 0), u(cw * ch, 0), v(cw * ch, 0);
        quint32 seed = 12345;
        // A fixed-seed linear congruential step. Each call keeps bits 16 to 23 of the new seed, so
        // every run gets the same pseudo-random planes.
        const auto next = [&seed] { seed = seed * 1103515245u + 12345u; return char(seed >> 16); };
        for (char &b : y) b = next();
        for (char &b : u) b = next();
        for (char &b : v) b = next();
        QByteArray out;
        I420ToRgb::convert(reinterpret_cast<const uint8_t *>(y.constData()), width,
                           reinterpret_cast<const uint8_t *>(u.constData()), cw,
                           reinterpret_cast<const uint8_t *>(v.constData()), cw, width, height, &out);
        const auto &t = I420ToRgb::tables();
        const auto clamp = [](int x) { return qBound(0, x, 255); };
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                // Each output pixel is checked against the scalar formula, so any disagreement
                // between the block-wise and the per-pixel paths shows up at its exact column.
                const int Y = uchar(y[r * width + c]), U = uchar(u[(r / 2) * cw + c / 2]), V = uchar(v[(r / 2) * cw + c / 2]);
                const auto *p = reinterpret_cast<const uchar *>(out.constData()) + (r * width + c) * 3;
                QCOMPARE(int(p[0]), clamp(Y + t.tr[V]));
                QCOMPARE(int(p[1]), clamp(Y - t.tgv[V] - t.tgu[U]));
                QCOMPARE(int(p[2]), clamp(Y + t.tb[U]));
            }
    }

    void conversion_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::addColumn<QRgb>("rgb");
        QTest::newRow("grey") << 128 << 128 << 128 << qRgb(128, 128, 128);
        // Clamped red is Y=0, U=0, V=255. Red = 0 + tr[255] = 178. Green goes below zero and
        // clamps to 0. Blue = 0 + tb[0] = -227, which clamps to 0.
        QTest::newRow("clamped red") << 0 << 0 << 255 << qRgb(178, 0, 0);
        QTest::newRow("white") << 255 << 128 << 128 << qRgb(255, 255, 255);
        // Clamped blue is Y=255, U=255, V=0. Red = 255 + tr[0] = 76. Green = 255 + 91 - 44 = 302,
        // which clamps to 255. Blue = 255 + 225, which clamps to 255.
        QTest::newRow("clamped blue") << 255 << 255 << 0 << qRgb(76, 255, 255);
    }
    void conversion()
    {
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        QFETCH(QRgb, rgb);
        AgoraPacketObserver observer;
        const Planes planes(4, 2, uchar(y), uchar(u), uchar(v));
        const QImage image = observer.convert(planes.frame());
        QCOMPARE(image.size(), QSize(4, 2));
        QCOMPARE(image.format(), QImage::Format_RGB888);
        // Pixel (3,1) is the last one of the last row. The expected qRgb carries an opaque alpha,
        // so it is masked like the image pixel.
        QCOMPARE(pixel(image, 3, 1), rgb & 0xffffff);
    }

    void oddWidthReadsEachColumnsChroma()
    {
        // 5 x 4: chroma planes of 3 x 2; the last column has its own sample.
        Planes planes(5, 4, 128, 128, 128);
        planes.v[2] = char(255);      // row 0, chroma column 2 -> pixel column 4 of rows 0 and 1
        planes.v[3 + 0] = char(0);    // chroma row 1, column 0 -> pixels (0..1, 2..3)
        AgoraPacketObserver observer;
        const QImage image = observer.convert(planes.frame());
        QCOMPARE(image.size(), QSize(5, 4));
        // Pixel (3,0) uses chroma column 1, which stays grey. This shows the V change in column 2
        // does not spill over.
        QCOMPARE(pixel(image, 3, 0), qRgb(128, 128, 128) & 0xffffff);
        // With V=255, red = 128 + tr[255] = 306, which clamps to 255. With V=0, red = 128 - 179,
        // which clamps to 0. Unchanged samples give 128.
        QCOMPARE(qRed(image.pixel(4, 0)), 255);
        QCOMPARE(qRed(image.pixel(4, 1)), 255);
        QCOMPARE(qRed(image.pixel(4, 2)), 128);
        QCOMPARE(qRed(image.pixel(0, 2)), 0);
        QCOMPARE(qRed(image.pixel(1, 3)), 0);
        QCOMPARE(qRed(image.pixel(2, 2)), 128);
    }

    void stridesWiderThanTheRow()
    {
        // rows padded to 8 bytes: padding must not leak into the picture
        const int w = 6, h = 2, ys = 8, cs = 4;
        QByteArray y(ys * h, char(200)), u(cs, char(128)), v(cs, char(128));
        for (int r = 0; r < h; ++r)
            y[r * ys + 6] = y[r * ys + 7] = char(0);
        Media::VideoFrame f;
        f.width = w;
        f.height = h;
        f.yStride = ys;
        f.uStride = f.vStride = cs;
        f.yBuffer = reinterpret_cast<const uint8_t *>(y.constData());
        f.uBuffer = reinterpret_cast<const uint8_t *>(u.constData());
        f.vBuffer = reinterpret_cast<const uint8_t *>(v.constData());
        AgoraPacketObserver observer;
        const QImage image = observer.convert(f);
        QCOMPARE(image.width(), 6);
        // Pixel (5,1) is the last real column of the second row. It must read luma 200, not the
        // padding.
        QCOMPARE(pixel(image, 5, 1), qRgb(200, 200, 200) & 0xffffff);
    }

    void emitsOnlyWithTheFlagAndWithAllPlanes()
    {
        AgoraPacketObserver observer;
        QSignalSpy spy(&observer, &AgoraPacketObserver::renderVideoFrameImage);
        const Planes planes(4, 2, 128, 128, 128);
        Media::VideoFrame frame = planes.frame();
        // Without the emit flag, onRenderVideoFrame still reports success but emits nothing.
        QVERIFY(observer.onRenderVideoFrame(7, frame));
        QCOMPARE(spy.count(), 0);
        observer.setEmitFlag(true);
        QVERIFY(observer.onRenderVideoFrame(7, frame));
        QVERIFY(observer.onCaptureVideoFrame(frame));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toUInt(), 7u);
        // Captured local frames are emitted with uid 0.
        QCOMPARE(spy.at(1).at(0).toUInt(), 0u);
        frame.uBuffer = nullptr;
        // A frame missing its U plane makes onRenderVideoFrame return false, with no emission.
        QVERIFY(!observer.onRenderVideoFrame(7, frame));
        QCOMPARE(spy.count(), 2);
    }

    void engineThreadWritesReachTheParametersOnTheGuiThread()
    {
        AgoraEngineEventHandler handler;
        TemporaryParameter *p = TemporaryParameter::instance();
        // TemporaryParameter is a process-wide instance, so earlier tests' entries are cleared
        // first.
        p->m_joinedUsers.clear();
        p->m_audioStatistics.clear();
        std::thread engine([&handler] {
            handler.onUserJoined(42, 10);
            handler.onUserJoined(43, 10);
            handler.onAudioQuality(42, 2, 80, 3);
            handler.onUserOffline(43, 0);
            Media::ChannelStats stats;
            stats.rxVideoKBitRate = 512;
            handler.onRtcStats(stats);
        });
        engine.join();
        // The engine thread has finished, yet nothing has been written. The updates are queued
        // until the GUI thread's event loop runs, which QTRY_COMPARE provides.
        QVERIFY(p->m_joinedUsers.isEmpty()); // nothing written from the engine's thread
        QTRY_COMPARE(p->m_bitRate, QStringLiteral("512"));
        // User 43 joined and then went offline, so only 42 remains. Its quality arguments are
        // stored as "2,80,3".
        QCOMPARE(p->m_joinedUsers.keys(), QStringList{QStringLiteral("42")});
        QCOMPARE(p->m_audioStatistics.value(QStringLiteral("42")), QStringLiteral("2,80,3"));
    }

    void leaveSignal()
    {
        AgoraEngineEventHandler handler;
        QSignalSpy spy(&handler, &AgoraEngineEventHandler::onLeaveChannelSignal);
        handler.onLeaveChannel(Media::ChannelStats());
        // The leave signal is emitted directly, without needing an event loop.
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TstAgoraEventBridge)
#include "tst_agoraeventbridge.moc"
