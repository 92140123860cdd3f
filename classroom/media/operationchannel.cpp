/*
 * Drives the lesson's media over two channels. The first is a ProcessingAchannel, which enters,
 * previews and publishes through its own engine. The second, way B, is an engine of the same kind
 * that logs in, creates a room numbered by the lesson and is fed pictures from the local camera
 * surface. TemporaryParameter's supplier chooses the channel: initChannelStatus makes the first
 * choice, changeChanncel follows later changes, and closeAlllWidget leaves and ends the process.
 * Pictures and volume from both channels leave through the same signals. Every engine wait runs a
 * local event loop bounded by Options::waitMs.
 */
#include "operationchannel.h"

#include "cameracapture.h"
#include "debuglog.h"
#include "environment.h"
#include "exercises/zqhttpclient.h"
#include "gstmediaengine.h"
#include "platform.h"
#include "programfiles.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "signalclass.h"

#include <QCameraInfo>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

// This flag belongs to the process, not to one object, and says whether local camera pictures are
// pushed into way B. It survives channel switches and is read through the static accessors.
bool g_cameraOnForChannelB = false;
// The code waitForCompletion returns when no completion arrived in time. The callers treat only 0
// as success.
constexpr int kTimedOut = -1000;

Media::EngineFactory defaultEngineFactory()
{
    // Each call builds a new engine, so the first channel and way B get separate engines with the
    // same settings.
    return [] {
        return std::unique_ptr<Media::Engine>(
            new GstMediaEngine(GstMediaEngine::configFrom(MediaSettings::fromProgramEnvironment())));
    };
}

ProcessingAchannel::Post defaultPost()
{
    return [](const QString &url, const Signing::Params &params) {
        ZQHttpClient client(QString(), 0); // the media requests wait for their answer
        return client.postForm(url, params);
    };
}

Signing::Params signedLatin1(Signing::Params params)
{
    // The signature is the upper-case MD5 hex of the parameter text, inserted as "sign". The text
    // is computed before the insertion, so the signature never covers itself.
    params.insert(QStringLiteral("sign"), Signing::md5Hex(Signing::paramText(params).toLatin1()).toUpper());
    return params;
}

} // namespace

bool OperationChannel::cameraOnForChannelB()
{
    return g_cameraOnForChannelB;
}

void OperationChannel::setCameraOnForChannelB(bool on)
{
    g_cameraOnForChannelB = on;
}

OperationChannel *OperationChannel::instance()
{
    static OperationChannel *const object = new OperationChannel(Options());
    return object;
}

