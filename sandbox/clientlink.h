#pragma once

#include "wirecodec.h"
#include "wireevent.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUdpSocket>
#include <QStringList>

class QTcpSocket;
class QTimer;

// One client connection of the classroom server: a TCP socket, or a UDP peer
// address and port on a listener's socket. Frames what the server sends and
// holds what the server knows of the link; the protocol lives in the server.
class ClientLink : public QObject
{
public:
    // A TCP link takes the socket as its child.
    ClientLink(int listenerIndex, QTcpSocket *socket, QObject *parent = nullptr);
    ClientLink(int listenerIndex, QUdpSocket *udpSocket, const QHostAddress &peerAddress, quint16 peerPort,
               QObject *parent = nullptr);

    WireEvent::Transport transport() const { return m_transport; }
    int listenerIndex() const { return m_listenerIndex; }
    QTcpSocket *socket() const { return m_socket; }
    QHostAddress peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }
    QString peer() const { return m_peerAddress.toString() + QLatin1Char(':') + QString::number(m_peerPort); }

    // TCP: writes the line; with splitPiece > 0, in pieces of at most that many
    // bytes, one per timer tick, so the client reads them apart. Lines queued
    // behind a split line keep their order.
    void writeLine(const QByteArray &line, int splitPiece);
    // UDP: the message joins the datagram of this event-loop turn (coalesce)
    // or goes out alone at once.
    void sendRecord(const QString &message, bool coalesce);
    // Writes raw bytes as they are (undecodable input for tests).
    void writeRawDatagram(const QByteArray &bytes);
    // Cuts a TCP link without a word. A UDP link has nothing to cut: what was
    // sent before goes out, then the server falls silent.
    void abort();

    // Protocol state the server keeps per link.
    WireCodec::LineSplitter splitter;
    QTimer *udpSilence = nullptr;
    QString userId;
    QString lessonId;
    bool member = false;
    int received = 0;
    bool dropAfterHandling = false; // a per-user drop is due once this message is handled
    QSet<QString> unacknowledgedCommands; // applied, acknowledgement not sent (yet)
    QString lastSequence; // duplicate suppression before the user is known
    QString lastBody;

private:
    void flushDatagram();

    WireEvent::Transport m_transport;
    int m_listenerIndex;
    QTcpSocket *m_socket = nullptr;
    QPointer<QUdpSocket> m_udpSocket;  // owned by the listener
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    QByteArray m_pendingWrite;         // TCP bytes waiting for the split writer
    int m_splitPiece = 0;
    QTimer *m_splitTimer = nullptr;
    QStringList m_pendingDatagram;     // UDP messages of this event-loop turn
};
