#pragma once

#include "agoraengineeventhandler.h"
#include "agorapacketobserver.h"
#include "mediaengine.h"

#include <QImage>
#include <QJsonArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// The lobby's device test (QML type "ZQdevicetesting" 1.1): lists cameras,
// speakers and microphones, selects and remembers the chosen ones in
// "deviceInfo.dll", shows the camera picture, runs the echo test with the
// speaker level and the last-mile network test. Runs on our media engine;
// its events arrive through the lobby's AgoraEngineEventHandler and
// AgoraPacketObserver.
class ZQDeviceTesting : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        Media::EngineFactory engineFactory; // the GStreamer engine with "Dazod.dll"'s settings by default
        QString deviceFile;                 // "deviceInfo.dll" in the temporary directory by default
        QString imageDirectory;             // the application data location by default
    };

    explicit ZQDeviceTesting(QObject *parent = nullptr);
    explicit ZQDeviceTesting(Options options, QObject *parent = nullptr);
    ~ZQDeviceTesting() override;

    // Registers the QML type "ZQdevicetesting" 1.1.
    static void registerQmlType();

    // The preview picture file in use ("" before the first frame and after release).
    QString previewFile() const { return m_previewPath; }
    QImage previewImage() const { return m_image; }
    Media::Engine *engine() const { return m_engine.get(); }

signals:
    void netQuailty(int quality);
    void imageChange(QString fileName);
    void carmerReady();
    void noCarmerDevices();
    void speakerVolume(int volume, int speakerId);

public slots:
    void renderVideoFrame(uint uid, int w, int h, int y, void *yb, int u, void *ub, int v, void *vb);
    void startOrStopAudioTest(bool isStart);
    void startOrStopNetTest(bool isStart);
    void startOrStopVideoTest(bool isStart);
    void releaseDevice();
    QJsonArray getUserDeviceList(int type);
    void setCarmerDevice(QString deviceName);
    void setPlayerDevice(QString deviceName);
    void setRecorderDevice(QString deviceName);

private:
    // Enumeration of one kind; false when the engine cannot enumerate.
    bool enumerate(Media::DeviceKind kind, QList<Media::Device> *devices) const;
    // Selects every device named exactly deviceName in turn; the last stays.
    void selectByName(Media::DeviceKind kind, const QString &deviceName, const QString &idKey, const QString &nameKey);
    void showPreview(const QImage &image);
    void removePreviewFile();

    Options m_options;
    AgoraEngineEventHandler m_handler;
    AgoraPacketObserver m_observer;
    std::unique_ptr<Media::Engine> m_engine;
    bool m_initialized = false;
    bool m_previewing = false; // the video test runs: pictures reach the screen
    QImage m_image;
    QString m_previewPath;
    QString m_applicationDirectory;
    // A frame is being handed to the GUI thread; later frames are skipped
    // until it has been shown, so a slow disk never queues pictures up.
    std::atomic<bool> m_framePending{false};
    QList<QMetaObject::Connection> m_connections;
};
