/*
 * Tests OperationChannel, which drives two media engines, A for aisle "1" and B for aisle "2", by
 * recording every engine call into one shared text log. Each test sets the lesson globals with
 * setLesson, writes a device ini file and builds the channel through Fixture. It then drains the
 * log with take() around the step under test, so only that step's calls are checked. The fixture
 * also stands in for HTTP posts and the clock, so key and signature answers and frame timing come
 * from its fields. The singletons and one static camera flag outlive a test, so every test resets
 * them first.
 */
#include "fakemediaengine.h"
#include "media/externalcallchanncel.h"
#include "media/operationchannel.h"
#include "mediaendpoints.h"
#include "sandbox.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The channel facade's rules, against engines that record their calls.
class TstOperationChannel : public QObject
{
    Q_OBJECT
private:
    // Owns the call log and the answers the channel sees. The factory and post lambdas reach these
    // fields through this, so a test changes keyAnswer, signAnswer, now or roomsComplete before
    // the channel needs them.
    struct Fixture
    {
        QStringList log;
        // The engines are handed to the channel as unique_ptr, so these raw pointers don't own
        // them.
        FakeMediaEngine *a = nullptr;
        FakeMediaEngine *b = nullptr;
        // Injected clock in milliseconds that tests move by hand; setting 1700000000123 yields the
        // login key 1700000000|10086.
        qint64 now = 1000000;
        // Every post the channel makes, in order, so tests can check URLs and signed parameters.
        QList<QPair<QString, Signing::Params>> posts;
        QByteArray keyAnswer = R"({"result":"success","data":{"channelKey":"key-7"}})";
        QByteArray signAnswer = R"({"result":"success","data":{"qqSign":"fresh-sign"}})";
        std::unique_ptr<OperationChannel> channel;
        // Copied into each engine when it is created, so a false value must be set before make().
        bool roomsComplete = true;

        OperationChannel::Options options(const QString &deviceFile)
        {
            OperationChannel::Options o;
            // made lives in the mutable lambda's own copy: the first call names its engine A and
            // stores it in a, and every later call makes B and overwrites b.
            int made = 0;
            o.engineFactory = [this, made]() mutable {
                auto engine = std::make_unique<FakeMediaEngine>(made++ == 0 ? QStringLiteral("A") : QStringLiteral("B"), &log);
                engine->completeRooms = roomsComplete;
                (made == 1 ? a : b) = engine.get();
                return std::unique_ptr<Media::Engine>(std::move(engine));
            };
            // A URL containing getQQSign gets signAnswer and any other URL gets keyAnswer, read at
            // call time.
            o.post = [this](const QString &url, const Signing::Params &params) {
                posts.append({url, params});
                return url.contains(QLatin1String("getQQSign")) ? signAnswer : keyAnswer;
            };
            o.apiHost = QStringLiteral("api.test");
            o.deviceFile = deviceFile;
            o.useCamera = false;
            // The room-creation wait limit that roomCreationThatNeverCompletesFails measures
            // against.
            o.waitMs = 200;
            o.clock = [this] { return now; };
            o.placeholderImage = QStringLiteral(":/nothing.png");
            return o;
        }
        void make(const QString &deviceFile) { channel = std::make_unique<OperationChannel>(options(deviceFile)); }
        // Returns the calls since the last take and empties the log, so construction calls can be
        // discarded before the step being checked.
        QStringList take()
        {
            const QStringList out = log;
            log.clear();
            return out;
        }
    };

    // Resets the singletons the channel reads, with camera and mic as "1" on or "0" off. The
    // static channel B camera flag is cleared because it survives from one test to the next.
    static void setLesson(const QString &aisle, const QString &videoType, const QString &camera, const QString &mic)
    {
        TemporaryParameter::instance()->m_supplier = aisle;
        TemporaryParameter::instance()->m_videoFlag = videoType;
        StudentData *data = StudentData::instance();
        data->m_lessonId = QStringLiteral("300104");
        data->m_apiVersion = QStringLiteral("2.4");
        data->m_appVersion = QStringLiteral("4.1.13");
        data->m_token = QStringLiteral("tok");
        data->m_qqSign = QStringLiteral("old-sign");
        data->m_selfUser.camera = camera;
        data->m_selfUser.microphone = mic;
        ProcessGlobals::instance().userId = QStringLiteral("10086");
        OperationChannel::setCameraOnForChannelB(false);
    }

