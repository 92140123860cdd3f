#pragma once

#include "agoraengineeventhandler.h"
#include "agorapacketobserver.h"
#include "mediaengine.h"
#include "processingachannel.h"
#include "teachervideo.h"

#include <QCamera>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class CameraCapture;

// The lesson's audio and video over one of two media channels ("aisles"):
// aisle "1" is the first channel (ProcessingAchannel), any other value the
// second, both on our media engine in separate rooms. Owns the second
// channel, the local camera and the device choice, and performs every switch.
// One process-wide object (instance()); tests build their own with fakes.
class OperationChannel : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        Media::EngineFactory engineFactory;  // one engine per channel; the GStreamer engine by default
        ProcessingAchannel::Post post;       // signed form POSTs; the classroom HTTP client by default
        QString apiHost;                     // "/getDynamicKey?" and "/lesson/getQQSign?" host; from "Dazod.dll" by default
        QString deviceFile;                  // "deviceInfo.dll" in the temporary directory by default
        bool useCamera = true;               // open the machine's camera (if any)
        int waitMs = 5000;                   // waits for room, login and leave completions
        int frameIntervalMs = 100;           // at most one camera picture per interval
        int placeholderSilenceMs = 500;      // placeholder once the camera is silent this long
        int placeholderTimerMs = 100;
        QString placeholderImage = QStringLiteral(":/images/auvodio_sd_bg_onlinetwox.png");
        std::function<qint64()> clock;       // ms since the epoch
        std::function<bool()> uploadLog;     // one upload try of the day's log
        std::function<void()> endProgram;    // ends the own process (Platform::endOwnProcess by default)
    };

    static OperationChannel *instance();
    explicit OperationChannel(Options options, QObject *parent = nullptr);
    ~OperationChannel() override;

    void initChannelStatus();   // initVideoChancel
    void changeChanncel();
    void closeAlllWidget();
    void closeAudio(const QString &status);
    void closeVideo(const QString &status);
    void setStayInclassroom();
    void exitWayB();

    // The camera frame handler (camera pictures and the placeholder).
    void handleCameraFrame(const QImage &frame);

    bool isInitialized() const { return m_initialized; }
    bool isOnChannelA() const { return m_onChannelA; }
    static bool cameraOnForChannelB();
    static void setCameraOnForChannelB(bool on);
    ProcessingAchannel *channelA() const { return m_channelA; }
    Media::Engine *channelB() const { return m_wayB.get(); }
    QList<Media::Device> microphones() const { return m_microphones; }
    // Whose pictures the teacher's tile shows (TeacherVideo): the roster's
    // teacher, or the one who publishes in the room when the roster's never does.
    QString teacherVideoId() const;

signals:
    void renderVideoFrameImage(uint uid, QImage image, int rotation);
    void sigAudioVolumeIndication(uint uid, int totalVolume);
    void sigAisleFinish();
    void sigCreateClassroom();
    void wayBCreateRoomFail();
    void teacherVideoIdChanged();

public slots:
    void openCameraError(QCamera::Status err);
    void onUploadImageTime();

private:
    struct DeviceChoice
    {
        QString camera;
        QString speaker;
        QString microphone;
    };
    DeviceChoice readDeviceFile() const;
    QString apiHost();
    bool aisleIsA() const;
    bool videoTypeIsAudioOnly() const;
    void enterChannelA();
    void leaveChannelA();
    void exchangeToWayB();
    bool createRoomB();
    void applyDevicesA();
    void applyDeviceStateA();
    void applyDeviceStateB();
    void startLocalCamera();
    void openMicrophoneB();
    void closeMicrophoneB();
    // Runs one completion-style call of the second channel and waits for
    // SignalClass::sigEventLoop or the limit; the completion's code, or
    // nullopt-like -1000 on time-out.
    int waitForCompletion(const std::function<void(Media::Completion)> &start);
    static QString matchByName(const QList<Media::Device> &devices, const QString &name, bool contains);
    void notePicture(uint uid);

    ProcessingAchannel *m_channelA = nullptr;
    QList<Media::Device> m_microphones;
    QTimer *m_placeholderTimer = nullptr;
    CameraCapture *m_capture = nullptr;
    QCamera *m_camera = nullptr;
    qint64 m_lastFrameMs = 0;
    bool m_initialized = false;
    bool m_onChannelA = false;
    QString m_apiHost;

    Options m_options;
    std::unique_ptr<Media::Engine> m_wayB;
    AgoraEngineEventHandler m_wayBHandler;
    AgoraPacketObserver m_wayBObserver;
    bool m_loggedInB = false;
    std::unique_ptr<TeacherVideo> m_teacherVideo; // made at the first remote picture
};
