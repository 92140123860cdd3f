/*
 * Runs the lobby's device check on a media engine. The constructor creates and initialises the
 * engine, registers the event handler and frame observer, and forwards their signals. The slots
 * list devices by kind, select a device by name and store its id in an INI file, and start or stop
 * the camera preview, the echo test and the last-mile test. Camera frames arrive on the engine's
 * thread, are converted there, and are passed to this object's thread, which saves each one to a
 * single JPEG file and announces its path. releaseDevice stops every test and deletes that file;
 * the destructor calls it before detaching handler and observer and destroying the engine.
 */
#include "zqdevicetesting.h"

#include "gstmediaengine.h"
#include "mediasettings.h"
#include "platform.h"
#include "previewconversion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTime>
#include <QtQml>

namespace {

const char kAppId[] = "a7c3e9f1b5d24068e1f3a5c7b9d02468";
const char kNoDevice[] = "无可用设备";

// Fills only the options left empty, so a caller's factory, file or folder is kept as given. The
// default factory builds a new GStreamer engine from the program's environment settings each time
// it is called.
ZQDeviceTesting::Options withDefaults(ZQDeviceTesting::Options options)
{
    if (!options.engineFactory) {
        options.engineFactory = [] {
            return std::unique_ptr<Media::Engine>(
                new GstMediaEngine(GstMediaEngine::configFrom(MediaSettings::fromProgramEnvironment())));
        };
    }
    if (options.deviceFile.isEmpty())
        options.deviceFile = Platform::tempDirectory() + QStringLiteral("deviceInfo.dll");
    if (options.imageDirectory.isEmpty())
        options.imageDirectory = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    return options;
}

} // namespace

void ZQDeviceTesting::registerQmlType()
{
    qmlRegisterType<ZQDeviceTesting>("ZQdevicetesting", 1, 1, "ZQdevicetesting");
}

ZQDeviceTesting::ZQDeviceTesting(QObject *parent)
    : ZQDeviceTesting(Options(), parent)
{
}

ZQDeviceTesting::ZQDeviceTesting(Options options, QObject *parent)
    : QObject(parent)
    , m_options(withDefaults(std::move(options)))
{
    // Every occurrence of "/release" is removed, so "C:/app/release" becomes "C:/app".
    m_applicationDirectory = QCoreApplication::applicationDirPath().remove(QStringLiteral("/release"));

    // 1.-2. the engine, initialised with our event handler
    m_engine = m_options.engineFactory();
    // The factory may return null. Every later engine call is guarded by a check on m_engine, so
    // the object still works, with those calls skipped.
    if (m_engine) {
        m_engine->registerEventHandler(&m_handler);
        // Only a return of 0 counts as success. When m_initialized is false, enumerate fails, so
        // every device list shows the placeholder entry.
        m_initialized = m_engine->initialize(QLatin1String(kAppId)) == 0;
    }
    if (!m_initialized)
        qWarning() << "声网 初始化失败";

    if (m_engine) {
        // 3.-4. both media kinds; the frame observer
        m_engine->enableVideo();
        m_engine->enableAudio();
        m_engine->registerFrameObserver(&m_observer);
    }

    // 5. The planes are valid only during the engine's callback: convert them
    // there (direct connection) and hand the picture over to this thread.
    m_connections << connect(&m_observer, &AgoraPacketObserver::renderVideoFrame, this,
                             &ZQDeviceTesting::renderVideoFrame, Qt::DirectConnection);
    // These use the default connection type. All handles are kept so the destructor can disconnect
    // them before the engine goes.
    m_connections << connect(&m_handler, &AgoraEngineEventHandler::netQuality, this, &ZQDeviceTesting::netQuailty);
    m_connections << connect(&m_handler, &AgoraEngineEventHandler::carmerReady, this, &ZQDeviceTesting::carmerReady);
    m_connections << connect(&m_handler, &AgoraEngineEventHandler::speakerVolume, this, &ZQDeviceTesting::speakerVolume);

    // 6. the speaker level every 200 ms, smoothed over 10
    if (m_engine)
        m_engine->setParameters(QStringLiteral(R"({"che.audio.volume_indication":{"interval":%1,"smooth":%2}})")
                                    .arg(200).arg(10).toUtf8());
}

ZQDeviceTesting::~ZQDeviceTesting()
{
    // This runs first, while the engine still exists, so the tests are stopped and the preview
    // file is deleted.
    releaseDevice();
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_engine) {
        // Handler and observer are members destroyed after this body runs. Unregistering them
        // before the reset means no engine callback can reach them afterwards.
        m_engine->registerFrameObserver(nullptr);
        m_engine->registerEventHandler(nullptr);
        m_engine.reset(); // joins the engine's threads before the handler and observer go
    }
}

