/*
 * Runs real GstMediaEngine instances against a MediaRelay started once in initTestCase(). config()
 * points every engine at that relay. Results come back through EngineRecorder: tests read its
 * atomic counters and pictures, or spy on its signals, each with a timeout. The tests cover device
 * lists, preview, media between two engines, pushed pictures, an engine without test devices,
 * last-mile quality under probe loss, the echo test, and joining with no relay.
 */
#include "enginerecorder.h"
#include "gstmediaengine.h"
#include "mediarelay.h"

#include <QSignalSpy>
#include <QtTest>

// Two real engines with the test devices in one relay room on loopback. The
// recorder emits on the engines' threads, so spies are polled (QTRY_*) rather
// than waited on: a signal may arrive before a wait() would begin.
class TstGstMediaEngine : public QObject
{
    Q_OBJECT
private:
    // 320x240 is the size the picture checks below expect; the probe settings send 10 probes 20 ms
    // apart and wait 500 ms for answers.
    GstMediaEngine::Config config() const
    {
        GstMediaEngine::Config c;
        c.relayHost = QStringLiteral("127.0.0.1");
        // Read at each call, so the relay must already be listening, which initTestCase() ensures.
        c.relayPort = m_relay.port();
        c.testDevices = true;
        c.videoWidth = 320;
        c.videoHeight = 240;
        c.videoBitrateKbps = 400;
        c.probeCount = 10;
        c.probeIntervalMs = 20;
        c.probeWaitMs = 500;
        return c;
    }

    MediaRelay m_relay;

private slots:
    void initTestCase()
    {
        // Registers uint under its typedef name so that signals with uint arguments can be queued
        // across threads and recorded.
        qRegisterMetaType<uint>("uint");
        QVERIFY(m_relay.start());
    }

    void testDevicesAreListedAndChosen()
    {
        GstMediaEngine engine(config());
        const auto cameras = engine.devices(Media::DeviceKind::Camera);
        QVERIFY(!cameras.isEmpty());
        // The test devices are expected at the end of each device list.
        QCOMPARE(cameras.last().id, QStringLiteral("test-camera"));
        QCOMPARE(engine.devices(Media::DeviceKind::Microphone).last().id, QStringLiteral("test-microphone"));
        QCOMPARE(engine.devices(Media::DeviceKind::Speaker).last().id, QStringLiteral("test-speaker"));
        // An unknown id is refused with -1, while a listed one returns 0 and becomes the current
        // device.
        QCOMPARE(engine.setDevice(Media::DeviceKind::Camera, QStringLiteral("no-such-camera")), -1);
        QCOMPARE(engine.setDevice(Media::DeviceKind::Camera, QStringLiteral("test-camera")), 0);
        QCOMPARE(engine.currentDevice(Media::DeviceKind::Camera), QStringLiteral("test-camera"));

        // Without testDevices the camera list must not contain the test camera; on a machine
        // without cameras it may be empty.
        GstMediaEngine::Config without = config();
        without.testDevices = false;
        GstMediaEngine bare(without);
        for (const auto &d : bare.devices(Media::DeviceKind::Camera))
            QVERIFY(d.id != QLatin1String("test-camera"));
    }

    void previewDeliversLocalPictures()
    {
        GstMediaEngine engine(config());
        EngineRecorder recorder;
        engine.registerEventHandler(&recorder);
        engine.registerFrameObserver(&recorder);
        // An empty app id must be accepted.
        QCOMPARE(engine.initialize(QString()), 0);
        engine.setDevice(Media::DeviceKind::Camera, QStringLiteral("test-camera"));
        QSignalSpy ready(&recorder, &EngineRecorder::cameraReady);
        QCOMPARE(engine.startPreview(), 0);
        // Polls for up to 20 s until three frames have been captured, before reading the last
        // picture.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.captured.loadRelaxed() >= 3, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 5000);
        const auto picture = recorder.lastCaptured();
        QCOMPARE(picture.width, 320);
        QCOMPARE(picture.height, 240);
        engine.stopPreview();
    }

