#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// The classroom server's ports: one TCP port and one UDP port per listener
// address, each able to refuse service on purpose. Hands accepted connections
// and received datagrams to the server; knows nothing of the protocol.
class ClassroomListeners : public QObject
{
    Q_OBJECT
public:
    enum class Refusal {
        None,          // serve normally
        StopListening, // TCP port closed, UDP socket closed (the server cuts the links)
        CloseAtOnce,   // accept and close every TCP connection at once, ignore datagrams
    };

    struct Listener
    {
        QHostAddress address;
        quint16 tcpPort = 0;
        quint16 udpPort = 0;
        Refusal refusal = Refusal::None;
    };

    explicit ClassroomListeners(QObject *parent = nullptr);
    ~ClassroomListeners() override;

    // Opens a TCP port and a UDP port on address (0 = any free port). Returns
    // the listener's index, or -1 when a port cannot be opened.
    int add(const QHostAddress &address, quint16 tcpPort, quint16 udpPort);
    int count() const { return m_listeners.size(); }
    QList<Listener> list() const;
    bool contains(int index) const { return index >= 0 && index < m_listeners.size(); }

    // The listener keeps its ports, so setRefusal(None) serves on them again.
    void setRefusal(int index, Refusal refusal);
    // Closes every port (setRefusal(i, None) reopens one).
    void closeAll();

    // "127.0.0.1:<port>" of the listener's TCP or UDP side.
    QString tcpName(int index) const;
    QString udpName(int index) const;
    // The listener's UDP socket, for replies; null while it is closed.
    QUdpSocket *udpSocket(int index) const;

signals:
    // The receiver takes the socket (it has no parent).
    void connectionAccepted(int index, QTcpSocket *socket);
    void connectionRefused(int index, const QString &peer);
    void datagramReceived(int index, const QByteArray &datagram, const QHostAddress &from, quint16 fromPort);
    void datagramRefused(int index, const QString &peer);

private:
    struct Sockets
    {
        Listener info;
        QTcpServer *tcp = nullptr;
        QUdpSocket *udp = nullptr;
    };

    void open(int index);
    void close(int index);
    void onNewConnection(QTcpServer *tcp);
    void onDatagrams(QUdpSocket *udp);
    int indexOf(const QObject *socket) const;

    QList<Sockets> m_listeners;
};
