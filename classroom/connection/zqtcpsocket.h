#pragma once

#include "linkreading.h"
#include "linktimings.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;
class QUdpSocket;
class StudentData;
class TemporaryParameter;

// The classroom link: a TCP stream of scrambled Base64 lines or, when the
// launch context says so, scrambled UDP datagrams. Keeps the link alive with
// heartbeats, reconnects a dropped TCP link, treats UDP silence as a drop and
// hands every received message text upwards through readMsg. It knows nothing
// of commands; each time a link comes up it delivers the local re-login notice.
class ZQTCPSocket : public QObject
{
    Q_OBJECT
public:
    explicit ZQTCPSocket(QObject *parent = nullptr);
    // data/params: the launch context and live lesson values to read the
    // address, ports, protocol, ids and enter flag from.
    ZQTCPSocket(StudentData *data, TemporaryParameter *params, const LinkTimings &timings = LinkTimings(),
                QObject *parent = nullptr);
    ~ZQTCPSocket() override;

    // Opens the link now (as newConnect()). A TCP connection is awaited
    // without blocking: it comes up through connected(), or tcpConnectFail()
    // follows within the first-connect wait. Returns whether a TCP
    // connection is already established (always false in UDP mode).
    bool connectNow();
    // Ends the current link as a drop would (the room is entered again on
    // the next link): used when the server stops answering on a live link.
    void dropLink();

    bool isTcpMode() const { return m_tcpMode; }
    bool isTcpConnected() const;
    bool isUdpRunning() const;
    bool isHeartbeatRunning() const;
    bool isReconnectTimerRunning() const;
    bool isConnecting() const { return m_attempt != Attempt::None; }
    // After disConnect() (the student leaves the room) the link stays
    // closed: nothing it reports is a drop, and no link is opened again.
    bool isClosedForGood() const { return m_closedForGood; }

    // A partial line longer than this is dropped (up to its line feed).
    static constexpr int kMaxReadBuffer = 16 * 1024 * 1024;

signals:
    void readMsg(QString msg);
    void hasNetConnects(bool hasNetConnect);
    void tcpConnectFail();

public slots:
    void heartBeat();
    void connected();
    void sendMsg(QString msg);
    void disConnect();
    void newConnect();
    void readRead();
    void disconnected();
    void displayError(QAbstractSocket::SocketError);
    void changeConnectProtocol();
    void reConnectSlot();
    void resetDisConnect(bool disconnetType);

private:
    // What a TCP connection in progress was started by.
    enum class Attempt { None, First, Reconnect };

    void startTcpAttempt(Attempt attempt, int waitMs);
    void onTcpConnected();
    void onConnectWaitOver();
    void failTcpAttempt();
    void startUdpCycle();
    void stopUdpTimers();
    void reloadUdpTarget();
    void abortTcpQuietly();
    void readTcp();
    void readUdp();
    void deliverUpwards(const QString &message);

    StudentData *m_data;
    TemporaryParameter *m_params;
    LinkTimings m_timings;

    LineBuffer m_lines{kMaxReadBuffer};
    quint64 m_linkGeneration = 0;   // counts links we ended ourselves
    QTimer *m_heartbeatTimer;
    QTimer *m_reconnectTimer;
    QTcpSocket *m_tcpSocket;
    bool m_reconnectEnabled = true;
    bool m_closedForGood = false;
    Attempt m_attempt = Attempt::None;
    bool m_tcpMode = true;
    QUdpSocket *m_udpSocket;
    QTimer *m_udpHeartbeatTimer;
    QTimer *m_udpPollTimer;
    QHostAddress m_udpAddress;
    quint16 m_udpPort = 0;
    QTimer *m_udpWatchdog;
    bool m_watchdogResetPending = false;
    QTimer *m_connectWait;
};
