/*
 * Checks that the lobby's engine event handler turns engine callbacks into its own Qt signals.
 * Also checks that its packet observer forwards each video frame's size, strides and plane
 * pointers unchanged. Each test calls the callbacks directly on the test thread and counts the
 * results with QSignalSpy or a direct connection.
 */
#include "agoraengineeventhandler.h"
#include "agorapacketobserver.h"

#include <QSignalSpy>
#include <QtTest>

// The lobby's bridge: volumes, network quality and camera readiness as
// signals; frames forwarded with their planes.
class TstLobbyEventBridge : public QObject
{
    Q_OBJECT
private slots:
    void speakerVolumeOfTheFirstSpeaker()
    {
        AgoraEngineEventHandler handler;
        QSignalSpy spy(&handler, &AgoraEngineEventHandler::speakerVolume);
        // uid 0 is the local entry; the test requires the signal to carry 180 and then 0, so the
        // second value is not uid 7's volume of 20.
        const Media::SpeakerVolume speakers[] = {{0, 180}, {7, 20}};
        handler.onAudioVolumeIndication(speakers, 2, 180);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toInt(), 180);
        QCOMPARE(spy.first().at(1).toInt(), 0);
        handler.onAudioVolumeIndication(nullptr, 0, 0); // no speaker: nothing to say
        QCOMPARE(spy.count(), 1);
    }

    void qualityAndCamera()
    {
        AgoraEngineEventHandler handler;
        QSignalSpy quality(&handler, &AgoraEngineEventHandler::netQuality);
        QSignalSpy camera(&handler, &AgoraEngineEventHandler::carmerReady);
        QSignalSpy left(&handler, &AgoraEngineEventHandler::onLeaveChannelSignal);
        handler.onLastmileQuality(3);
        handler.onCameraReady();
        // A default ChannelStats is enough here, since only the signal count is checked.
        handler.onLeaveChannel(Media::ChannelStats());
        QCOMPARE(quality.count(), 1);
        QCOMPARE(quality.first().first().toInt(), 3);
        QCOMPARE(camera.count(), 1);
        QCOMPARE(left.count(), 1);
    }

    void framesForwardedWithTheirPlanes()
    {
        AgoraPacketObserver observer;
        uint8_t y[8] = {}, u[2] = {}, v[2] = {};
        Media::VideoFrame frame;
        frame.width = 4;
        frame.height = 2;
        frame.yStride = 4;
        frame.uStride = frame.vStride = 2;
        frame.yBuffer = y;
        frame.uBuffer = u;
        frame.vBuffer = v;
        int calls = 0;
        connect(&observer, &AgoraPacketObserver::renderVideoFrame, this,
                [&](uint uid, int w, int h, int ys, void *yb, int us, void *ub, int vs, void *vb) {
                    ++calls;
                    QCOMPARE(uid, calls == 1 ? 0u : 9u);
                    QCOMPARE(w, 4);
                    QCOMPARE(h, 2);
                    QCOMPARE(ys, 4);
                    QCOMPARE(us, 2);
                    QCOMPARE(vs, 2);
                    // Pointers are compared, not contents, so the planes must reach the slot
                    // without being copied.
                    QCOMPARE(yb, static_cast<void *>(y));
                    QCOMPARE(ub, static_cast<void *>(u));
                    QCOMPARE(vb, static_cast<void *>(v));
                },
                Qt::DirectConnection);
        QVERIFY(observer.onCaptureVideoFrame(frame));
        QVERIFY(observer.onRenderVideoFrame(9, frame));
        QCOMPARE(calls, 2);
    }
};

QTEST_GUILESS_MAIN(TstLobbyEventBridge)
#include "tst_lobbyeventbridge.moc"