OperationChannel::OperationChannel(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Each hook left empty in Options gets its default here, so a test can replace just one of
    // them.
    if (!m_options.engineFactory)
        m_options.engineFactory = defaultEngineFactory();
    if (!m_options.post)
        m_options.post = defaultPost();
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (m_options.deviceFile.isEmpty())
        m_options.deviceFile = Platform::tempDirectory() + QStringLiteral("deviceInfo.dll");

    // 1. last-frame time and the camera surface
    m_lastFrameMs = m_options.clock();
    m_capture = new CameraCapture(this);
    connect(m_capture, &CameraCapture::sendData, this, &OperationChannel::handleCameraFrame);

    // 2. the configured camera, or the first one
    const DeviceChoice devices = readDeviceFile();
    // With Options::useCamera off the list stays empty, no QCamera is made, and startLocalCamera
    // falls back to the placeholder timer.
    const QList<QCameraInfo> cameras = m_options.useCamera ? QCameraInfo::availableCameras() : QList<QCameraInfo>();
    if (!cameras.isEmpty()) {
        QCameraInfo chosen = cameras.first();
        for (const QCameraInfo &info : cameras) {
            // The stored camera name is matched as a substring of each device name. When nothing
            // matches, the first camera is kept.
            if (info.deviceName().contains(devices.camera)) {
                chosen = info;
                break;
            }
        }
        m_camera = new QCamera(chosen, this);
        m_camera->setCaptureMode(QCamera::CaptureStillImage);
        // Status changes go to openCameraError, which starts the placeholder once the camera
        // reports itself unavailable.
        connect(m_camera, &QCamera::statusChanged, this, &OperationChannel::openCameraError);
        m_camera->setViewfinder(m_capture);
        m_camera->setCaptureMode(QCamera::CaptureVideo);
    }

    // 3. placeholder timer and the first channel
    m_placeholderTimer = new QTimer(this);
    connect(m_placeholderTimer, &QTimer::timeout, this, &OperationChannel::onUploadImageTime);
    m_channelA = new ProcessingAchannel(m_options.engineFactory(), m_options.post, m_options.waitMs, this);
    connect(m_channelA, &ProcessingAchannel::renderVideoFrameImage, this, &OperationChannel::renderVideoFrameImage);
    connect(m_channelA, &ProcessingAchannel::sigAudioVolumeIndication, this, &OperationChannel::sigAudioVolumeIndication);

    // the second channel: the same engine kind in the lesson's own room
    m_wayB = m_options.engineFactory();
    // The factory may return no engine, so every way B call in this file checks m_wayB first.
    if (m_wayB) {
        m_wayB->initialize(QString());
        m_wayB->registerEventHandler(&m_wayBHandler);
        m_wayB->registerFrameObserver(&m_wayBObserver);
        m_wayB->enableAudio();
        m_wayB->enableVideo();
        // Volume indications from way B reach this object through m_wayBHandler's
        // sigAudioVolumeIndication.
        m_wayB->setParameters(R"({"che.audio.volume_indication":{"interval":300,"smooth":3}})");
    }
    // Way B pictures are dropped while the first channel is in use. The first channel's pictures
    // are forwarded without that check.
    connect(&m_wayBObserver, &AgoraPacketObserver::renderVideoFrameImage, this, [this](uint uid, QImage image, int rotation) {
        if (!m_onChannelA)
            emit renderVideoFrameImage(uid, image, rotation);
    });
    // Every picture this object emits passes through notePicture, whether it comes from either
    // channel or from the local camera.
    connect(this, &OperationChannel::renderVideoFrameImage, this, [this](uint uid) { notePicture(uid); });
    // Way B volume is dropped while the first channel is in use, as its pictures are.
    connect(&m_wayBHandler, &AgoraEngineEventHandler::sigAudioVolumeIndication, this, [this](uint uid, int volume) {
        if (!m_onChannelA)
            emit sigAudioVolumeIndication(uid, volume);
    });
}

OperationChannel::~OperationChannel()
{
    // The handler and observer are members of this object, so they are unregistered before the
    // engine goes.
    if (m_wayB) {
        m_wayB->registerEventHandler(nullptr);
        m_wayB->registerFrameObserver(nullptr);
        m_wayB.reset();
    }
    delete m_channelA;
    m_channelA = nullptr;
}

OperationChannel::DeviceChoice OperationChannel::readDeviceFile() const
{
    DeviceChoice choice;
    const QFileInfo file(m_options.deviceFile);
    // If the folder is missing it is created for later writes, and the choice stays empty. If the
    // folder exists but the file does not, QSettings returns empty values.
    if (!file.dir().exists()) {
        QDir().mkpath(file.absolutePath());
        return choice;
    }
    QSettings ini(m_options.deviceFile, QSettings::IniFormat);
    choice.camera = ini.value(QStringLiteral("Device/carmer")).toString();
    choice.speaker = ini.value(QStringLiteral("Device/player")).toString();
    choice.microphone = ini.value(QStringLiteral("Device/recorder")).toString();
    return choice;
}

QString OperationChannel::apiHost()
{
    // Only a non-empty host is cached. An empty result is worked out again on the next call.
    if (!m_apiHost.isEmpty())
        return m_apiHost;
    if (!m_options.apiHost.isEmpty()) {
        m_apiHost = m_options.apiHost;
    } else {
        // The environment file's API base; without the file no request is
        // made (the program itself reports a missing file at start).
        const Environment::Selection selection =
            Environment::select(ProgramFiles::environmentFile(), Environment::ApiBase);
        if (selection.fileExists)
            m_apiHost = selection.base;
    }
    return m_apiHost;
}

