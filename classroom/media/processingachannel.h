#pragma once

#include "agoraengineeventhandler.h"
#include "agorapacketobserver.h"
#include "mediaengine.h"
#include "signing.h"

#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

// The first media channel (aisle "1"): the media engine with its event bridge
// and frame observer, the channel key request, entering and leaving the room
// "QiroThSd" + lesson id, and the local device switches.
class ProcessingAchannel : public QObject
{
    Q_OBJECT
public:
    // A signed form POST that returns the body (empty on failure).
    using Post = std::function<QByteArray(const QString &url, const Signing::Params &params)>;

    ProcessingAchannel(std::unique_ptr<Media::Engine> engine, Post post, int leaveWaitMs = 5000,
                       QObject *parent = nullptr);
    ~ProcessingAchannel() override;

    // API host (no scheme) of "/getDynamicKey?".
    void setHost(const QString &host) { m_host = host; }
    QString host() const { return m_host; }

    void enterChannel();
    void leaveChannel();
    void muteLocalAudio(bool mute);
    void enableLocalVideo(bool enabled);
    void enableVideo();
    void disableVideo();
    bool videoEnabled() const { return m_videoEnabled; }

    // Requests the key and stores it in the launch context; returns it.
    QString getJoinChannelKey();

    AgoraPacketObserver *packetObserver() { return &m_observer; }
    AgoraEngineEventHandler *eventHandler() { return &m_handler; }
    Media::Engine *engine() const { return m_engine.get(); }

signals:
    void renderVideoFrameImage(uint uid, QImage image, int rotation);
    void sigAudioVolumeIndication(uint uid, int totalVolume);

private:
    AgoraEngineEventHandler m_handler;
    std::unique_ptr<Media::Engine> m_engine;
    AgoraPacketObserver m_observer;
    bool m_videoEnabled = false;
    QString m_host;
    Post m_post;
    int m_leaveWaitMs;
};
