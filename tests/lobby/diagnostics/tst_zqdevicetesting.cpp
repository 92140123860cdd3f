/*
 * Tests ZQDeviceTesting built from Options: an engine factory, a device settings file and an image
 * directory, all inside one temporary directory. Some tests use fake engines that log calls into a
 * string list. FailingEngine fails its initialisation, and OrderEngine also logs the stop calls.
 * Others run a GstMediaEngine configured with test devices, a 320x240 picture and, for the
 * last-mile test, a local MediaRelay. PreviewConversion is checked as plain functions from Y, U
 * and V planes to RGB. Results are read from signals, from the INI file's Device group, from the
 * JPEG files in the image directory and from the engine's current device.
 */
#include "diagnostics/previewconversion.h"
#include "diagnostics/zqdevicetesting.h"
#include "../../classroom/media/fakemediaengine.h"
#include "gstmediaengine.h"
#include "mediarelay.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fake engine whose initialisation fails.
class FailingEngine : public FakeMediaEngine
{
public:
    // Its initialize returns -1, which deviceListsWithoutEngine expects to produce the
    // initialisation warning and the placeholder device lists.
    explicit FailingEngine(QStringList *log) : FakeMediaEngine(QStringLiteral("E"), log) {}
    int initialize(const QString &) override { return -1; }
};

// A fake engine that also records the test calls.
class OrderEngine : public FakeMediaEngine
{
public:
    // The log pointer also goes to the base, so calls recorded by FakeMediaEngine and by note land
    // in one list in call order; releaseOrder depends on that.
    explicit OrderEngine(QStringList *log) : FakeMediaEngine(QStringLiteral("E"), log), m_out(log) {}
    int disableLastmileTest() override { return note("disableLastmileTest"); }
    int stopEchoTest() override { return note("stopEchoTest"); }
    int stopPreview() override { return note("stopPreview"); }

private:
    // Returns 0 for every logged call, so each stop step reports success.
    int note(const char *call)
    {
        m_out->append(QStringLiteral("E:") + QLatin1String(call));
        return 0;
    }
    QStringList *m_out;
};

// With relayPort 0 no relay host is set. The 320x240 size is the picture size testCameraPreview
// checks.
GstMediaEngine::Config engineConfig(bool testDevices, quint16 relayPort = 0)
{
    GstMediaEngine::Config c;
    c.testDevices = testDevices;
    if (relayPort) {
        c.relayHost = QStringLiteral("127.0.0.1");
        c.relayPort = relayPort;
    }
    c.videoWidth = 320;
    c.videoHeight = 240;
    return c;
}

// Entries that are not strings become empty strings.
QStringList jsonStrings(const QJsonArray &array)
{
    QStringList out;
    for (const QJsonValue &v : array)
        out << v.toString();
    return out;
}

} // namespace