bool OperationChannel::aisleIsA() const
{
    // A supplier of "1" selects the first channel; any other value selects way B.
    return TemporaryParameter::instance()->m_supplier == QLatin1String("1");
}

bool OperationChannel::videoTypeIsAudioOnly() const
{
    // A video flag of "0" means the lesson is audio only.
    return TemporaryParameter::instance()->m_videoFlag == QLatin1String("0");
}

// Resolution order is an exact id match, then a name match (substring when contains is set, whole
// name otherwise), then the first device. Example: devices {a, "USB Cam"} and {b, "Front"} with
// name "Front" give b, while name "x" gives a. The result is empty only for an empty list.
QString OperationChannel::matchByName(const QList<Media::Device> &devices, const QString &name, bool contains)
{
    if (devices.isEmpty())
        return QString();
    // The lobby's device test stores ids; older files hold names.
    for (const Media::Device &d : devices) {
        if (!name.isEmpty() && d.id == name)
            return d.id;
    }
    for (const Media::Device &d : devices) {
        if (contains ? (!name.isEmpty() && d.name.contains(name)) : d.name == name)
            return d.id;
    }
    return devices.first().id;
}

int OperationChannel::waitForCompletion(const std::function<void(Media::Completion)> &start)
{
    // These values are shared because the queued completion may still run after a timeout has
    // returned. It then writes into them rather than into a stack frame that no longer exists.
    auto result = std::make_shared<int>(kTimedOut);
    auto finished = std::make_shared<bool>(false);
    QEventLoop loop;
    QTimer::singleShot(m_options.waitMs, &loop, &QEventLoop::quit);
    // The completion ends the wait by emitting SignalClass's sigEventLoop, which quits this loop.
    connect(SignalClass::instance(), &SignalClass::sigEventLoop, &loop, &QEventLoop::quit);
    start([result, finished](int code, const QString &message) {
        // engine thread: hand the result to the GUI thread, which ends the wait
        QMetaObject::invokeMethod(SignalClass::instance(), [result, finished, code, message] {
            *result = code;
            *finished = true;
            if (code != 0)
                qDebug().noquote() << "OperationChannel: media completion" << code << message;
            emit SignalClass::instance()->sigEventLoop();
        }, Qt::QueuedConnection);
    });
    // The loop is skipped only when the result has already arrived.
    if (!*finished)
        loop.exec();
    // Returns kTimedOut when waitMs passed before the completion.
    return *result;
}

// ---- the first channel

void OperationChannel::applyDevicesA()
{
    Media::Engine *engine = m_channelA ? m_channelA->engine() : nullptr;
    if (!engine)
        return;
    const DeviceChoice choice = readDeviceFile();
    // Only the camera is matched by substring; the microphone and speaker names must match as a
    // whole.
    const QString camera = matchByName(engine->devices(Media::DeviceKind::Camera), choice.camera, true);
    const QString mic = matchByName(engine->devices(Media::DeviceKind::Microphone), choice.microphone, false);
    const QString speaker = matchByName(engine->devices(Media::DeviceKind::Speaker), choice.speaker, false);
    // An empty id means there is no device of that kind, and the engine keeps its own choice.
    if (!camera.isEmpty())
        engine->setDevice(Media::DeviceKind::Camera, camera);
    if (!mic.isEmpty())
        engine->setDevice(Media::DeviceKind::Microphone, mic);
    if (!speaker.isEmpty())
        engine->setDevice(Media::DeviceKind::Speaker, speaker);
}

void OperationChannel::enterChannelA()
{
    // The host is set again on every entry, because apiHost may have been empty before.
    m_channelA->setHost(apiHost());
    applyDevicesA();
    m_channelA->enterChannel();
}

void OperationChannel::leaveChannelA()
{
    m_channelA->leaveChannel();
}