    QTemporaryDir m_dir;
    // Rewrites the same ini in the temporary directory on each call. It names only a recorder
    // (empty by default), a player called USB Headset and an empty value under the key carmer.
    QString deviceFile(const QString &recorder = QString())
    {
        const QString path = m_dir.filePath(QStringLiteral("deviceInfo.dll"));
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Device/recorder"), recorder);
        ini.setValue(QStringLiteral("Device/player"), QStringLiteral("USB Headset"));
        ini.setValue(QStringLiteral("Device/carmer"), QString());
        ini.sync();
        return path;
    }

private slots:
    void initialChannelA()
    {
        setLesson("1", "1", "1", "0");
        Fixture f;
        f.make(deviceFile());
        f.take();
        f.channel->initChannelStatus();
        const QStringList calls = f.take();
        // The join text is channel name QiroThSd plus lesson 300104, user id 10086 and key-7 taken
        // from keyAnswer.
        QVERIFY(calls.contains("A:join QiroThSd300104|10086|key-7"));
        QVERIFY(calls.contains(R"(A:param {"che.audio.volume_indication":{"interval":300,"smooth":3}})"));
        // Muted because setLesson gave microphone "0", while camera "1" turns all four capture
        // flags on.
        QVERIFY(calls.contains(R"(A:param {"rtc.audio.mute_me":true,"che.audio.mute_me":true})"));
        QVERIFY(calls.contains(R"(A:param {"rtc.video.capture":true,"che.video.local.capture":true,"che.video.local.render":true,"che.video.local.send":true})"));
        QVERIFY(f.channel->isOnChannelA());
        QVERIFY(f.channel->isInitialized());
        QVERIFY(f.channel->channelA()->packetObserver()->emitFlag());
        QCOMPARE(StudentData::instance()->m_channelKey, QStringLiteral("key-7"));
        // the key request: the channel, the user, a Latin-1 signature
        QCOMPARE(f.posts.size(), 1);
        QCOMPARE(f.posts.first().first, QStringLiteral("http://api.test/getDynamicKey?"));
        const Signing::Params p = f.posts.first().second;
        QCOMPARE(p.value("channelName"), QStringLiteral("QiroThSd300104"));
        QCOMPARE(p.value("uId"), QStringLiteral("10086"));
        // The signature is the uppercase MD5 hex of the Latin-1 parameter text with sign itself
        // removed, so recomputing it here checks the exact signing.
        Signing::Params unsignedParams = p;
        unsignedParams.remove("sign");
        QCOMPARE(p.value("sign"), Signing::md5Hex(Signing::paramText(unsignedParams).toLatin1()).toUpper());
    }

    void initialChannelB()
    {
        setLesson("2", "1", "1", "0");
        Fixture f;
        f.make(deviceFile(QStringLiteral("USB Headset")));
        QSignalSpy created(f.channel.get(), &OperationChannel::sigCreateClassroom);
        f.take();
        f.channel->initChannelStatus();
        const QStringList calls = f.take();
        QVERIFY(calls.contains("B:createRoom 300104 LiveMaster"));
        // The player named USB Headset in the ini is opened as device spk-2.
        QVERIFY(calls.contains("B:openPlayer spk-2"));
        QVERIFY(calls.contains("B:startCapture"));
        QVERIFY(calls.contains("B:closeMic")); // the user's microphone is off
        QVERIFY(!calls.contains("A:join QiroThSd300104|10086|key-7"));
        QCOMPARE(created.count(), 1);
        QVERIFY(!f.channel->isOnChannelA());
        // setLesson cleared this flag, so true here comes from init with camera "1".
        QVERIFY(OperationChannel::cameraOnForChannelB());
    }

