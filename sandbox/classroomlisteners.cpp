/*
 * Keeps a list of listeners, each a TCP server and a UDP socket bound on one address, and turns
 * their traffic into signals for the classroom server. add() appends an entry and opens both
 * sockets through open(). setRefusal() and closeAll() delete or recreate the sockets, but the
 * entry and its ports stay in the list, so listener indexes never shift after a successful add.
 * Incoming connections and datagrams are traced back to their listener by indexOf(), which
 * compares socket pointers. Each one is then either passed on or reported as refused, according to
 * the listener's Refusal.
 */
#include "classroomlisteners.h"

#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {
QString endpoint(const QHostAddress &address, quint16 port)
{
    return address.toString() + QLatin1Char(':') + QString::number(port);
}
} // namespace

ClassroomListeners::ClassroomListeners(QObject *parent)
    : QObject(parent)
{
}

ClassroomListeners::~ClassroomListeners()
{
    closeAll();
}

// Both sockets must open. On failure the half-opened listener is closed and its freshly appended
// entry removed, so the list is left as it was and the next add gets the same index.
int ClassroomListeners::add(const QHostAddress &address, quint16 tcpPort, quint16 udpPort)
{
    Sockets s;
    s.info.address = address;
    s.info.tcpPort = tcpPort;
    s.info.udpPort = udpPort;
    m_listeners << s;
    const int index = m_listeners.size() - 1;
    open(index);
    if (!m_listeners.at(index).tcp || !m_listeners.at(index).udp) {
        close(index);
        m_listeners.removeLast();
        return -1;
    }
    return index;
}

QList<ClassroomListeners::Listener> ClassroomListeners::list() const
{
    QList<Listener> result;
    for (const Sockets &s : m_listeners)
        result << s.info;
    return result;
}

void ClassroomListeners::setRefusal(int index, Refusal refusal)
{
    if (!contains(index))
        return;
    m_listeners[index].info.refusal = refusal;
    // CloseAtOnce, like None, keeps the ports open; it refuses traffic in the handlers instead.
    if (refusal == Refusal::StopListening)
        close(index);
    else
        open(index);
}

void ClassroomListeners::closeAll()
{
    for (int i = 0; i < m_listeners.size(); ++i)
        close(i);
}

QString ClassroomListeners::tcpName(int index) const
{
    return contains(index) ? endpoint(m_listeners.at(index).info.address, m_listeners.at(index).info.tcpPort) : QString();
}

QString ClassroomListeners::udpName(int index) const
{
    return contains(index) ? endpoint(m_listeners.at(index).info.address, m_listeners.at(index).info.udpPort) : QString();
}

QUdpSocket *ClassroomListeners::udpSocket(int index) const
{
    return contains(index) ? m_listeners.at(index).udp : nullptr;
}

// Only missing sockets are created, so calling this on an open listener does nothing. After a
// successful listen or bind, the real port is written back into info. A requested port 0 thus
// becomes the port the system chose, and a later reopen binds that same port.
void ClassroomListeners::open(int index)
{
    Sockets &s = m_listeners[index];
    if (!s.tcp) {
        auto *tcp = new QTcpServer(this);
        if (tcp->listen(s.info.address, s.info.tcpPort)) {
            s.info.tcpPort = tcp->serverPort();
            s.tcp = tcp;
            connect(tcp, &QTcpServer::newConnection, this, [this, tcp] { onNewConnection(tcp); });
        } else {
            qDebug().noquote() << "ClassroomListeners::open: TCP" << s.info.address.toString() << s.info.tcpPort
                               << tcp->errorString();
            delete tcp;
        }
    }
    if (!s.udp) {
        auto *udp = new QUdpSocket(this);
        if (udp->bind(s.info.address, s.info.udpPort)) {
            s.info.udpPort = udp->localPort();
            s.udp = udp;
            connect(udp, &QUdpSocket::readyRead, this, [this, udp] { onDatagrams(udp); });
        } else {
            qDebug().noquote() << "ClassroomListeners::open: UDP" << s.info.address.toString() << s.info.udpPort
                               << udp->errorString();
            delete udp;
        }
    }
}

// Deleting the server and socket closes them. The pointers are reset so that open() recreates them
// and udpSocket() returns null in the meantime.
void ClassroomListeners::close(int index)
{
    Sockets &s = m_listeners[index];
    delete s.tcp;
    s.tcp = nullptr;
    delete s.udp;
    s.udp = nullptr;
}

// Returns -1 when no listener holds the socket.
int ClassroomListeners::indexOf(const QObject *socket) const
{
    for (int i = 0; i < m_listeners.size(); ++i)
        if (m_listeners.at(i).tcp == socket || m_listeners.at(i).udp == socket)
            return i;
    return -1;
}

void ClassroomListeners::onNewConnection(QTcpServer *tcp)
{
    const int index = indexOf(tcp);
    if (index < 0)
        return;
    // Drains every pending connection. Refused ones are aborted and freed later. Accepted ones are
    // detached from the server, so deleting the server on close does not take them with it.
    while (QTcpSocket *socket = tcp->nextPendingConnection()) {
        if (m_listeners.at(index).info.refusal == Refusal::CloseAtOnce) {
            emit connectionRefused(index, endpoint(socket->peerAddress(), socket->peerPort()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(nullptr);
        emit connectionAccepted(index, socket);
    }
}

void ClassroomListeners::onDatagrams(QUdpSocket *udp)
{
    const int index = indexOf(udp);
    if (index < 0)
        return;
    // Handling a datagram may close this listener: look the socket up each time.
    while (m_listeners.value(index).udp == udp && udp->hasPendingDatagrams()) {
        // The buffer is sized to the next datagram, so readDatagram reads it whole.
        QByteArray datagram(static_cast<int>(udp->pendingDatagramSize()), '\0');
        QHostAddress from;
        quint16 fromPort = 0;
        udp->readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
        // A CloseAtOnce listener still reads each datagram, so it does not stay pending, but it
        // reports only the sender.
        if (m_listeners.at(index).info.refusal == Refusal::CloseAtOnce)
            emit datagramRefused(index, endpoint(from, fromPort));
        else
            emit datagramReceived(index, datagram, from, fromPort);
    }
}