void OperationChannel::applyDeviceStateA()
{
    const Student &self = StudentData::instance()->m_selfUser;
    // In an audio-only lesson the local video state is left untouched, since video as a whole is
    // disabled.
    if (videoTypeIsAudioOnly())
        m_channelA->disableVideo();
    else
        m_channelA->enableVideo();
    // A microphone value of "1" means on; anything else mutes.
    m_channelA->muteLocalAudio(self.microphone != QLatin1String("1"));
    if (!videoTypeIsAudioOnly())
        m_channelA->enableLocalVideo(self.camera == QLatin1String("1"));
}

// ---- the second channel

void OperationChannel::openMicrophoneB()
{
    // m_microphones is filled by exchangeToWayB. Until then, opening and closing the microphone do
    // nothing.
    if (!m_wayB || m_microphones.isEmpty())
        return;
    // The device file is read again on each call, so a changed choice applies the next time the
    // microphone opens.
    m_wayB->openMicrophone(matchByName(m_microphones, readDeviceFile().microphone, false));
}

void OperationChannel::closeMicrophoneB()
{
    if (m_wayB && !m_microphones.isEmpty())
        m_wayB->closeMicrophone();
}

void OperationChannel::applyDeviceStateB()
{
    const Student &self = StudentData::instance()->m_selfUser;
    if (!videoTypeIsAudioOnly()) {
        // This only turns the flag on. A camera that is already being pushed stays on whatever the
        // user's setting, and an audio-only lesson forces it off.
        if (!g_cameraOnForChannelB)
            g_cameraOnForChannelB = self.camera == QLatin1String("1");
    } else {
        g_cameraOnForChannelB = false;
    }
    // Only closing happens here. Opening follows the user's button in exchangeToWayB and
    // closeAudio.
    if (self.microphone != QLatin1String("1"))
        closeMicrophoneB();
}

bool OperationChannel::createRoomB()
{
    if (!m_wayB)
        return false;
    StudentData *data = StudentData::instance();
    // The login is attempted until one succeeds. Room creation goes ahead even after a failed
    // login.
    if (!m_loggedInB) {
        // The second channel needs an identity before its first room.
        const int code = waitForCompletion([&](Media::Completion done) {
            m_wayB->login(ProcessGlobals::instance().userId, data->m_qqSign, std::move(done));
        });
        m_loggedInB = code == 0;
    }
    const int code = waitForCompletion([&](Media::Completion done) {
        // The lesson id is the room number. An id that is not a number gives 0.
        m_wayB->createRoom(data->m_lessonId.toUInt(), QStringLiteral("LiveMaster"), std::move(done));
    });
    if (code == 0) {
        emit sigCreateClassroom();
        qDebug() << "OperationChannel::oniLiveCreateRoomSuc";
        return true;
    }
    emit wayBCreateRoomFail();
    qDebug() << "OperationChannel::oniLiveCreateRoomErr" << code;
    return false;
}

void OperationChannel::exchangeToWayB()
{
    // Devices and capture are set up whatever the room result; a failed creation has already
    // emitted wayBCreateRoomFail.
    createRoomB();
    if (m_wayB) {
        // The microphone list is cached here for openMicrophoneB and closeMicrophoneB.
        m_microphones = m_wayB->devices(Media::DeviceKind::Microphone);
        const QList<Media::Device> players = m_wayB->devices(Media::DeviceKind::Speaker);
        const QString player = matchByName(players, readDeviceFile().speaker, false);
        if (!player.isEmpty())
            m_wayB->openPlayer(player);
        // After this, handleCameraFrame pushes pictures into way B whenever the camera flag is
        // set.
        m_wayB->startExternalCapture();
    }
    // The microphone follows the user's button, as closeAudio does.
    if (StudentData::instance()->m_selfUser.microphone == QLatin1String("1"))
        openMicrophoneB();
    else
        closeMicrophoneB();
    qDebug() << "OperationChannel::exchangeToWayB:";
}