    void mediaFlowsBetweenTwoEngines()
    {
        GstMediaEngine sender(config());
        GstMediaEngine receiver(config());
        EngineRecorder sent;
        EngineRecorder got;
        sender.registerEventHandler(&sent);
        receiver.registerEventHandler(&got);
        // Only the receiver observes frames; the sender's recorder sees events only.
        receiver.registerFrameObserver(&got);
        QCOMPARE(sender.initialize(QString()), 0);
        QCOMPARE(receiver.initialize(QString()), 0);
        sender.setDevice(Media::DeviceKind::Camera, QStringLiteral("test-camera"));
        sender.setDevice(Media::DeviceKind::Microphone, QStringLiteral("test-microphone"));
        sender.enableVideo();
        receiver.enableVideo();
        // The receiver sends neither audio nor video, so every picture and remote volume it
        // records must come from the sender.
        receiver.muteLocalAudioStream(true);
        receiver.enableLocalVideo(false);
        // Volume reports every 200 ms; the remote value of each report is what loudest() scans.
        receiver.setParameters(R"({"che.audio.volume_indication":{"interval":200,"smooth":3}})");

        QSignalSpy senderJoined(&sent, &EngineRecorder::joined);
        QSignalSpy receiverJoined(&got, &EngineRecorder::joined);
        QSignalSpy userJoined(&got, &EngineRecorder::userJoined);
        QSignalSpy volumes(&got, &EngineRecorder::volume);
        // The receiver joins first, so the sender's arrival must show up as userJoined with uid
        // 1001.
        QCOMPARE(receiver.joinChannel(QString(), QStringLiteral("room-e2e"), QString(), 2002), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!receiverJoined.isEmpty(), 10000);
        QCOMPARE(receiverJoined.first().first().toUInt(), 2002u);
        QCOMPARE(sender.joinChannel(QString(), QStringLiteral("room-e2e"), QString(), 1001), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!senderJoined.isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!userJoined.isEmpty(), 10000);
        QCOMPARE(userJoined.first().first().toUInt(), 1001u);

        // pictures of the sender, decoded
        QTRY_VERIFY_WITH_TIMEOUT(got.rendered.loadRelaxed() >= 5, 30000);
        // The last rendered frame must carry the sender's uid.
        QCOMPARE(got.lastRenderedUid.loadRelaxed(), 1001);
        const auto picture = got.lastRendered();
        QCOMPARE(picture.width, 320);
        QCOMPARE(picture.height, 240);
        // the first bar (light grey) is bright, the last of the top row (blue) dark with high U
        QVERIFY2(picture.pixelY(20, 60) > 150, qPrintable(QString::number(picture.pixelY(20, 60))));
        QVERIFY(picture.pixelY(300, 60) < 80);
        // pixelU halves both coordinates, so this reads chroma sample (150, 30).
        QVERIFY(picture.pixelU(300, 60) > 160);

        // the tone raises the volume reports, muting lowers them again
        const auto loudest = [&volumes] {
            int best = 0;
            for (const auto &args : volumes)
                best = qMax(best, args.at(0).toInt());
            return best;
        };
        QTRY_VERIFY_WITH_TIMEOUT(loudest() > 150, 30000);
        sender.muteLocalAudioStream(true);
        // Clearing drops reports from before the mute; after that, the latest remote volume must
        // fall below 32.
        volumes.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!volumes.isEmpty() && volumes.last().at(0).toInt() < 32, 30000);

