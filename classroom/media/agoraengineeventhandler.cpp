/*
 * Turns media engine callbacks into lesson state and Qt signals. Joined and departed users are
 * kept in TemporaryParameter, keyed by their decimal uid. Audio quality is kept per user as
 * "quality,delay,lost" text, and the received video bit rate is kept as a single figure. Volume
 * and leave reports are emitted at once, while every TemporaryParameter write goes through
 * onOwnThread.
 */
#include "agoraengineeventhandler.h"

#include "shell/temporaryparameter.h"

AgoraEngineEventHandler::AgoraEngineEventHandler(QObject *parent)
    : QObject(parent)
{
}

void AgoraEngineEventHandler::onJoinChannelSuccess(const char *channel, unsigned int uid, int elapsed)
{
    // Built and dropped: nothing listens for the join itself.
    const QVariantList data{QString::fromUtf8(channel), uid, elapsed};
    Q_UNUSED(data);
}

void AgoraEngineEventHandler::onUserJoined(unsigned int uid, int elapsed)
{
    // The join-channel and user-joined signals are never emitted from here.
    const QVariantList data{uid, elapsed};
    Q_UNUSED(data);
    const QString id = QString::number(uid);
    // Each uid maps to itself, so a user who joins again overwrites the same entry.
    onOwnThread([id] { TemporaryParameter::instance()->m_joinedUsers.insert(id, id); });
}

void AgoraEngineEventHandler::onUserOffline(unsigned int uid, int)
{
    const QString id = QString::number(uid);
    // Removing an absent uid changes nothing; the reason for leaving is ignored.
    onOwnThread([id] { TemporaryParameter::instance()->m_joinedUsers.remove(id); });
}

void AgoraEngineEventHandler::onAudioQuality(unsigned int uid, int quality, unsigned short delay, unsigned short lost)
{
    const QString id = QString::number(uid);
    // Example: quality 2, delay 40 and lost 3 give "2,40,3". The newest report for a user replaces
    // the earlier one.
    const QString text = QStringLiteral("%1,%2,%3").arg(quality).arg(delay).arg(lost);
    onOwnThread([id, text] { TemporaryParameter::instance()->m_audioStatistics.insert(id, text); });
}

void AgoraEngineEventHandler::onAudioVolumeIndication(const Media::SpeakerVolume *speakers, unsigned int speakerNumber,
                                                      int totalVolume)
{
    // No speaker in the report: the volume belongs to nobody in particular.
    const uint uid = speakers && speakerNumber > 0 ? speakers[0].uid : 0;
    // Example: a total volume of 200 becomes 200 * 8 / 255 = 6, and 255 becomes 8.
    emit sigAudioVolumeIndication(uid, volumeLevel(totalVolume));
}

void AgoraEngineEventHandler::onLeaveChannel(const Media::ChannelStats &)
{
    emit onLeaveChannelSignal();
}

void AgoraEngineEventHandler::onRtcStats(const Media::ChannelStats &stats)
{
    // The statistics figure the lesson keeps: the received video bit rate (kbit/s).
    const QString figure = QString::number(stats.rxVideoKBitRate);
    // Each report overwrites the previous figure, so only the latest is kept.
    onOwnThread([figure] { TemporaryParameter::instance()->m_bitRate = figure; });
}