    void unchangedAisleOnlyReappliesDevices()
    {
        setLesson("1", "1", "1", "1");
        Fixture f;
        f.make(deviceFile());
        f.channel->initChannelStatus();
        f.take();
        QSignalSpy finished(f.channel.get(), &OperationChannel::sigAisleFinish);
        // The supplier is still "1": no leave, no join and nothing on B, only the device state
        // applied again, with one finish signal.
        f.channel->changeChanncel();
        const QStringList calls = f.take();
        QCOMPARE(finished.count(), 1);
        for (const QString &call : calls) {
            QVERIFY2(!call.contains("join") && !call.contains("leave") && !call.startsWith("B:"), qPrintable(call));
        }
        QVERIFY(calls.contains("A:enableVideo"));
        QVERIFY(calls.contains(R"(A:param {"rtc.audio.mute_me":false,"che.audio.mute_me":false})"));
    }

    void switchesLeaveAndEnterInOrder()
    {
        setLesson("1", "1", "1", "1");
        Fixture f;
        f.make(deviceFile());
        f.channel->initChannelStatus();
        f.take();
        QSignalSpy finished(f.channel.get(), &OperationChannel::sigAisleFinish);

        TemporaryParameter::instance()->m_supplier = QStringLiteral("2");
        f.channel->changeChanncel();
        QStringList calls = f.take();
        // Going from A to B must disable A's audio, leave A and only then create the B room.
        const int leaveA = calls.indexOf("A:leave");
        const int createB = calls.indexOf("B:createRoom 300104 LiveMaster");
        QVERIFY(leaveA >= 0 && createB > leaveA);
        QVERIFY(calls.indexOf("A:disableAudio") < leaveA);
        QVERIFY(!f.channel->isOnChannelA());

        TemporaryParameter::instance()->m_supplier = QStringLiteral("1");
        f.channel->changeChanncel();
        calls = f.take();
        // Going from B to A tears down microphone, capture and room in that order before joining
        // A.
        const int closeMic = calls.indexOf("B:closeMic");
        const int stopCapture = calls.indexOf("B:stopCapture");
        const int quit = calls.indexOf("B:quitRoom");
        const int joinA = calls.indexOf("A:join QiroThSd300104|10086|key-7");
        QVERIFY2(closeMic >= 0 && closeMic < stopCapture && stopCapture < quit && quit < joinA, qPrintable(calls.join(", ")));
        QVERIFY(f.channel->isOnChannelA());
        // One sigAisleFinish per switch.
        QCOMPARE(finished.count(), 2);
    }