// The lobby's device test on our media engine: the picture conversion, the
// device lists and choices, the camera preview file, the echo test's levels
// and the last-mile test against the sandbox relay.
class TestZQDeviceTesting : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    ZQDeviceTesting::Options options(Media::EngineFactory factory) const
    {
        ZQDeviceTesting::Options o;
        o.engineFactory = std::move(factory);
        o.deviceFile = m_dir.filePath(QStringLiteral("temp/deviceInfo.dll"));
        o.imageDirectory = m_dir.filePath(QStringLiteral("images"));
        return o;
    }
    // The factory captures its arguments by value, so it can be called after this function
    // returns.
    ZQDeviceTesting::Options gstOptions(bool testDevices, quint16 relayPort = 0) const
    {
        return options([testDevices, relayPort] {
            return std::unique_ptr<Media::Engine>(new GstMediaEngine(engineConfig(testDevices, relayPort)));
        });
    }
    // Only .jpg files count, so noCamera and testCameraPreview can tell whether a picture was
    // written or removed.
    QStringList pictures() const
    {
        return QDir(m_dir.filePath(QStringLiteral("images"))).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Lets spies and queued connections carry uint arguments.
        qRegisterMetaType<uint>("uint");
    }

    void init()
    {
        // Each test starts with no stored choices; choices checks that the file is still absent
        // after a name that matches nothing.
        QFile::remove(m_dir.filePath(QStringLiteral("temp/deviceInfo.dll")));
    }

    // The rows are worked results. Y 128 with U and V at the 128 midpoint stays grey. V at 255
    // with Y 0 gives red 178, and green goes negative and is clamped to 0. With Y 100 and V two
    // above the midpoint, red comes out 102, not 103, so fractions are cut toward zero.
    void pixel_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::addColumn<QList<int>>("rgb");
        QTest::newRow("grey") << 128 << 128 << 128 << QList<int>{128, 128, 128};
        QTest::newRow("clamped red") << 0 << 0 << 255 << QList<int>{178, 0, 0};
        QTest::newRow("truncated, not rounded") << 100 << 128 << 130 << QList<int>{102, 98, 100};
        QTest::newRow("white stays white") << 255 << 128 << 128 << QList<int>{255, 255, 255};
        QTest::newRow("blue clamps high") << 200 << 255 << 128 << QList<int>{200, 156, 255};
    }
    void pixel()
    {
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        QFETCH(QList<int>, rgb);
        const PreviewConversion::Rgb p = PreviewConversion::pixel(y, u, v);
        QCOMPARE((QList<int>{p.r, p.g, p.b}), rgb);
    }

    // The chroma of row i lies at yStride * (i / 2) / 2; columns beyond the
    // width (stride padding) are cropped away.
    void frameLayout()
    {
        // A width of 3 inside a stride of 4 leaves column 3 as padding that the image must not
        // contain.
        const int w = 3, h = 4, stride = 4;
        QByteArray yPlane(stride * h, char(128));
        // The chroma planes hold a quarter of the luma bytes (4 here) plus 2 spare.
        QByteArray uPlane(stride * h / 4 + 2, char(128));
        QByteArray vPlane(uPlane.size(), char(128));
        vPlane[stride / 2 + 1] = char(255); // chroma of rows 2-3, columns 2-3
        const QImage image = PreviewConversion::toImage(w, h, stride, reinterpret_cast<const uchar *>(yPlane.constData()),
                                                        reinterpret_cast<const uchar *>(uPlane.constData()),
                                                        reinterpret_cast<const uchar *>(vPlane.constData()));
        QCOMPARE(image.size(), QSize(w, h));
        QCOMPARE(image.format(), QImage::Format_RGB888);
        QCOMPARE(image.pixel(0, 0), qRgb(128, 128, 128));
        QCOMPARE(image.pixel(2, 1), qRgb(128, 128, 128));
        // Traced: row 2 reads chroma at 4 * (2 / 2) / 2 = 2, and column 2 adds 2 / 2 = 1, giving
        // index 3, the byte set to 255. Row 3 gives 4 * (3 / 2) / 2 = 2 as well, so (2,3) matches.
        // (2,1) reads chroma row 0 and (1,3) reads chroma column 0, so both stay grey.
        QCOMPARE(image.pixel(2, 2), qRgb(255, 37, 128));
        QCOMPARE(image.pixel(2, 3), qRgb(255, 37, 128));
        QCOMPARE(image.pixel(1, 3), qRgb(128, 128, 128));
        // Missing planes give a null image, and so does a width of 5 that exceeds the stride of 4.
        QVERIFY(PreviewConversion::toImage(w, h, stride, nullptr, nullptr, nullptr).isNull());
        QVERIFY(PreviewConversion::toImage(5, h, stride, reinterpret_cast<const uchar *>(yPlane.constData()),
                                           reinterpret_cast<const uchar *>(uPlane.constData()),
                                           reinterpret_cast<const uchar *>(vPlane.constData())).isNull());
    }

    // Kinds 1 to 3 are cameras, speakers and microphones; 4 and 0 give an empty list. The named
    // test devices are listed because gstOptions(true) turns them on.
    void deviceLists_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("testDevice");
        QTest::newRow("cameras") << 1 << "Test Pattern Camera";
        QTest::newRow("speakers") << 2 << "Silent Speaker";
        QTest::newRow("microphones") << 3 << "Test Tone Microphone";
        QTest::newRow("kind 4") << 4 << QString();
        QTest::newRow("kind 0") << 0 << QString();
    }
    void deviceLists()
    {
        QFETCH(int, type);
        QFETCH(QString, testDevice);
        ZQDeviceTesting testing(gstOptions(true));
        const QStringList names = jsonStrings(testing.getUserDeviceList(type));
        // The check is contains, not equality, because a real machine may list more devices next
        // to the test one.
        if (testDevice.isEmpty())
            QVERIFY(names.isEmpty());
        else
            QVERIFY2(names.contains(testDevice), qPrintable(names.join(", ")));
    }

    // An engine that cannot enumerate gives the placeholder entry, logged.
    void deviceListsWithoutEngine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("logged");
        QTest::newRow("cameras") << 1 << QStringLiteral("未发现摄像设备");
        QTest::newRow("speakers") << 2 << QStringLiteral("未发现播放设备");
        QTest::newRow("microphones") << 3 << QStringLiteral("未发现录音设备");
    }
    void deviceListsWithoutEngine()
    {
        QFETCH(int, type);
        QFETCH(QString, logged);
        QStringList log;
        // The initialisation warning is printed during construction, so it must be ignored before
        // the object is built.
        QTest::ignoreMessage(QtWarningMsg, "声网 初始化失败");
        ZQDeviceTesting testing(options([&log] { return std::unique_ptr<Media::Engine>(new FailingEngine(&log)); }));
        QTest::ignoreMessage(QtWarningMsg, logged.toUtf8().constData());
        // Each known kind gives exactly one placeholder entry instead of an empty list, and kind 4
        // stays empty even without an engine.
        QCOMPARE(jsonStrings(testing.getUserDeviceList(type)), QStringList{QStringLiteral("无可用设备")});
        QVERIFY(testing.getUserDeviceList(4).isEmpty());
        // the camera test reports the missing camera
        QSignalSpy none(&testing, &ZQDeviceTesting::noCarmerDevices);
        // Without a working engine, the video test logs this warning and emits noCarmerDevices
        // once, synchronously.
        QTest::ignoreMessage(QtWarningMsg, "无可用camera  22");
        testing.startOrStopVideoTest(true);
        QCOMPARE(none.count(), 1);
    }

    // A name that matches two devices selects each in turn; the last one
    // stays selected and stored, and the double match is logged.
    void choices_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("idKey");
        QTest::addColumn<QString>("nameKey");
        // The camera row has no name key: for cameras only the id is stored.
        QTest::newRow("camera") << int(Media::DeviceKind::Camera) << "carmer" << QString();
        QTest::newRow("speaker") << int(Media::DeviceKind::Speaker) << "player" << "player_device_name";
        QTest::newRow("microphone") << int(Media::DeviceKind::Microphone) << "recorder" << "recorder_device_name";
    }
    void choices()
    {
        QFETCH(int, kind);
        QFETCH(QString, idKey);
        QFETCH(QString, nameKey);
        QStringList log;
        // dev-1 and dev-3 share the name "Twin", and dev-2 is the only "Other".
        const QList<Media::Device> twins{{QStringLiteral("dev-1"), QStringLiteral("Twin")},
                                         {QStringLiteral("dev-2"), QStringLiteral("Other")},
                                         {QStringLiteral("dev-3"), QStringLiteral("Twin")}};
        ZQDeviceTesting testing(options([&log, twins] {
            auto engine = std::make_unique<FakeMediaEngine>(QStringLiteral("E"), &log);
            // All three kinds get the same list, so one data table serves each setter.
            engine->cameras = engine->speakers = engine->microphones = twins;
            return std::unique_ptr<Media::Engine>(std::move(engine));
        }));
        const auto set = [&testing, kind](const QString &name) {
            switch (Media::DeviceKind(kind)) {
            case Media::DeviceKind::Camera: testing.setCarmerDevice(name); break;
            case Media::DeviceKind::Speaker: testing.setPlayerDevice(name); break;
            case Media::DeviceKind::Microphone: testing.setRecorderDevice(name); break;
            }
        };
        const QString deviceFile = m_dir.filePath(QStringLiteral("temp/deviceInfo.dll"));

        // no match changes nothing
        log.clear();
        set(QStringLiteral("twin"));
        QVERIFY(log.isEmpty());
        QVERIFY(!QFile::exists(deviceFile));

        // The regular expression only has to match part of the warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("2 devices are named \"Twin\"")));
        set(QStringLiteral("Twin"));
        // Both matches are selected in list order, and the fake logs "device <kind> <id>" for
        // each. The id stored afterwards is the last one, dev-3.
        QCOMPARE(log, (QStringList{QStringLiteral("E:device %1 dev-1").arg(kind), QStringLiteral("E:device %1 dev-3").arg(kind)}));
        QSettings ini(deviceFile, QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Device/") + idKey).toString(), QStringLiteral("dev-3"));
        if (!nameKey.isEmpty())
            QCOMPARE(ini.value(QStringLiteral("Device/") + nameKey).toString(), QStringLiteral("Twin"));

        log.clear();
        set(QStringLiteral("Other"));
        QCOMPARE(log, QStringList{QStringLiteral("E:device %1 dev-2").arg(kind)});
        // Makes this QSettings object pick up the value written since it was opened.
        ini.sync();
        QCOMPARE(ini.value(QStringLiteral("Device/") + idKey).toString(), QStringLiteral("dev-2"));
    }

    // The three choices land in one file, as the classroom reads it.
    void choicesOfTheTestDevices()
    {
        // The setters take display names, while the engine and the file get ids such as
        // test-camera.
        ZQDeviceTesting testing(gstOptions(true));
        testing.setCarmerDevice(QStringLiteral("Test Pattern Camera"));
        testing.setPlayerDevice(QStringLiteral("Silent Speaker"));
        testing.setRecorderDevice(QStringLiteral("Test Tone Microphone"));
        QCOMPARE(testing.engine()->currentDevice(Media::DeviceKind::Camera), QStringLiteral("test-camera"));
        QSettings ini(m_dir.filePath(QStringLiteral("temp/deviceInfo.dll")), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Device"));
        QCOMPARE(ini.value(QStringLiteral("carmer")).toString(), QStringLiteral("test-camera"));
        QCOMPARE(ini.value(QStringLiteral("player")).toString(), QStringLiteral("test-speaker"));
        QCOMPARE(ini.value(QStringLiteral("player_device_name")).toString(), QStringLiteral("Silent Speaker"));
        QCOMPARE(ini.value(QStringLiteral("recorder")).toString(), QStringLiteral("test-microphone"));
        QCOMPARE(ini.value(QStringLiteral("recorder_device_name")).toString(), QStringLiteral("Test Tone Microphone"));
    }

    void noCamera()
    {
        // The test devices are off, so only real cameras are listed. The test runs only on a
        // machine without one and is skipped otherwise.
        ZQDeviceTesting testing(gstOptions(false));
        if (!testing.engine()->devices(Media::DeviceKind::Camera).isEmpty())
            QSKIP("this machine has a camera");
        QSignalSpy none(&testing, &ZQDeviceTesting::noCarmerDevices);
        QSignalSpy images(&testing, &ZQDeviceTesting::imageChange);
        QTest::ignoreMessage(QtWarningMsg, "无可用camera");
        testing.startOrStopVideoTest(true);
        QCOMPARE(none.count(), 1);
        // Waits a second so that any late picture would have shown up; none may.
        QTest::qWait(1000);
        QCOMPARE(images.count(), 0);
        QVERIFY(testing.previewFile().isEmpty());
        QVERIFY(pictures().isEmpty());
    }

    // The test camera's colour bars reach one JPEG file, reused for every
    // picture and gone after the release.
    void testCameraPreview()
    {
        ZQDeviceTesting testing(gstOptions(true));
        testing.setCarmerDevice(QStringLiteral("Test Pattern Camera"));
        QSignalSpy none(&testing, &ZQDeviceTesting::noCarmerDevices);
        QSignalSpy images(&testing, &ZQDeviceTesting::imageChange);
        testing.startOrStopVideoTest(true);
        // Three pictures are awaited so the loop below can show the same file is reused for each.
        QTRY_VERIFY_WITH_TIMEOUT(images.count() >= 3, 30000);
        QCOMPARE(none.count(), 0);
        const QString path = images.first().first().toString();
        for (const QList<QVariant> &args : qAsConst(images))
            QCOMPARE(args.first().toString(), path);
        QCOMPARE(pictures(), QStringList{QFileInfo(path).fileName()});
        // The picture is written in the configured image directory.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_dir.filePath(QStringLiteral("images"))).absoluteFilePath());

        QImage picture(path);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), QSize(320, 240));
        // colour bars, left to right: light grey, yellow, cyan, green, magenta, red, blue
        const int row = picture.height() / 3;
        // Samples the middle of bar index out of seven at a third of the height: x = width * (2 *
        // index + 1) / 14. For 320 wide, index 0 gives x 22 and index 6 gives 297, on row 80.
        const auto bar = [&picture, row](int index) { return QColor(picture.pixel(picture.width() * (2 * index + 1) / 14, row)); };
        const QColor grey = bar(0), yellow = bar(1), cyan = bar(2), red = bar(5), blue = bar(6);
        // The thresholds are loose to allow for JPEG compression and the colour conversion.
        QVERIFY2(qAbs(grey.red() - grey.blue()) < 30 && grey.red() > 150, qPrintable(grey.name()));
        QVERIFY2(yellow.red() > 150 && yellow.green() > 150 && yellow.blue() < 80, qPrintable(yellow.name()));
        QVERIFY2(cyan.green() > 150 && cyan.blue() > 150 && cyan.red() < 80, qPrintable(cyan.name()));
        QVERIFY2(red.red() > 150 && red.green() < 80 && red.blue() < 80, qPrintable(red.name()));
        QVERIFY2(blue.blue() > 150 && blue.red() < 80 && blue.green() < 80, qPrintable(blue.name()));

        testing.releaseDevice();
        // The release deletes the picture and clears previewFile.
        QVERIFY(!QFile::exists(path));
        QVERIFY(testing.previewFile().isEmpty());
        QTest::qWait(500); // late pictures after the release make no new file
        QVERIFY2(pictures().isEmpty(), qPrintable(pictures().join(", ")));
    }

    void echoTestLevels()
    {
        ZQDeviceTesting testing(gstOptions(true));
        testing.setRecorderDevice(QStringLiteral("Test Tone Microphone"));
        QSignalSpy levels(&testing, &ZQDeviceTesting::speakerVolume);
        testing.startOrStopAudioTest(true);
        // Counts the reports whose level is above the one before. Three rises show the level keeps
        // moving, not just a single constant value.
        const auto rising = [&levels] {
            int last = -1, rises = 0;
            for (const QList<QVariant> &args : qAsConst(levels)) {
                const int volume = args.at(0).toInt();
                if (last >= 0 && volume > last)
                    ++rises;
                last = volume;
            }
            return rises;
        };
        QTRY_VERIFY_WITH_TIMEOUT(rising() >= 3, 30000);
        for (const QList<QVariant> &args : qAsConst(levels)) {
            // Every level lies in 0 to 255, and the second argument is always 0.
            QVERIFY(args.at(0).toInt() >= 0 && args.at(0).toInt() <= 255);
            QCOMPARE(args.at(1).toInt(), 0); // the local user
        }
        testing.startOrStopAudioTest(false);
    }

    // The relay drops the given share of probes. The reported quality must fall in [best, worst]:
    // 1 to 4 on a clean link, exactly 5 with 30% lost and exactly 6 with 60% lost.
    void lastMile_data()
    {
        QTest::addColumn<int>("lossPercent");
        QTest::addColumn<int>("best");
        QTest::addColumn<int>("worst");
        QTest::newRow("clean") << 0 << 1 << 4;
        QTest::newRow("30% lost") << 30 << 5 << 5;
        QTest::newRow("60% lost") << 60 << 6 << 6;
    }
    void lastMile()
    {
        QFETCH(int, lossPercent);
        QFETCH(int, best);
        QFETCH(int, worst);
        // The relay listens on loopback, and its port reaches the engine through engineConfig.
        MediaRelay relay;
        QVERIFY(relay.start());
        relay.setProbeLossPercent(lossPercent);
        ZQDeviceTesting testing(gstOptions(true, relay.port()));
        QSignalSpy quality(&testing, &ZQDeviceTesting::netQuailty);
        testing.startOrStopNetTest(true);
        QTRY_VERIFY_WITH_TIMEOUT(!quality.isEmpty(), 30000);
        testing.startOrStopNetTest(false);
        // Only the first quality report is checked.
        const int value = quality.first().first().toInt();
        QVERIFY2(value >= best && value <= worst, qPrintable(QString::number(value)));
    }

    // The screen creates the object from QML and calls it.
    void qmlType()
    {
        // The type must be registered before the component is compiled, or the import of
        // ZQdevicetesting 1.1 fails.
        ZQDeviceTesting::registerQmlType();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Reading getUserDeviceList(4).length into a property shows the method can be called from
        // QML; kind 4 gives 0.
        component.setData("import QtQml 2.0\nimport ZQdevicetesting 1.1\n"
                          "ZQdevicetesting { property int none: getUserDeviceList(4).length }",
                          QUrl());
        // The caller owns the object from create, so unique_ptr deletes it.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(qobject_cast<ZQDeviceTesting *>(object.get()));
        QCOMPARE(object->property("none").toInt(), 0);
    }

    // The release silences the engine in its order and removes the picture.
    void releaseOrder()
    {
        QStringList log;
        ZQDeviceTesting testing(options([&log] { return std::unique_ptr<Media::Engine>(new OrderEngine(&log)); }));
        // Clears the calls made during construction, so only the release's calls are compared.
        log.clear();
        testing.releaseDevice();
        // disableAudio and disableVideo are logged by the base fake, the rest by OrderEngine, and
        // all five must come in this order.
        QCOMPARE(log, (QStringList{"E:disableAudio", "E:disableLastmileTest", "E:disableVideo", "E:stopEchoTest",
                                   "E:stopPreview"}));
    }
};

QTEST_GUILESS_MAIN(TestZQDeviceTesting)
#include "tst_zqdevicetesting.moc"