void OperationChannel::exitWayB()
{
    // The microphone and capture are stopped before the room is quit.
    closeMicrophoneB();
    if (m_wayB)
        m_wayB->stopExternalCapture();
    if (m_placeholderTimer)
        m_placeholderTimer->stop();
    if (m_camera)
        m_camera->stop();
    if (m_wayB) {
        const int code = waitForCompletion([&](Media::Completion done) { m_wayB->quitRoom(std::move(done)); });
        qDebug() << (code == 0 ? "OperationChannel::oniLiveQuitRoomSuc" : "OperationChannel::oniLiveQuitRoomErr");
    }
    qDebug() << "OperationChannel::exitVideoViewWayB";
}

// ---- the interface's calls

void OperationChannel::initChannelStatus()
{
    qDebug() << "OperationChannel::initChannelStatus:" << TemporaryParameter::instance()->m_supplier;
    const Student &self = StudentData::instance()->m_selfUser;
    // On the way B path the first channel is not entered, and m_onChannelA becomes false so that
    // way B's pictures and volume pass.
    if (!aisleIsA()) {
        exchangeToWayB();
        qDebug() << "exchangeToWayB";
        applyDeviceStateB();
        m_initialized = true;
        // Both observers are enabled on either path, so a later changeChanncel needs no further
        // setup.
        m_channelA->packetObserver()->setEmitFlag(true);
        m_wayBObserver.setEmitFlag(true);
        m_onChannelA = false;
        qDebug() << "OperationChannel::initChannelStatus::B";
    } else {
        // When initChannelStatus runs again on the first channel, it leaves the channel before
        // entering it anew.
        if (m_onChannelA)
            leaveChannelA();
        enterChannelA();
        qDebug() << "exchangeToWayA";
        m_onChannelA = true;
        if (!videoTypeIsAudioOnly()) {
            m_channelA->enableVideo();
            m_channelA->muteLocalAudio(self.microphone != QLatin1String("1"));
            m_channelA->enableLocalVideo(self.camera == QLatin1String("1"));
        } else {
            m_channelA->disableVideo();
            m_channelA->muteLocalAudio(self.microphone != QLatin1String("1"));
        }
        m_initialized = true;
        m_channelA->packetObserver()->setEmitFlag(true);
        m_wayBObserver.setEmitFlag(true);
        qDebug() << "OperationChannel::initChannelStatus::find";
    }
    // On the first channel the engine captures and previews the camera itself.
    // On the second the camera surface feeds it; without a camera there is
    // nothing to report itself unavailable, so the placeholder starts now.
    if (!m_onChannelA)
        startLocalCamera();
}

void OperationChannel::startLocalCamera()
{
    // Auditors start neither the camera nor the placeholder.
    if (!LiveRoles::mayPublishMedia(ProcessGlobals::instance().role))
        return;
    if (m_camera)
        m_camera->start();
    else
        m_placeholderTimer->start(m_options.placeholderTimerMs);
}

void OperationChannel::changeChanncel()
{
    // A switch happens only when the supplier and the current channel disagree. Device state is
    // applied again either way, and sigAisleFinish is emitted even when nothing changed.
    if (aisleIsA() && !m_onChannelA) {
        exitWayB();
        enterChannelA();
        m_onChannelA = true;
    } else if (!aisleIsA() && m_onChannelA) {
        leaveChannelA();
        exchangeToWayB();
        m_onChannelA = false;
        // The camera is started only on a switch to way B; on the first channel the engine
        // captures for itself.
        startLocalCamera();
    }
    if (aisleIsA()) {
        applyDevicesA();
        applyDeviceStateA();
    } else {
        applyDeviceStateB();
    }
    emit sigAisleFinish();
}

void OperationChannel::closeAudio(const QString &requested)
{
    // An auditor's microphone never opens, whatever asks for it.
    const QString status = LiveRoles::mayPublishMedia(ProcessGlobals::instance().role) ? requested : QStringLiteral("0");
    // The stored value is what the later device-state steps read, so the choice survives a channel
    // switch.
    StudentData::instance()->m_selfUser.microphone = status;
    if (m_onChannelA) {
        m_channelA->muteLocalAudio(status != QLatin1String("1"));
    } else if (status == QLatin1String("1")) {
        openMicrophoneB();
    } else {
        closeMicrophoneB();
    }
}

