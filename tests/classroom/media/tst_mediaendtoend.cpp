/*
 * End-to-end tests that run real GstMediaEngine instances with their test devices through a
 * loopback MediaRelay. The first test has a sender publish test video and audio to a receiver,
 * whose frame observer and event handler must yield recognisable bars, volume levels, and no
 * pictures once the sender leaves. The second test drives an OperationChannel against a Sandbox
 * teacher and checks that changing the supplier moves user 10086 from the "QiroThSd"-prefixed room
 * to the room named by the bare lesson id, where pictures resume.
 */
#include "gstmediaengine.h"
#include "media/agoraengineeventhandler.h"
#include "media/agorapacketobserver.h"
#include "media/operationchannel.h"
#include "mediarelay.h"
#include "sandbox.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"

#include <QSignalSpy>
#include <QtTest>

// Real engines with the test devices on the loopback relay: what the
// classroom's bridge and observer make of them.
class TstMediaEndToEnd : public QObject
{
    Q_OBJECT
private:
    // Both engines use the built-in test devices at 320x240 and connect to the relay on loopback
    // at the given port.
    static GstMediaEngine::Config config(quint16 port)
    {
        GstMediaEngine::Config c;
        c.relayHost = QStringLiteral("127.0.0.1");
        c.relayPort = port;
        c.testDevices = true;
        c.videoWidth = 320;
        c.videoHeight = 240;
        c.videoBitrateKbps = 500;
        return c;
    }

    // Allows each colour channel to differ by up to the tolerance, since the bars arrive after
    // encoding at the configured bitrate.
    static bool near(QRgb got, QRgb want, int tolerance = 48)
    {
        return qAbs(qRed(got) - qRed(want)) <= tolerance && qAbs(qGreen(got) - qGreen(want)) <= tolerance
            && qAbs(qBlue(got) - qBlue(want)) <= tolerance;
    }

private slots:
    // Registers uint so spied signals carrying uid arguments can be stored in QVariant.
    void initTestCase() { qRegisterMetaType<uint>("uint"); }

    void receiverSeesTheColourBarsAndHearsTheTone()
    {
        MediaRelay relay;
        QVERIFY(relay.start());
        GstMediaEngine sender(config(relay.port()));
        GstMediaEngine receiver(config(relay.port()));
        AgoraEngineEventHandler handler;
        AgoraPacketObserver observer;
        observer.setEmitFlag(true);
        receiver.registerEventHandler(&handler);
        receiver.registerFrameObserver(&observer);
        QCOMPARE(sender.initialize(QString()), 0);
        QCOMPARE(receiver.initialize(QString()), 0);
        sender.setDevice(Media::DeviceKind::Camera, QStringLiteral("test-camera"));
        sender.setDevice(Media::DeviceKind::Microphone, QStringLiteral("test-microphone"));
        sender.enableVideo();
        receiver.enableVideo();
        // The receiver sends neither video nor audio, so every picture and volume report should
        // come from the sender's uid 20001.
        receiver.enableLocalVideo(false);
        receiver.muteLocalAudioStream(true);
        // Requests volume reports every 300 ms, which is what the volume spy waits on.
        receiver.setParameters(R"({"che.audio.volume_indication":{"interval":300,"smooth":3}})");
        QSignalSpy pictures(&observer, &AgoraPacketObserver::renderVideoFrameImage);
        QSignalSpy volumes(&handler, &AgoraEngineEventHandler::sigAudioVolumeIndication);
        QCOMPARE(receiver.joinChannel(QString(), QStringLiteral("QiroThSd300104"), QString(), 10086), 0);
        QCOMPARE(sender.joinChannel(QString(), QStringLiteral("QiroThSd300104"), QString(), 20001), 0);

        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 5, 30000);
        const QList<QVariant> last = pictures.last();
        QCOMPARE(last.at(0).toUInt(), 20001u);
        const QImage image = last.at(1).value<QImage>();
        QCOMPARE(image.size(), QSize(320, 240));
        // the seven bars of the top two thirds, left to right, at 75 %
        const QRgb bars[] = {qRgb(191, 191, 191), qRgb(191, 191, 0), qRgb(0, 191, 191), qRgb(0, 191, 0),
                             qRgb(191, 0, 191), qRgb(191, 0, 0), qRgb(0, 0, 191)};
        for (int i = 0; i < 7; ++i) {
            // Samples the centre of bar i, which has a width of 320/7. i=0 gives x=22 and i=6
            // gives x=297. Row 60 lies inside the top two thirds, which end at row 160.
            const int x = (2 * i + 1) * 320 / 14;
            const QRgb got = image.pixel(x, 60);
            QVERIFY2(near(got, bars[i]), qPrintable(QStringLiteral("bar %1 at x %2: %3,%4,%5").arg(i).arg(x)
                                                        .arg(qRed(got)).arg(qGreen(got)).arg(qBlue(got))));
        }

