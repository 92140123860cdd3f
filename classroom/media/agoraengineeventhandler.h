#pragma once

#include "mediaengine.h"

#include <QObject>
#include <QVariantList>

// The media engine's events as Qt signals (classroom side). The engine calls
// these on its own threads: they only build values and emit, and the writes
// into the lesson's temporary parameters are handed to this object's thread
// with a queued call.
class AgoraEngineEventHandler : public QObject, public Media::EventHandler
{
    Q_OBJECT
public:
    explicit AgoraEngineEventHandler(QObject *parent = nullptr);

    void onJoinChannelSuccess(const char *channel, unsigned int uid, int elapsed) override;
    void onUserJoined(unsigned int uid, int elapsed) override;
    void onUserOffline(unsigned int uid, int reason) override;
    void onAudioQuality(unsigned int uid, int quality, unsigned short delay, unsigned short lost) override;
    void onAudioVolumeIndication(const Media::SpeakerVolume *speakers, unsigned int speakerNumber, int totalVolume) override;
    void onLeaveChannel(const Media::ChannelStats &stats) override;
    void onRtcStats(const Media::ChannelStats &stats) override;

    // 0..255 as 0..8 (integer division).
    static int volumeLevel(int totalVolume) { return totalVolume * 8 / 255; }

signals:
    void joinChannelSuccess(QVariantList successuserdata);
    void studentJoinChannelsuccess(QVariantList studentData);
    void onLeaveChannelSignal();
    void sigAudioVolumeIndication(uint uid, int totalVolume);

private:
    template <typename F> void onOwnThread(F f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); }
};
