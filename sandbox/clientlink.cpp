/*
 * Represents one client connection, either a TCP socket or a UDP peer on a listener's shared
 * socket. TCP lines are written at once, or queued and sent in fixed-size pieces by a 2 ms timer.
 * UDP messages are gathered into one datagram per event-loop turn and sent to the stored peer
 * address and port. The TCP constructor makes the link the socket's parent, so deleting the link
 * deletes the socket. The UDP socket is only watched through a guarding pointer.
 */
#include "clientlink.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

ClientLink::ClientLink(int listenerIndex, QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_transport(WireEvent::Tcp)
    , m_listenerIndex(listenerIndex)
    , m_socket(socket)
    , m_peerAddress(socket->peerAddress())
    , m_peerPort(socket->peerPort())
{
    socket->setParent(this);
}

ClientLink::ClientLink(int listenerIndex, QUdpSocket *udpSocket, const QHostAddress &peerAddress, quint16 peerPort,
                       QObject *parent)
    : QObject(parent)
    , m_transport(WireEvent::Udp)
    , m_listenerIndex(listenerIndex)
    , m_udpSocket(udpSocket)
    , m_peerAddress(peerAddress)
    , m_peerPort(peerPort)
{
}

void ClientLink::writeLine(const QByteArray &line, int splitPiece)
{
    if (!m_socket)
        return;
    // A direct write happens only while nothing is queued. Once a split write is pending, even an
    // unsplit line is appended to the queue so it cannot overtake bytes already waiting.
    if (splitPiece <= 0 && m_pendingWrite.isEmpty()) {
        m_socket->write(line);
        m_socket->flush();
        return;
    }
    m_pendingWrite += line;
    if (splitPiece > 0)
        m_splitPiece = splitPiece;
    if (!m_splitTimer) {
        m_splitTimer = new QTimer(this);
        m_splitTimer->setInterval(2);
        connect(m_splitTimer, &QTimer::timeout, this, [this] {
            // A piece size of 0 means no split is in force, so the whole queue goes out in one
            // tick. For example, a 10-byte queue with piece 4 goes out as 4, 4 and 2 bytes over
            // three ticks.
            const int piece = m_splitPiece > 0 ? m_splitPiece : m_pendingWrite.size();
            m_socket->write(m_pendingWrite.left(piece));
            m_socket->flush();
            m_pendingWrite.remove(0, piece);
            if (m_pendingWrite.isEmpty()) {
                m_splitTimer->stop();
                m_splitPiece = 0;
            }
        });
    }
    if (!m_splitTimer->isActive())
        m_splitTimer->start();
}

void ClientLink::sendRecord(const QString &message, bool coalesce)
{
    m_pendingDatagram << message;
    if (!coalesce) {
        flushDatagram();
    } else if (m_pendingDatagram.size() == 1) {
        QPointer<ClientLink> guard(this);
        QTimer::singleShot(0, this, [guard] {
            if (guard)
                guard->flushDatagram();
        });
    }
}

void ClientLink::flushDatagram()
{
    if (m_pendingDatagram.isEmpty() || !m_udpSocket)
        return;
    m_udpSocket->writeDatagram(WireCodec::encodeServerDatagram(m_pendingDatagram), m_peerAddress, m_peerPort);
    m_pendingDatagram.clear();
}

void ClientLink::writeRawDatagram(const QByteArray &bytes)
{
    if (m_udpSocket)
        m_udpSocket->writeDatagram(bytes, m_peerAddress, m_peerPort);
}

void ClientLink::abort()
{
    // Anything gathered this turn is sent first, so a UDP peer still receives it before the server
    // stops answering.
    flushDatagram();
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
    }
}