void OperationChannel::closeVideo(const QString &requested)
{
    // Nor does an auditor's camera.
    const QString status = LiveRoles::mayPublishMedia(ProcessGlobals::instance().role) ? requested : QStringLiteral("0");
    StudentData::instance()->m_selfUser.camera = status;
    if (m_onChannelA) {
        if (status == QLatin1String("1")) {
            m_channelA->enableVideo();
            m_channelA->enableLocalVideo(true);
        } else {
            m_channelA->enableLocalVideo(false);
        }
    } else {
        // On way B only the flag changes, and handleCameraFrame reads it for the next picture.
        g_cameraOnForChannelB = status == QLatin1String("1");
    }
}

void OperationChannel::setStayInclassroom()
{
    // On the first channel, staying means only leaving it. On way B the room is quit, the identity
    // logged out, and a new sign and login are made from a fresh key.
    if (m_onChannelA) {
        leaveChannelA();
        return;
    }
    exitWayB();
    if (m_wayB) {
        const int code = waitForCompletion([&](Media::Completion done) { m_wayB->logout(std::move(done)); });
        qDebug() << (code == 0 ? "OperationChannel::oniLiveLiveLogoutSuc" : "OperationChannel::oniLiveLiveLogoutErr");
        m_loggedInB = false;
    }

    StudentData *data = StudentData::instance();
    const ProcessGlobals &globals = ProcessGlobals::instance();
    // The key has the form "<seconds since the epoch>|<user id>", taken from the injected clock.
    const QString key = QString::number(m_options.clock() / 1000) + QLatin1Char('|') + globals.userId;
    Signing::Params params;
    params.insert(QStringLiteral("key"), key);
    params.insert(QStringLiteral("apiVersion"), data->m_apiVersion);
    params.insert(QStringLiteral("umengAppKey"), QStringLiteral("5f91aa8b7a903b381a7b9a86"));
    params.insert(QStringLiteral("appVersion"), data->m_appVersion);
    params.insert(QStringLiteral("token"), data->m_token);
    params.insert(QStringLiteral("timestamp"), Signing::timestamp());
    const QString host = apiHost();
    // Without a host nothing is posted. The empty body parses to an empty object, so the stored
    // sign is kept.
    const QByteArray body = host.isEmpty() ? QByteArray()
        : m_options.post(QStringLiteral("http://") + host + QStringLiteral("/lesson/getQQSign?"), signedLatin1(params));
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // Only a "success" result carrying a non-empty qqSign replaces the stored sign.
    if (object.value(QLatin1String("result")).toString() == QLatin1String("success")) {
        const QString sign = object.value(QLatin1String("data")).toObject().value(QLatin1String("qqSign")).toString();
        if (!sign.isEmpty())
            data->m_qqSign = sign;
    }
    qDebug().noquote() << "OperationChannel::setStayInclassroom::data" << body;

    // The stream id is a fixed prefix followed by the MD5 hex of "<key>_<lesson id>_main".
    data->m_streamId = QStringLiteral("3933_")
        + Signing::md5Hex((key + QLatin1Char('_') + data->m_lessonId + QStringLiteral("_main")).toUtf8());
    if (m_wayB) {
        const int code = waitForCompletion([&](Media::Completion done) {
            // This login uses the new key, whereas createRoomB logs in with the user id.
            m_wayB->login(key, data->m_qqSign, std::move(done));
        });
        m_loggedInB = code == 0;
        qDebug() << (code == 0 ? "OperationChannel::oniLiveLoginSuccess" : "OperationChannel::oniLiveLoginError");
    }
    qDebug() << "OperationChannel::setStayInclassroom::login";
}

