/*
 * A test double for Media::Engine that appends one "name:call" line to a caller-supplied string
 * list for each recorded call, and returns 0 from every int method. Tests read the log to check
 * which calls were made, and in what order. Several engines can share one list and be told apart
 * by their names. Most audio, video and device calls are logged. The preview, echo and lastmile
 * tests, the recording-device tests and initialize succeed without logging. Completions from
 * login, logout and quitRoom run before the call returns. createRoom's completion runs only while
 * completeRooms is true.
 */
#pragma once

#include "mediaengine.h"

#include <QStringList>
#include <QTimer>

// A media engine that records every call as a line of text ("join QiroThSd7|42")
// and completes the second channel's operations at once, or never.
class FakeMediaEngine : public Media::Engine
{
public:
    // The log pointer may be null, which turns logging off. The engine only stores it, so the list
    // must outlive the engine.
    explicit FakeMediaEngine(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}

    // The device lists are public so that a test can replace them before code asks for devices.
    QList<Media::Device> microphones = {{QStringLiteral("mic-1"), QStringLiteral("Built-in Microphone")},
                                        {QStringLiteral("mic-2"), QStringLiteral("USB Headset")}};
    QList<Media::Device> speakers = {{QStringLiteral("spk-1"), QStringLiteral("Speakers")},
                                     {QStringLiteral("spk-2"), QStringLiteral("USB Headset")}};
    QList<Media::Device> cameras = {{QStringLiteral("cam-1"), QStringLiteral("Integrated Camera")}};
    bool completeRooms = true; // false: createRoom never completes
    // Counts pushExternalFrame calls. The frame data itself is ignored.
    int pushedFrames = 0;
    // Set by registerEventHandler. leaveChannel reads it to post onLeaveChannel.
    Media::EventHandler *handler = nullptr;

    int initialize(const QString &) override { return 0; }
    int enableAudio() override { return record(QStringLiteral("enableAudio")); }
    int disableAudio() override { return record(QStringLiteral("disableAudio")); }
    int enableVideo() override { return record(QStringLiteral("enableVideo")); }
    int disableVideo() override { return record(QStringLiteral("disableVideo")); }
    // The third argument is not logged. An empty key gives a line such as "join QiroThSd7|42|".
    int joinChannel(const QString &key, const QString &name, const QString &, unsigned int uid) override
    {
        m_inChannel = true;
        return record(QStringLiteral("join %1|%2|%3").arg(name).arg(uid).arg(key));
    }
    int leaveChannel() override
    {
        // onLeaveChannel is posted only when the engine was in a channel, so a second leave in a
        // row logs "leave" but fires nothing. The handler pointer is copied at leave time and runs
        // on the next event-loop turn, so the test must spin the loop to see it.
        const bool was = m_inChannel;
        m_inChannel = false;
        if (was && handler) {
            Media::EventHandler *h = handler;
            QTimer::singleShot(0, [h] { h->onLeaveChannel(Media::ChannelStats()); });
        }
        return record(QStringLiteral("leave"));
    }
    bool inChannel() const override { return m_inChannel; }
    int muteLocalAudioStream(bool mute) override { return record(QStringLiteral("mute %1").arg(mute)); }
    int enableLocalVideo(bool on) override { return record(QStringLiteral("localVideo %1").arg(on)); }
    int setParameters(const QByteArray &json) override { return record(QStringLiteral("param ") + QString::fromUtf8(json)); }
    QList<Media::Device> devices(Media::DeviceKind kind) const override
    {
        // Any kind other than Camera or Microphone gets the speaker list.
        return kind == Media::DeviceKind::Camera ? cameras : kind == Media::DeviceKind::Microphone ? microphones : speakers;
    }
    int setDevice(Media::DeviceKind kind, const QString &id) override
    {
        // The kind is logged as its integer value, for example "device 0 mic-2" if Microphone is
        // 0.
        return record(QStringLiteral("device %1 %2").arg(int(kind)).arg(id));
    }
    // No device is ever reported as current, whatever setDevice was given.
    QString currentDevice(Media::DeviceKind) const override { return QString(); }
    int startPreview() override { return 0; }
    int stopPreview() override { return 0; }
    int startEchoTest(int) override { return 0; }
    int stopEchoTest() override { return 0; }
    int enableLastmileTest() override { return 0; }
    int disableLastmileTest() override { return 0; }
    int startRecordingDeviceTest(int) override { return 0; }
    int stopRecordingDeviceTest() override { return 0; }
    void registerEventHandler(Media::EventHandler *h) override { handler = h; }
    void registerFrameObserver(Media::FrameObserver *) override {}
    int startExternalCapture() override { return record(QStringLiteral("startCapture")); }
    int stopExternalCapture() override { return record(QStringLiteral("stopCapture")); }
    int pushExternalFrame(const uchar *, int, int, int) override
    {
        ++pushedFrames;
        return 0;
    }
    void login(const QString &id, const QString &sig, Media::Completion done) override
    {
        record(QStringLiteral("login %1 %2").arg(id, sig));
        done(0, QString());
    }
    void logout(Media::Completion done) override
    {
        record(QStringLiteral("logout"));
        done(0, QString());
    }
    // With completeRooms false the completion is dropped, which lets a test hold a caller in its
    // waiting state.
    void createRoom(unsigned int roomId, const QString &role, Media::Completion done) override
    {
        record(QStringLiteral("createRoom %1 %2").arg(roomId).arg(role));
        if (completeRooms)
            done(0, QString());
    }
    void quitRoom(Media::Completion done) override
    {
        record(QStringLiteral("quitRoom"));
        done(0, QString());
    }
    int openMicrophone(const QString &id) override { return record(QStringLiteral("openMic ") + id); }
    int closeMicrophone() override { return record(QStringLiteral("closeMic")); }
    int openPlayer(const QString &id) override { return record(QStringLiteral("openPlayer ") + id); }
    int closePlayer() override { return record(QStringLiteral("closePlayer")); }

private:
    // Returns 0 whether or not a log is attached. Engine "a" calling leave appends "a:leave".
    int record(const QString &line)
    {
        if (m_log)
            m_log->append(m_name + QLatin1Char(':') + line);
        return 0;
    }
    QString m_name;
    QStringList *m_log;
    bool m_inChannel = false;
};