bool ZQDeviceTesting::enumerate(Media::DeviceKind kind, QList<Media::Device> *devices) const
{
    // Both a missing engine and a failed initialisation report false. A working engine that finds
    // nothing returns true with an empty list.
    if (!m_engine || !m_initialized)
        return false;
    *devices = m_engine->devices(kind);
    return true;
}

QJsonArray ZQDeviceTesting::getUserDeviceList(int type)
{
    Media::DeviceKind kind;
    const char *failure = nullptr;
    // 1 means cameras, 2 speakers and 3 microphones. Any other number returns an empty array
    // without a log line.
    switch (type) {
    case 1: kind = Media::DeviceKind::Camera; failure = "未发现摄像设备"; break;
    case 2: kind = Media::DeviceKind::Speaker; failure = "未发现播放设备"; break;
    case 3: kind = Media::DeviceKind::Microphone; failure = "未发现录音设备"; break;
    default: return QJsonArray();
    }
    QList<Media::Device> devices;
    if (!enumerate(kind, &devices)) {
        qWarning() << failure;
        // On failure the list holds the single placeholder name kNoDevice rather than being empty.
        return QJsonArray{QString::fromUtf8(kNoDevice)};
    }
    QJsonArray names;
    // Only names are returned, so the later set calls find the device by name through
    // selectByName.
    for (const Media::Device &d : qAsConst(devices))
        names.append(d.name);
    return names;
}

void ZQDeviceTesting::selectByName(Media::DeviceKind kind, const QString &deviceName, const QString &idKey,
                                   const QString &nameKey)
{
    QList<Media::Device> devices;
    if (!enumerate(kind, &devices))
        return;
    // Every exact name match is applied to the engine and stored in turn, so the last match's id
    // is the one that stays.
    int matches = 0;
    for (const Media::Device &d : qAsConst(devices)) {
        if (d.name != deviceName)
            continue;
        ++matches;
        m_engine->setDevice(kind, d.id);
        // Makes sure the folder of the device file exists before QSettings writes into it.
        QDir().mkpath(QFileInfo(m_options.deviceFile).absolutePath());
        QSettings ini(m_options.deviceFile, QSettings::IniFormat);
        // Keys live in the "Device" group: for example "Device/player" holds the id and
        // "Device/player_device_name" the name. The camera stores only its id because its name key
        // is empty.
        ini.setValue(QStringLiteral("Device/") + idKey, d.id);
        if (!nameKey.isEmpty())
            ini.setValue(QStringLiteral("Device/") + nameKey, d.name);
        // sync writes immediately, so status reflects this write. A failure is only logged; the
        // engine keeps the selection.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            qWarning() << "ZQDeviceTesting: could not store the device choice in" << m_options.deviceFile;
    }
    if (matches > 1)
        qWarning() << "ZQDeviceTesting:" << matches << "devices are named" << deviceName
                   << "- each was selected in turn, the last one stays";
}

void ZQDeviceTesting::setCarmerDevice(QString deviceName)
{
    selectByName(Media::DeviceKind::Camera, deviceName, QStringLiteral("carmer"), QString());
}

void ZQDeviceTesting::setPlayerDevice(QString deviceName)
{
    selectByName(Media::DeviceKind::Speaker, deviceName, QStringLiteral("player"), QStringLiteral("player_device_name"));
}

void ZQDeviceTesting::setRecorderDevice(QString deviceName)
{
    selectByName(Media::DeviceKind::Microphone, deviceName, QStringLiteral("recorder"),
                 QStringLiteral("recorder_device_name"));
}

void ZQDeviceTesting::startOrStopVideoTest(bool isStart)
{
    if (!m_engine)
        return;
    if (isStart) {
        // Video is enabled again before the camera check, because stopping the test and
        // releaseDevice both disable it.
        m_engine->enableVideo();
        QList<Media::Device> cameras;
        if (!enumerate(Media::DeviceKind::Camera, &cameras)) {
            qWarning() << "无可用camera  22";
            // A failed enumeration and an empty list both emit noCarmerDevices and leave
            // m_previewing false, so no frame is shown.
            emit noCarmerDevices();
            return;
        }
        if (cameras.isEmpty()) {
            qWarning() << "无可用camera";
            emit noCarmerDevices();
            return;
        }
        // The flag is set before startPreview, so the very first frames already pass the check in
        // showPreview.
        m_previewing = true;
        m_engine->startPreview();
    } else {
        // Cleared before stopping, so any picture still queued is ignored by showPreview.
        m_previewing = false;
        m_engine->disableVideo();
        m_engine->stopPreview();
    }
}