void OperationChannel::closeAlllWidget()
{
    // The media leaves first, so the relay and the room's other members see
    // the student go at once rather than after a silence.
    if (m_initialized) {
        if (m_onChannelA)
            leaveChannelA();
        else
            exitWayB();
        // Cleared so that a second call does not leave the channel twice.
        m_initialized = false;
    }
    const auto upload = m_options.uploadLog ? m_options.uploadLog : [] {
        return DebugLog::instance()->doUpgrade_LocalLogInfo_To_Server_Once(DebugLog::instance()->logPath());
    };
    // The log upload is tried at most twice.
    if (!upload())
        upload();
    qDebug() << "OperationChannel::closeAlllWidget: the classroom ends";
    // Ends this process only: another copy of the program is never touched.
    if (m_options.endProgram)
        m_options.endProgram();
    else
        Platform::endOwnProcess(0);
}

// ---- camera pictures

void OperationChannel::notePicture(uint uid)
{
    // A uid of 0 is the local camera and is never counted.
    if (uid == 0)
        return;
    // The tracker is built on the first remote picture, from the teacher, the parsed student ids
    // and the own user id.
    if (!m_teacherVideo) {
        const StudentData *data = StudentData::instance();
        QSet<QString> students;
        for (const Student &student : data->m_students)
            students.insert(student.id);
        m_teacherVideo = std::make_unique<TeacherVideo>(data->m_teacher.id, students, ProcessGlobals::instance().userId);
    }
    // It is true only when the id shown on the teacher's tile has changed.
    if (m_teacherVideo->notePicture(QString::number(uid))) {
        qDebug() << "OperationChannel: the teacher's tile shows" << m_teacherVideo->teacherId();
        emit teacherVideoIdChanged();
    }
}

QString OperationChannel::teacherVideoId() const
{
    // Until a remote picture arrives, this is the teacher's own id.
    return m_teacherVideo ? m_teacherVideo->teacherId() : StudentData::instance()->m_teacher.id;
}

void OperationChannel::handleCameraFrame(const QImage &frame)
{
    const qint64 now = m_options.clock();
    // Throttle: a frame within frameIntervalMs of the last emitted one is dropped. Example: with
    // an interval of 66 and the last frame at 1000, frames at 1050 and 1066 are dropped and one at
    // 1070 passes.
    if (now - m_lastFrameMs <= m_options.frameIntervalMs)
        return;
    m_lastFrameMs = now;
    // This is the local preview under uid 0. Emitting it also resets the silence that the
    // placeholder waits for.
    emit renderVideoFrameImage(0, frame, 0);
    if (g_cameraOnForChannelB && m_wayB && !m_onChannelA) {
        // The rows are copied without their padding, so the engine gets width * 3 bytes per row.
        const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
        QByteArray packed;
        packed.reserve(rgb.width() * rgb.height() * 3);
        for (int row = 0; row < rgb.height(); ++row)
            packed.append(reinterpret_cast<const char *>(rgb.constScanLine(row)), rgb.width() * 3);
        m_wayB->pushExternalFrame(reinterpret_cast<const uchar *>(packed.constData()), rgb.width(), rgb.height(),
                                  rgb.width() * rgb.height() * 3);
    }
}

void OperationChannel::openCameraError(QCamera::Status err)
{
    // Only an unavailable camera starts the placeholder. Other statuses neither start nor stop it.
    if (err == QCamera::UnavailableStatus)
        m_placeholderTimer->start(m_options.placeholderTimerMs);
}

void OperationChannel::onUploadImageTime()
{
    // The placeholder only fills silence: a real frame within placeholderSilenceMs suppresses it.
    if (m_options.clock() - m_lastFrameMs <= m_options.placeholderSilenceMs)
        return;
    QImage picture(m_options.placeholderImage);
    // An image file that cannot be read leaves the silence unfilled.
    if (picture.isNull())
        return;
    // The image is scaled to 320 x 240 with red and blue swapped. It then takes the same throttle
    // and way B push as camera frames.
    picture = picture.scaled(320, 240).convertToFormat(QImage::Format_RGB888).rgbSwapped();
    handleCameraFrame(picture);
}
