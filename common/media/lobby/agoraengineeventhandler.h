#pragma once

#include "mediaengine.h"

#include <QObject>
#include <QVariantList>

// The media engine's events as Qt signals for the lobby's device tests. The
// engine calls these on its own threads; they only emit, and receivers on
// the GUI thread get the signals through queued connections.
class AgoraEngineEventHandler : public QObject, public Media::EventHandler
{
    Q_OBJECT
public:
    explicit AgoraEngineEventHandler(QObject *parent = nullptr);

    void onJoinChannelSuccess(const char *channel, unsigned int uid, int elapsed) override;
    void onUserJoined(unsigned int uid, int elapsed) override;
    void onAudioVolumeIndication(const Media::SpeakerVolume *speakers, unsigned int speakerNumber, int totalVolume) override;
    void onLeaveChannel(const Media::ChannelStats &stats) override;
    void onLastmileQuality(int quality) override;
    void onCameraReady() override;

signals:
    void joinChannelSuccess(QVariantList successuserdata);
    void studentJoinChannelsuccess(QVariantList studentData);
    void onLeaveChannelSignal();
    void netQuality(int quality);
    void carmerReady();
    void speakerVolume(int volume, int speakerId);
};
