#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The real-time media engine both programs use for lesson audio and video and
// for the device tests. Callers talk to it through this interface only; the
// GStreamer implementation (GstMediaEngine) and the tests' fake implement it.
//
// Threads: the engine calls its event handler, frame observer and completions
// on its own threads. Receivers must not touch GUI objects from there; they
// hand results over with queued signals.

namespace Media {

// One decoded picture, I420: three planes with their row strides. The planes
// belong to the engine and are valid only during the callback.
struct VideoFrame
{
    int width = 0;
    int height = 0;
    int yStride = 0;
    int uStride = 0;
    int vStride = 0;
    const uint8_t *yBuffer = nullptr;
    const uint8_t *uBuffer = nullptr;
    const uint8_t *vBuffer = nullptr;
    int rotation = 0;         // degrees, clockwise
    int64_t captureTimeUs = 0; // sender's capture time (engine clock), 0 when unknown
};

struct SpeakerVolume
{
    unsigned int uid = 0;     // 0 = the local user
    int volume = 0;           // 0..255
};

struct ChannelStats
{
    unsigned int duration = 0;    // seconds in the channel
    unsigned int txBytes = 0;
    unsigned int rxBytes = 0;
    unsigned short txKBitRate = 0;
    unsigned short rxKBitRate = 0;
    unsigned short rxAudioKBitRate = 0;
    unsigned short txAudioKBitRate = 0;
    unsigned short rxVideoKBitRate = 0; // the eighth 16-bit figure of the record
    unsigned short txVideoKBitRate = 0;
    unsigned int users = 0;
};

// Engine events. Every callback has an empty default.
class EventHandler
{
public:
    virtual ~EventHandler() = default;
    virtual void onJoinChannelSuccess(const char *channel, unsigned int uid, int elapsedMs) { (void)channel; (void)uid; (void)elapsedMs; }
    virtual void onUserJoined(unsigned int uid, int elapsedMs) { (void)uid; (void)elapsedMs; }
    virtual void onUserOffline(unsigned int uid, int reason) { (void)uid; (void)reason; }
    // quality 0..6 as the last-mile scale, delay in ms, lost in percent
    virtual void onAudioQuality(unsigned int uid, int quality, unsigned short delay, unsigned short lost) { (void)uid; (void)quality; (void)delay; (void)lost; }
    virtual void onAudioVolumeIndication(const SpeakerVolume *speakers, unsigned int speakerNumber, int totalVolume) { (void)speakers; (void)speakerNumber; (void)totalVolume; }
    virtual void onLeaveChannel(const ChannelStats &stats) { (void)stats; }
    virtual void onRtcStats(const ChannelStats &stats) { (void)stats; }
    virtual void onLastmileQuality(int quality) { (void)quality; }
    virtual void onCameraReady() {}
    virtual void onError(int code, const char *message) { (void)code; (void)message; }
};

// Raw pictures: the local captured picture and each remote user's decoded
// picture. Return false when the frame was not used.
class FrameObserver
{
public:
    virtual ~FrameObserver() = default;
    virtual bool onCaptureVideoFrame(VideoFrame &frame) = 0;
    virtual bool onRenderVideoFrame(unsigned int uid, VideoFrame &frame) = 0;
};

struct Device
{
    QString id;
    QString name;
};
enum class DeviceKind { Camera, Microphone, Speaker };

// An asynchronous completion: code 0 is success; message for the log.
using Completion = std::function<void(int code, const QString &message)>;

// Quality scale of the last-mile test and the audio quality figures.
enum Quality {
    QualityUnknown = 0,
    QualityExcellent = 1,
    QualityGood = 2,
    QualityPoor = 3,
    QualityBad = 4,
    QualityVeryBad = 5,
    QualityDown = 6,
};

class Engine
{
public:
    virtual ~Engine() = default;

    // --- life and media kinds
    virtual int initialize(const QString &appId) = 0;
    virtual int enableAudio() = 0;
    virtual int disableAudio() = 0;
    virtual int enableVideo() = 0;
    virtual int disableVideo() = 0;

    // --- channel: join (completion via onJoinChannelSuccess) and leave (onLeaveChannel)
    virtual int joinChannel(const QString &channelKey, const QString &channelName, const QString &info, unsigned int uid) = 0;
    virtual int leaveChannel() = 0;
    virtual bool inChannel() const = 0;

    // --- local devices in the channel
    virtual int muteLocalAudioStream(bool mute) = 0;
    virtual int enableLocalVideo(bool enabled) = 0;

    // --- parameters, JSON objects; known keys:
    //   "che.audio.volume_indication": {"interval": ms, "smooth": n} (interval <= 0 stops)
    //   "rtc.audio.mute_me", "che.audio.mute_me": bool
    //   "rtc.video.capture", "che.video.local.capture", "che.video.local.render",
    //   "che.video.local.send": bool
    virtual int setParameters(const QByteArray &json) = 0;

    // --- devices
    virtual QList<Device> devices(DeviceKind kind) const = 0;
    virtual int setDevice(DeviceKind kind, const QString &id) = 0;
    virtual QString currentDevice(DeviceKind kind) const = 0;

    // --- tests
    virtual int startPreview() = 0;       // local pictures to onCaptureVideoFrame
    virtual int stopPreview() = 0;
    virtual int startEchoTest(int recordSeconds = 3) = 0; // record, then play back
    virtual int stopEchoTest() = 0;
    virtual int enableLastmileTest() = 0; // one onLastmileQuality per probe run
    virtual int disableLastmileTest() = 0;
    // Local microphone level (0..255) as onAudioVolumeIndication with uid 0 while
    // a device test runs.
    virtual int startRecordingDeviceTest(int indicationIntervalMs) = 0;
    virtual int stopRecordingDeviceTest() = 0;

    // --- callbacks (not owned; must outlive the engine's use of them)
    virtual void registerEventHandler(EventHandler *handler) = 0;
    virtual void registerFrameObserver(FrameObserver *observer) = 0;

    // --- external capture: 24-bit frames replace the camera while started;
    // pixels in B, G, R byte order (the classroom camera surface's layout),
    // rows top to bottom without padding, dataSize >= width * height * 3
    virtual int startExternalCapture() = 0;
    virtual int stopExternalCapture() = 0;
    virtual int pushExternalFrame(const uchar *rgb24, int width, int height, int dataSize) = 0;

    // --- the second channel's roles: identity and rooms, each completing
    // asynchronously on an engine thread.
    virtual void login(const QString &identifier, const QString &signature, Completion done) = 0;
    virtual void logout(Completion done) = 0;
    virtual void createRoom(unsigned int roomId, const QString &role, Completion done) = 0;
    virtual void quitRoom(Completion done) = 0;
    virtual int openMicrophone(const QString &id) = 0;
    virtual int closeMicrophone() = 0;
    virtual int openPlayer(const QString &id) = 0;
    virtual int closePlayer() = 0;
};

using EngineFactory = std::function<std::unique_ptr<Engine>()>;

} // namespace Media