        // the tone: the volume rises to the top steps, then falls after muting
        QTRY_VERIFY_WITH_TIMEOUT(!volumes.isEmpty() && volumes.last().at(1).toInt() >= 5, 30000);
        QCOMPARE(volumes.last().at(0).toUInt(), 20001u);
        // After muting, the reported level must drop to 1 or below.
        sender.muteLocalAudioStream(true);
        QTRY_VERIFY_WITH_TIMEOUT(volumes.last().at(1).toInt() <= 1, 30000);

        // leaving stops the pictures
        sender.leaveChannel();
        // The first wait lets frames already in flight arrive. The count must then stay unchanged
        // over the next second.
        QTest::qWait(500);
        const int count = pictures.count();
        QTest::qWait(1000);
        QCOMPARE(pictures.count(), count);
        receiver.leaveChannel();
        // The handler and observer are declared after the receiver, so they are destroyed first.
        // Unregistering keeps the receiver from calling into them.
        receiver.registerEventHandler(nullptr);
        receiver.registerFrameObserver(nullptr);
    }

    void supplierSwitchMovesToTheOtherRoom()
    {
        Sandbox sandbox;
        Sandbox::Options options;
        options.mediaTeacher = true;
        QVERIFY(sandbox.start(options));
        const quint16 relayPort = sandbox.mediaRelay()->port();
        StudentData *data = StudentData::instance();
        data->m_lessonId = sandbox.data()->demoLesson().lessonId;
        data->m_token = sandbox.data()->account().token;
        data->m_apiVersion = QStringLiteral("2.4");
        data->m_appVersion = QStringLiteral("4.1.13");
        data->m_qqSign = QStringLiteral("demo-sign");
        data->m_selfUser.camera = QStringLiteral("1");
        data->m_selfUser.microphone = QStringLiteral("0");
        ProcessGlobals::instance().userId = QStringLiteral("10086");
        // Supplier "1" makes the channel join the "QiroThSd"-prefixed room, as the relay
        // membership check below confirms.
        TemporaryParameter::instance()->m_supplier = QStringLiteral("1");
        TemporaryParameter::instance()->m_videoFlag = QStringLiteral("1");
        const QString lesson = data->m_lessonId;
        const uint teacher = sandbox.data()->teacher().teacherId.toUInt();

        OperationChannel::Options o;
        o.engineFactory = [relayPort] { return std::unique_ptr<Media::Engine>(new GstMediaEngine(config(relayPort))); };
        o.apiHost = sandbox.web()->base();
        o.useCamera = false;
        // Device information is written under the temp directory rather than the user's.
        o.deviceFile = QDir::temp().filePath(QStringLiteral("qiro-media-e2e/deviceInfo.dll"));
        OperationChannel channel(o);
        QSignalSpy pictures(&channel, &OperationChannel::renderVideoFrameImage);
        // Counts only pictures whose uid is the sandbox teacher's, since other frames may also be
        // emitted.
        const auto teacherPictures = [&] {
            int n = 0;
            for (const auto &args : pictures)
                n += args.at(0).toUInt() == teacher;
            return n;
        };

        channel.initChannelStatus();
        QTRY_VERIFY_WITH_TIMEOUT(teacherPictures() >= 3, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.mediaRelay()->members("QiroThSd" + lesson.toUtf8()).contains(10086), 10000);

        // Supplier "2" selects the room named by the bare lesson id once changeChanncel runs.
        TemporaryParameter::instance()->m_supplier = QStringLiteral("2");
        QSignalSpy finished(&channel, &OperationChannel::sigAisleFinish);
        QSignalSpy created(&channel, &OperationChannel::sigCreateClassroom);
        channel.changeChanncel();
        // Both signals must already have fired once when changeChanncel returns.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(created.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!sandbox.mediaRelay()->members("QiroThSd" + lesson.toUtf8()).contains(10086), 10000);
        QVERIFY(sandbox.mediaRelay()->members(lesson.toUtf8()).contains(10086));
        // Cleared so that only pictures arriving after the switch count toward the second wait.
        pictures.clear();
        QTRY_VERIFY_WITH_TIMEOUT(teacherPictures() >= 3, 30000);
        sandbox.stop();
    }
};

QTEST_MAIN(TstMediaEndToEnd)
#include "tst_mediaendtoend.moc"