        // leaving stops the pictures and tells the other side
        QSignalSpy offline(&got, &EngineRecorder::userOffline);
        QSignalSpy senderLeft(&sent, &EngineRecorder::left);
        sender.leaveChannel();
        QTRY_VERIFY_WITH_TIMEOUT(!senderLeft.isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!offline.isEmpty(), 10000);
        // Waits 300 ms for frames already in flight, then expects the rendered count to stay fixed
        // for one more second.
        QTest::qWait(300);
        const int after = got.rendered.loadRelaxed();
        QTest::qWait(1000);
        QCOMPARE(got.rendered.loadRelaxed(), after);
        receiver.leaveChannel();
    }

    void externalCaptureCarriesPushedPictures()
    {
        GstMediaEngine sender(config());
        GstMediaEngine receiver(config());
        EngineRecorder got;
        receiver.registerEventHandler(&got);
        receiver.registerFrameObserver(&got);
        QCOMPARE(sender.initialize(QString()), 0);
        QCOMPARE(receiver.initialize(QString()), 0);
        sender.enableVideo();
        receiver.enableVideo();
        // The sender has audio off, and its pictures come only from startExternalCapture() and
        // pushExternalFrame().
        sender.disableAudio();
        receiver.enableLocalVideo(false);
        QCOMPARE(sender.startExternalCapture(), 0);
        QSignalSpy joined(&got, &EngineRecorder::joined);
        receiver.joinChannel(QString(), QStringLiteral("room-external"), QString(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!joined.isEmpty(), 10000);
        sender.joinChannel(QString(), QStringLiteral("room-external"), QString(), 1);
        // a red picture, bytes in B, G, R order
        const int w = 160, h = 120;
        // 160x120 pixels at 3 bytes each; only the third byte of each pixel, R, is set to 230,
        // while B and G stay 0.
        QByteArray picture(w * h * 3, '\0');
        for (int i = 0; i < w * h; ++i)
            picture[3 * i + 2] = char(230);
        // A null picture must be refused with -2.
        QCOMPARE(sender.pushExternalFrame(nullptr, w, h, 0), -2);
        QElapsedTimer timer;
        timer.start();
        // Pushes a picture about every 66 ms until three frames have been rendered or 30 s pass;
        // the check below tells which happened.
        while (got.rendered.loadRelaxed() < 3 && timer.elapsed() < 30000) {
            sender.pushExternalFrame(reinterpret_cast<const uchar *>(picture.constData()), w, h, picture.size());
            QTest::qWait(66);
        }
        QVERIFY(got.rendered.loadRelaxed() >= 3);
        // (160, 120) is the centre of a 320x240 picture; the chroma read uses sample (80, 60).
        const auto p = got.lastRendered();
        QCOMPARE(p.width, 320); // scaled to the engine's size
        // red in I420: V well above 128, U below
        QVERIFY2(p.pixelV(160, 120) > 200 && p.pixelU(160, 120) < 128,
                 qPrintable(QStringLiteral("U %1 V %2").arg(p.pixelU(160, 120)).arg(p.pixelV(160, 120))));
        sender.leaveChannel();
        receiver.leaveChannel();
    }

    void machineWithoutDevicesStillReceives()
    {
        GstMediaEngine::Config bareConfig = config();
        bareConfig.testDevices = false;
        // Without test devices this engine may have no camera or microphone at all.
        GstMediaEngine bare(bareConfig);
        GstMediaEngine sender(config());
        EngineRecorder got;
        bare.registerEventHandler(&got);
        bare.registerFrameObserver(&got);
        QCOMPARE(bare.initialize(QString()), 0);
        QCOMPARE(sender.initialize(QString()), 0);
        bare.enableVideo();
        sender.enableVideo();
        sender.setDevice(Media::DeviceKind::Camera, QStringLiteral("test-camera"));
        QSignalSpy joined(&got, &EngineRecorder::joined);
        QCOMPARE(bare.joinChannel(QString(), QStringLiteral("room-bare"), QString(), 5), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!joined.isEmpty(), 10000);
        // startPreview must return -1 exactly when no camera is listed, and 0 otherwise.
        QCOMPARE(bare.startPreview(), bare.devices(Media::DeviceKind::Camera).isEmpty() ? -1 : 0);
        bare.stopPreview();
        // The sender joins after the bare engine, and frames with uid 6 must still reach the bare
        // engine.
        sender.joinChannel(QString(), QStringLiteral("room-bare"), QString(), 6);
        QTRY_VERIFY_WITH_TIMEOUT(got.rendered.loadRelaxed() >= 2, 30000);
        QCOMPARE(got.lastRenderedUid.loadRelaxed(), 6);
        sender.leaveChannel();
        bare.leaveChannel();
    }

    void lastmileQuality_data()
    {
        QTest::addColumn<int>("lossPercent");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        // Each row gives the relay's probe loss and the inclusive range that the first quality
        // report must fall in.
        QTest::newRow("clean loopback") << 0 << 1 << 2;
        QTest::newRow("30 % of probes lost") << 30 << 5 << 5;
        QTest::newRow("everything lost") << 100 << 6 << 6;
    }
    void lastmileQuality()
    {
        QFETCH(int, lossPercent);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        // Loss is set before the engine exists and set back to 0 once the report has arrived,
        // before the value is judged.
        m_relay.setProbeLossPercent(lossPercent);
        GstMediaEngine engine(config());
        EngineRecorder recorder;
        engine.registerEventHandler(&recorder);
        QCOMPARE(engine.initialize(QString()), 0);
        QSignalSpy quality(&recorder, &EngineRecorder::lastmile);
        QCOMPARE(engine.enableLastmileTest(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!quality.isEmpty(), 10000);
        engine.disableLastmileTest();
        m_relay.setProbeLossPercent(0);
        // Only the first report is judged; e.g. with 30 % loss it must be exactly 5.
        const int q = quality.first().first().toInt();
        QVERIFY2(q >= lowest && q <= highest, qPrintable(QString::number(q)));
    }

    void echoTestRecordsAndPlaysBack()
    {
        GstMediaEngine engine(config());
        EngineRecorder recorder;
        engine.registerEventHandler(&recorder);
        QCOMPARE(engine.initialize(QString()), 0);
        // Volume reports every 100 ms, so the latest report follows the tone closely.
        engine.setParameters(R"({"che.audio.volume_indication":{"interval":100,"smooth":1}})");
        QSignalSpy volumes(&recorder, &EngineRecorder::volume);
        QCOMPARE(engine.startEchoTest(1), 0);
        // the tone is heard while recording and again while playing back
        QTRY_VERIFY_WITH_TIMEOUT(!volumes.isEmpty() && volumes.last().at(1).toInt() > 150, 10000);
        // After another 1.5 s, the latest local volume, the second argument, must still be above
        // 150.
        QTest::qWait(1500);
        QVERIFY(!volumes.isEmpty() && volumes.last().at(1).toInt() > 150);
        engine.stopEchoTest();
    }

    void joinWithoutRelayFails()
    {
        GstMediaEngine::Config c = config();
        // Port 0 gives no relay to reach; initialize still succeeds, and only joinChannel must
        // fail.
        c.relayPort = 0;
        GstMediaEngine engine(c);
        QCOMPARE(engine.initialize(QString()), 0);
        QVERIFY(engine.joinChannel(QString(), QStringLiteral("room"), QString(), 1) != 0);
    }
};

QTEST_GUILESS_MAIN(TstGstMediaEngine)
#include "tst_gstmediaengine.moc"
#include "moc_enginerecorder.cpp"
