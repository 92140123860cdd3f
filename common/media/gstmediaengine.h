#pragma once

#include "mediaengine.h"
#include "mediasettings.h"

#include <memory>

// The media engine on GStreamer: devices through the device monitor, Opus
// audio and VP8 video as RTP over UDP through the media relay, received
// streams decoded to I420 for the frame observer, levels from the `level`
// element, an echo test and a last-mile probe test.
//
// Threads: one network thread (datagrams, keep-alives, volume reports, probe
// runs, completions) plus GStreamer's streaming threads, which deliver frames.
// All callbacks arrive on those threads, never on the caller's.
class GstMediaEngine final : public Media::Engine
{
public:
    struct Config
    {
        QString relayHost;
        quint16 relayPort = 0;
        bool testDevices = false;
        int videoWidth = 640;
        int videoHeight = 480;
        int frameRate = 15;
        int videoBitrateKbps = 600;
        int testPatternSpeed = 0;   // horizontal speed of the test camera's bars (0 = still)
        int toneFrequency = 440;    // test microphone
        int probeCount = 20;        // datagrams per last-mile run
        int probeIntervalMs = 50;
        int probeSize = 200;
        int probeWaitMs = 1000;     // how long to wait for answers after the last probe
        int keepAliveMs = 1000;
    };
    static Config configFrom(const MediaSettings &settings);

    explicit GstMediaEngine(const Config &config);
    ~GstMediaEngine() override;

    int initialize(const QString &appId) override;
    int enableAudio() override;
    int disableAudio() override;
    int enableVideo() override;
    int disableVideo() override;
    int joinChannel(const QString &channelKey, const QString &channelName, const QString &info, unsigned int uid) override;
    int leaveChannel() override;
    bool inChannel() const override;
    int muteLocalAudioStream(bool mute) override;
    int enableLocalVideo(bool enabled) override;
    int setParameters(const QByteArray &json) override;
    QList<Media::Device> devices(Media::DeviceKind kind) const override;
    int setDevice(Media::DeviceKind kind, const QString &id) override;
    QString currentDevice(Media::DeviceKind kind) const override;
    int startPreview() override;
    int stopPreview() override;
    int startEchoTest(int recordSeconds) override;
    int stopEchoTest() override;
    int enableLastmileTest() override;
    int disableLastmileTest() override;
    int startRecordingDeviceTest(int indicationIntervalMs) override;
    int stopRecordingDeviceTest() override;
    void registerEventHandler(Media::EventHandler *handler) override;
    void registerFrameObserver(Media::FrameObserver *observer) override;
    int startExternalCapture() override;
    int stopExternalCapture() override;
    int pushExternalFrame(const uchar *rgb24, int width, int height, int dataSize) override;
    void login(const QString &identifier, const QString &signature, Media::Completion done) override;
    void logout(Media::Completion done) override;
    void createRoom(unsigned int roomId, const QString &role, Media::Completion done) override;
    void quitRoom(Media::Completion done) override;
    int openMicrophone(const QString &id) override;
    int closeMicrophone() override;
    int openPlayer(const QString &id) override;
    int closePlayer() override;

    // The local UDP port (0 before initialize); for tests and logs.
    quint16 localPort() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