    // The file as the lobby's device test writes it: ids under the three keys.
    void devicesChosenInTheLobby_data()
    {
        QTest::addColumn<QString>("aisle");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first channel") << "1" << QStringList{"A:device 0 cam-2", "A:device 1 mic-2", "A:device 2 spk-2"};
        QTest::newRow("second channel") << "2" << QStringList{"B:openMic mic-2", "B:openPlayer spk-2"};
    }
    void devicesChosenInTheLobby()
    {
        QFETCH(QString, aisle);
        QFETCH(QStringList, expected);
        // Camera, mic and speaker are all on, so each configured id is applied.
        setLesson(aisle, "1", "1", "1");
        const QString path = m_dir.filePath(QStringLiteral("lobbyDeviceInfo.dll"));
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.beginGroup(QStringLiteral("Device"));
            ini.setValue(QStringLiteral("carmer"), QStringLiteral("cam-2"));
            ini.setValue(QStringLiteral("player"), QStringLiteral("spk-2"));
            ini.setValue(QStringLiteral("player_device_name"), QStringLiteral("USB Headset"));
            ini.setValue(QStringLiteral("recorder"), QStringLiteral("mic-2"));
            ini.setValue(QStringLiteral("recorder_device_name"), QStringLiteral("USB Headset"));
        }
        Fixture f;
        f.make(path);
        // Gives engine A a camera with id cam-2 before init selects the devices.
        f.a->cameras.append({QStringLiteral("cam-2"), QStringLiteral("USB Camera")});
        f.take();
        f.channel->initChannelStatus();
        const QStringList calls = f.take();
        for (const QString &call : expected)
            QVERIFY2(calls.contains(call), qPrintable(calls.join(", ")));
    }

    void unknownConfiguredMicrophoneOpensTheFirst()
    {
        setLesson("2", "1", "1", "1");
        Fixture f;
        f.make(deviceFile(QStringLiteral("No Such Microphone")));
        f.channel->initChannelStatus();
        // No microphone has that name, so the first listed one, mic-1, opens. The toggles then
        // close and reopen that same device and store the new state.
        QVERIFY(f.take().contains("B:openMic mic-1"));
        f.channel->closeAudio(QStringLiteral("0"));
        QCOMPARE(f.take(), QStringList{"B:closeMic"});
        QCOMPARE(StudentData::instance()->m_selfUser.microphone, QStringLiteral("0"));
        f.channel->closeAudio(QStringLiteral("1"));
        QCOMPARE(f.take(), QStringList{"B:openMic mic-1"});
    }

    void withoutMicrophonesTheMicrophoneIsLeftAlone()
    {
        setLesson("2", "1", "1", "1");
        Fixture f;
        auto options = f.options(deviceFile());
        auto factory = options.engineFactory;
        // Wraps the fixture factory so every engine it makes has no microphones; its engines still
        // write into f.log.
        options.engineFactory = [factory]() mutable {
            auto engine = factory();
            static_cast<FakeMediaEngine *>(engine.get())->microphones.clear();
            return engine;
        };
        OperationChannel channel(options);
        channel.initChannelStatus();
        channel.closeAudio(QStringLiteral("0"));
        channel.closeAudio(QStringLiteral("1"));
        // Across init, both toggles and leaving B, no call may name the microphone.
        channel.exitWayB();
        for (const QString &call : f.take())
            QVERIFY2(!call.contains(QLatin1String("Mic")), qPrintable(call));
    }

    void configuredMicrophoneByName()
    {
        setLesson("2", "1", "1", "1");
        Fixture f;
        // The recorder named USB Headset opens as mic-2, not as the first device.
        f.make(deviceFile(QStringLiteral("USB Headset")));
        f.channel->initChannelStatus();
        QVERIFY(f.take().contains("B:openMic mic-2"));
    }

    void cameraButtonOnEachChannel()
    {
        setLesson("1", "1", "1", "1");
        Fixture f;
        f.make(deviceFile());
        f.channel->initChannelStatus();
        f.take();
        f.channel->closeVideo(QStringLiteral("0"));
        // Turning the camera off on A is one parameter call that switches capture, render and send
        // off, and it stores "0".
        QCOMPARE(f.take(), QStringList{R"(A:param {"rtc.video.capture":false,"che.video.local.capture":false,"che.video.local.render":false,"che.video.local.send":false})"});
        QCOMPARE(StudentData::instance()->m_selfUser.camera, QStringLiteral("0"));
        TemporaryParameter::instance()->m_supplier = QStringLiteral("2");
        // Entering B with the stored camera "0" leaves B's camera flag off; closeVideo("1") then
        // sets it.
        f.channel->changeChanncel();
        QVERIFY(!OperationChannel::cameraOnForChannelB());
        f.channel->closeVideo(QStringLiteral("1"));
        QVERIFY(OperationChannel::cameraOnForChannelB());
    }

    void framesAreThinnedToOnePer100ms()
    {
        setLesson("2", "1", "1", "1");
        Fixture f;
        f.make(deviceFile());
        f.channel->initChannelStatus();
        QSignalSpy previews(f.channel.get(), &OperationChannel::renderVideoFrameImage);
        QImage frame(640, 480, QImage::Format_RGB888);
        frame.fill(Qt::blue);
        // Frames come at +40 to +400. Those at +40 and +80 are within 100 ms of start, and +160
        // and +200 are within 100 ms of +120, so only +120, +240 and +360 are shown.
        const qint64 start = f.now;
        for (int i = 1; i <= 10; ++i) { // 40 ms apart over 400 ms
            f.now = start + 40 * i;
            f.channel->handleCameraFrame(frame);
        }
        // sent at +120, +240, +360: never two within 100 ms
        QCOMPARE(previews.count(), 3);
        // Previews carry id 0 first, and each shown frame is also pushed to engine B.
        QCOMPARE(previews.first().at(0).toUInt(), 0u);
        QCOMPARE(f.b->pushedFrames, 3);
    }

    void placeholderAfterTheCameraIsSilent()
    {
        setLesson("2", "1", "1", "1");
        Fixture f;
        auto options = f.options(deviceFile());
        QImage red(100, 80, QImage::Format_RGB32);
        red.fill(qRgb(220, 0, 0));
        const QString path = m_dir.filePath(QStringLiteral("placeholder.png"));
        QVERIFY(red.save(path));
        // A red file with a 10 ms timer lets the test check the size and colour of what the
        // placeholder path sends.
        options.placeholderImage = path;
        options.placeholderTimerMs = 10;
        OperationChannel channel(options);
        QSignalSpy previews(&channel, &OperationChannel::renderVideoFrameImage);
        channel.initChannelStatus(); // no camera on this machine: the placeholder timer runs
        f.now += 400;
        // The clock stands 400 ms past its start while the timer fires several times; the expected
        // count of 0 marks that as too short.
        QTest::qWait(100);
        QCOMPARE(previews.count(), 0); // not silent long enough
        // At 600 ms the placeholder appears, scaled to 320x240 with red and blue exchanged, and is
        // pushed to engine B.
        f.now += 200;
        QTRY_VERIFY(previews.count() >= 1);
        const QImage image = previews.first().at(1).value<QImage>();
        QCOMPARE(image.size(), QSize(320, 240));
        QCOMPARE(image.pixel(5, 5) & 0xffffff, qRgb(0, 0, 220) & 0xffffff); // red and blue exchanged
        QVERIFY(f.b->pushedFrames >= 1);
    }

    void roomCreationThatNeverCompletesFails()
    {
        setLesson("2", "1", "1", "1");
        Fixture f;
        f.roomsComplete = false;
        f.make(deviceFile());
        // initVideoChancel blocks until the wait limit. With rooms never completing, it gives one
        // failure and no classroom.
        ExternalCallChanncel facade(f.channel.get());
        QSignalSpy failed(&facade, &ExternalCallChanncel::createRoomFail);
        QSignalSpy created(&facade, &ExternalCallChanncel::sigCreateClassroom);
        QElapsedTimer timer;
        timer.start();
        facade.initVideoChancel();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(created.count(), 0);
        QVERIFY(timer.elapsed() >= 150); // the (shortened) limit ended the wait
    }

    void stayInClassroomLogsInWithAFreshSignature()
    {
        setLesson("2", "1", "1", "1");
        Fixture f;
        f.make(deviceFile());
        f.channel->initChannelStatus();
        f.take();
        // 1700000000123 ms becomes 1700000000 seconds in the login key, followed by user id 10086.
        f.now = 1700000000123;
        f.channel->setStayInclassroom();
        const QStringList calls = f.take();
        const QString key = QStringLiteral("1700000000|10086");
        // B quits the room before logging out, then logs in again with the key and the signature
        // from signAnswer.
        QVERIFY(calls.indexOf("B:quitRoom") < calls.indexOf("B:logout"));
        QVERIFY2(calls.contains("B:login " + key + " fresh-sign"), qPrintable(calls.join(", ")));
        QCOMPARE(StudentData::instance()->m_qqSign, QStringLiteral("fresh-sign"));
        // The stream id is 3933_ followed by the MD5 hex of the key, the lesson and _main.
        QCOMPARE(StudentData::instance()->m_streamId,
                 QStringLiteral("3933_") + Signing::md5Hex((key + "_300104_main").toUtf8()));
        // The last post is the signature request, and it carries the same key.
        const auto post = f.posts.last();
        QCOMPARE(post.first, QStringLiteral("http://api.test/lesson/getQQSign?"));
        QCOMPARE(post.second.value("key"), key);
        QCOMPARE(post.second.value("umengAppKey"), QStringLiteral("5f91aa8b7a903b381a7b9a86"));
    }

    void failedAnswersKeepThePreviousValues()
    {
        setLesson("1", "1", "1", "1");
        StudentData::instance()->m_channelKey = QStringLiteral("earlier-key");
        Fixture f;
        // A fail answer leaves m_channelKey at earlier-key and the join uses it. The debug line
        // logged for the failure is expected and suppressed.
        f.keyAnswer = R"({"result":"fail","message":"no"})";
        f.make(deviceFile());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("ProcessingAchannel::getJoinChannelKey"));
        f.channel->initChannelStatus();
        QVERIFY(f.take().contains("A:join QiroThSd300104|10086|earlier-key"));
    }

    void closeAllUploadsTwiceThenEnds()
    {
        setLesson("1", "1", "1", "1");
        Fixture f;
        auto options = f.options(deviceFile());
        int uploads = 0;
        bool ended = false;
        // The first upload returns false and the second true, so exactly two attempts come before
        // endProgram.
        options.uploadLog = [&uploads] { return ++uploads > 1; };
        options.endProgram = [&ended] { ended = true; };
        OperationChannel channel(options);
        ExternalCallChanncel(&channel).closeAlllWidget();
        QCOMPARE(uploads, 2);
        QVERIFY(ended);
    }

    // Leaving takes the media down before the log goes up and the process ends.
    void closeAllLeavesTheMediaFirst_data()
    {
        QTest::addColumn<QString>("aisle");
        QTest::addColumn<QString>("leaveCall");
        QTest::newRow("channel A") << "1" << "A:leave";
        QTest::newRow("channel B") << "2" << "B:quitRoom";
    }
    void closeAllLeavesTheMediaFirst()
    {
        QFETCH(QString, aisle);
        QFETCH(QString, leaveCall);
        setLesson(aisle, "1", "1", "1");
        Fixture f;
        auto options = f.options(deviceFile());
        // Upload and end write into the engines' log, so their order against the leave call is
        // visible.
        options.uploadLog = [&f] { f.log << QStringLiteral("upload"); return true; };
        options.endProgram = [&f] { f.log << QStringLiteral("end"); };
        OperationChannel channel(options);
        channel.initChannelStatus();
        f.take();
        ExternalCallChanncel(&channel).closeAlllWidget();
        const QStringList calls = f.take();
        QVERIFY2(calls.contains(leaveCall), qPrintable(calls.join(QLatin1Char(','))));
        QVERIFY(calls.indexOf(leaveCall) < calls.indexOf(QStringLiteral("upload")));
        QCOMPARE(calls.last(), QStringLiteral("end"));
    }

    void keyAndSignatureRequestsAgainstTheSandbox()
    {
        // A local web service without the media relay answers the key and signature requests, so
        // the stored values must match what MediaKeys computes.
        Sandbox sandbox;
        Sandbox::Options so;
        so.mediaRelay = false;
        QVERIFY(sandbox.start(so));
        setLesson("1", "1", "1", "1");
        StudentData::instance()->m_token = sandbox.data()->account().token;
        Fixture f;
        auto options = f.options(deviceFile());
        options.post = {}; // the real HTTP client
        options.apiHost = sandbox.web()->base();
        OperationChannel channel(options);
        channel.initChannelStatus();
        QCOMPARE(StudentData::instance()->m_channelKey, MediaKeys::channelKey("QiroThSd300104", "10086"));
        TemporaryParameter::instance()->m_supplier = QStringLiteral("2");
        channel.changeChanncel();
        // The stay request is made on channel B with the key 1700000000|10086 taken from this
        // clock.
        f.now = 1700000000000;
        channel.setStayInclassroom();
        QCOMPARE(StudentData::instance()->m_qqSign, MediaKeys::mediaSignature("1700000000|10086"));
        const auto requests = sandbox.web()->requests(QStringLiteral("/lesson/getQQSign"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().verdict, QStringLiteral("ok"));
        sandbox.stop();
    }
};

QTEST_MAIN(TstOperationChannel)
#include "tst_operationchannel.moc"
