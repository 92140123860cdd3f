/*
 * Turns the media engine's callbacks into Qt signals for the lobby. Leave, last-mile quality,
 * camera readiness and one speaker's volume are emitted; each emit happens on whatever thread the
 * engine calls from.
 */
#include "agoraengineeventhandler.h"

#include <QDebug>

AgoraEngineEventHandler::AgoraEngineEventHandler(QObject *parent)
    : QObject(parent)
{
}

void AgoraEngineEventHandler::onJoinChannelSuccess(const char *channel, unsigned int uid, int elapsed)
{
    const QVariantList data{QString::fromUtf8(channel), uid, elapsed};
    Q_UNUSED(data);
}

void AgoraEngineEventHandler::onUserJoined(unsigned int uid, int elapsed)
{
    const QVariantList data{uid, elapsed};
    Q_UNUSED(data);
}

// Only the first entry of the array is reported. During a recording device test that entry is the
// local microphone (uid 0) with its level 0..255, and the total volume is ignored.
void AgoraEngineEventHandler::onAudioVolumeIndication(const Media::SpeakerVolume *speakers, unsigned int speakerNumber, int)
{
    if (!speakers || speakerNumber == 0)
        return; // nobody to report
    // The uid is narrowed to int because the signal's speakerId is an int.
    emit speakerVolume(speakers[0].volume, int(speakers[0].uid));
}

void AgoraEngineEventHandler::onLeaveChannel(const Media::ChannelStats &)
{
    emit onLeaveChannelSignal();
}

void AgoraEngineEventHandler::onLastmileQuality(int quality)
{
    // The quality is on the 0..6 last-mile scale, from 0 unknown to 6 down.
    qDebug() << quality << "quality";
    emit netQuality(quality);
}

void AgoraEngineEventHandler::onCameraReady()
{
    qDebug() << "carmer ready";
    emit carmerReady();
}
