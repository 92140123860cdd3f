#pragma once

#include <QObject>
#include <QString>

class OperationChannel;

// The interface's media calls (QML type "ExternalCallChanncel"): every
// instance forwards to the one OperationChannel and relays its signals.
class ExternalCallChanncel : public QObject
{
    Q_OBJECT
    // Whose pictures the teacher's tile shows (OperationChannel::teacherVideoId).
    Q_PROPERTY(QString teacherVideoId READ teacherVideoId NOTIFY teacherVideoIdChanged)
public:
    explicit ExternalCallChanncel(QObject *parent = nullptr);
    // For tests: forward to this channel object instead of the process-wide one.
    explicit ExternalCallChanncel(OperationChannel *channel, QObject *parent = nullptr);

    Q_INVOKABLE void initVideoChancel();
    Q_INVOKABLE void changeChanncel();
    Q_INVOKABLE void closeAlllWidget();
    Q_INVOKABLE void closeAudio(QString status);
    Q_INVOKABLE void closeVideo(QString status);
    Q_INVOKABLE void setStayInclassroom();
    Q_INVOKABLE void exitWayB();
    QString teacherVideoId() const;

signals:
    void sigAudioVolumeIndication(uint uid, int totalVolume);
    void sigAisleFinished();
    void sigCreateClassroom();
    void createRoomFail();
    void teacherVideoIdChanged();

private:
    OperationChannel *m_channel;
};
