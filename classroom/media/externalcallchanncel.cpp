/*
 * Forwards each QML call unchanged to an OperationChannel and re-emits that channel's signals
 * under this type's own names. Any number of QML instances therefore drive and observe the same
 * channel object. The default constructor uses the process-wide instance. The channel is not
 * owned, so it must outlive every forwarder.
 */
#include "externalcallchanncel.h"

#include "operationchannel.h"

ExternalCallChanncel::ExternalCallChanncel(QObject *parent)
    : ExternalCallChanncel(OperationChannel::instance(), parent)
{
}

ExternalCallChanncel::ExternalCallChanncel(OperationChannel *channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
{
    connect(m_channel, &OperationChannel::sigAudioVolumeIndication, this, &ExternalCallChanncel::sigAudioVolumeIndication);
    // Two signals are renamed on the way: sigAisleFinish becomes sigAisleFinished, and
    // wayBCreateRoomFail becomes createRoomFail.
    connect(m_channel, &OperationChannel::sigAisleFinish, this, &ExternalCallChanncel::sigAisleFinished);
    connect(m_channel, &OperationChannel::sigCreateClassroom, this, &ExternalCallChanncel::sigCreateClassroom);
    connect(m_channel, &OperationChannel::wayBCreateRoomFail, this, &ExternalCallChanncel::createRoomFail);
    connect(m_channel, &OperationChannel::teacherVideoIdChanged, this, &ExternalCallChanncel::teacherVideoIdChanged);
}

void ExternalCallChanncel::initVideoChancel() { m_channel->initChannelStatus(); }
void ExternalCallChanncel::changeChanncel() { m_channel->changeChanncel(); }
void ExternalCallChanncel::closeAlllWidget() { m_channel->closeAlllWidget(); }
void ExternalCallChanncel::closeAudio(QString status) { m_channel->closeAudio(status); }
void ExternalCallChanncel::closeVideo(QString status) { m_channel->closeVideo(status); }
void ExternalCallChanncel::setStayInclassroom() { m_channel->setStayInclassroom(); }
void ExternalCallChanncel::exitWayB() { m_channel->exitWayB(); }
QString ExternalCallChanncel::teacherVideoId() const { return m_channel->teacherVideoId(); }