void ZQDeviceTesting::renderVideoFrame(uint uid, int w, int h, int y, void *yb, int u, void *ub, int v, void *vb)
{
    Q_UNUSED(uid);
    Q_UNUSED(u);
    Q_UNUSED(v);
    // Runs on the engine's thread: skip frames while the last one is still
    // on its way to the screen.
    bool idle = false;
    // The flag is set only when it was false. If a frame is still pending, the exchange fails and
    // this frame is dropped unconverted.
    if (!m_framePending.compare_exchange_strong(idle, true))
        return;
    // y is the luma stride. The u and v strides are ignored; toImage takes the chroma stride as
    // half of y.
    QImage image = PreviewConversion::toImage(w, h, y, static_cast<const uchar *>(yb), static_cast<const uchar *>(ub),
                                              static_cast<const uchar *>(vb));
    if (image.isNull()) {
        // The flag must be cleared here, otherwise a frame that cannot be converted would block
        // every later frame.
        m_framePending = false;
        return;
    }
    // The converted image owns its pixels, so it outlives the engine's planes. The queued call
    // runs on this object's thread and clears the flag before showing, so the next frame can be
    // converted while this one is saved.
    QMetaObject::invokeMethod(this, [this, image] {
        m_framePending = false;
        showPreview(image);
    }, Qt::QueuedConnection);
}

void ZQDeviceTesting::showPreview(const QImage &image)
{
    if (!m_previewing)
        return; // a late picture after the test stopped
    // Kept for previewImage even when saving fails below.
    m_image = image;
    // One file while the test screen is open: a new name per frame fills the
    // data folder whenever a deletion fails.
    if (m_previewPath.isEmpty()) {
        QDir().mkpath(m_options.imageDirectory);
        // The name is milliseconds since midnight: 13:00:00.250 gives "46800250.jpg". It is chosen
        // once and reused until removePreviewFile clears it.
        m_previewPath = m_options.imageDirectory + QLatin1Char('/')
            + QString::number(QTime::currentTime().msecsSinceStartOfDay()) + QStringLiteral(".jpg");
    }
    // Replace the file whole, so the screen never reads half a picture.
    QSaveFile file(m_previewPath);
    // QSaveFile writes a temporary file and replaces the target only on commit. Any failure keeps
    // the previous picture and sends no imageChange.
    if (!file.open(QIODevice::WriteOnly) || !m_image.save(&file, "JPG") || !file.commit()) {
        qWarning() << "ZQDeviceTesting: could not save the camera picture" << m_previewPath << file.errorString();
        return;
    }
    // Listeners receive the same path for every frame of one test.
    emit imageChange(m_previewPath);
}

void ZQDeviceTesting::removePreviewFile()
{
    if (m_previewPath.isEmpty())
        return;
    if (QFile::exists(m_previewPath) && !QFile::remove(m_previewPath))
        qWarning() << "ZQDeviceTesting: could not delete the camera picture" << m_previewPath;
    // The path is cleared even when deletion fails, so the next preview starts a new file.
    m_previewPath.clear();
}

void ZQDeviceTesting::startOrStopAudioTest(bool isStart)
{
    if (!m_engine)
        return;
    if (isStart) {
        qDebug() << "start";
        m_engine->enableAudio();
        // Audio is enabled first because releaseDevice disables it.
        m_engine->startEchoTest();
    } else {
        // Only the echo test ends here; audio stays enabled until releaseDevice.
        m_engine->stopEchoTest();
    }
}

void ZQDeviceTesting::startOrStopNetTest(bool isStart)
{
    if (!m_engine)
        return;
    if (isStart)
        m_engine->enableLastmileTest();
    else
        m_engine->disableLastmileTest();
}

void ZQDeviceTesting::releaseDevice()
{
    // Cleared first so frames still queued are dropped. The preview file is removed even without
    // an engine.
    m_previewing = false;
    removePreviewFile();
    if (!m_engine)
        return;
    // Every stop call is made whether or not its test is running.
    m_engine->disableAudio();
    m_engine->disableLastmileTest();
    m_engine->disableVideo();
    m_engine->stopEchoTest();
    m_engine->stopPreview();
}
