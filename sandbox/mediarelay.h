#pragma once

#include "mediarelaycore.h"

#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QThread>

class QUdpSocket;

// The sandbox's media relay: UDP on loopback, forwarding each member's RTP to
// the other members of its room and answering last-mile probes
// (MediaRelayCore holds the rules). The socket lives on the relay's own
// thread so media keeps flowing while the owner's thread is busy.
class MediaRelay : public QObject
{
    Q_OBJECT
public:
    explicit MediaRelay(QObject *parent = nullptr);
    ~MediaRelay() override;

    bool start(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    void stop();
    quint16 port() const { return m_port; }

    void setProbeLossPercent(int percent);
    void setMediaLossPercent(int percent);
    QList<quint32> members(const QByteArray &room) const;
    QList<QByteArray> rooms() const;
    MediaRelayCore::Counters counters() const;
    quint64 mediaFrom(quint32 uid) const;

private:
    void onReadyRead();
    void onExpiryTick();
    void send(const QVector<MediaRelayCore::Outgoing> &out);

    QThread m_thread;
    QObject *m_worker = nullptr;   // lives on m_thread; parent of the socket
    QUdpSocket *m_socket = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;        // guards m_core
    MediaRelayCore m_core;
};
