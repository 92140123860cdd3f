#pragma once

#include "wireevent.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QTcpServer;
class QUdpSocket;
class ClientLink;
struct Room;

// The sandbox's classroom server: TCP lines and UDP datagrams on loopback
// addresses, rooms keyed by lesson id, the enter / synchronise / online-state
// handshake, acknowledgements with duplicate suppression, relaying of draw,
// page, auth and control commands with the server's own sequence numbers,
// server moves and fault injection for tests. Runs on its thread's event loop.
class ClassroomServer : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        int syncBatchSize = 20;            // history entries per "synchronize" answer
        QString serverId = QStringLiteral("0"); // sender id of the server's own messages
        int udpSilenceMs = 15000;          // a UDP peer silent this long counts as disconnected
        bool answerHeartbeats = true;      // answer each heartbeat with one of ours
        bool coalesceUdp = true;           // messages of one event-loop turn share a datagram
    };

    // What the tests can break on purpose.
    struct Faults
    {
        int dropLinkAfter = -1;    // close the link after it delivered this many messages (once)
        int splitLines = 0;        // > 0: write TCP lines in pieces of at most this many bytes
        int ackDelayMs = 0;        // delay every acknowledgement
        bool withholdAcks = false; // send no acknowledgements at all
        bool duplicateMessages = false; // numbered messages to clients go out twice
        int udpDropSilenceMs = 12000;   // after a UDP "drop", ignore that peer this long
    };

    enum class Refusal {
        None,          // serve normally
        StopListening, // TCP port closed, UDP socket closed, existing links cut
        CloseAtOnce,   // accept and close every TCP connection at once, ignore datagrams
    };

    struct Listener
    {
        QHostAddress address;
        quint16 tcpPort = 0;
        quint16 udpPort = 0;
        Refusal refusal = Refusal::None;
    };

    explicit ClassroomServer(QObject *parent = nullptr);
    explicit ClassroomServer(const Config &config, QObject *parent = nullptr);
    ~ClassroomServer() override;

    // Opens a TCP port and a UDP port on address (0 = any free port). Returns
    // the listener's index, or -1 when a port cannot be opened.
    int addListener(const QHostAddress &address = QHostAddress::LocalHost, quint16 tcpPort = 0,
                    quint16 udpPort = 0);
    QList<Listener> listeners() const;
    // Closes every port and cuts every link (the listeners keep their ports for setRefusal(None)).
    void close();
    // Entries for the server-list endpoint: {"ip", "port", "udpPort"} as texts.
    QJsonArray serverList() const;
    void setRefusal(int listenerIndex, Refusal refusal);

    Config config() const { return m_config; }
    void setConfig(const Config &config) { m_config = config; }
    Faults faults() const { return m_faults; }
    void setFaults(const Faults &faults) { m_faults = faults; }

    // --- Rooms ---------------------------------------------------------
    // Adds a command to a room's history without sending it (recorded lessons, tests).
    int appendHistory(const QString &lessonId, const QString &senderId, const QString &body);
    // Adds a command to the history and sends it to every member, as the server.
    int pushCommand(const QString &lessonId, const QString &body, const QString &senderId = QString());
    QStringList history(const QString &lessonId) const; // complete envelopes
    QStringList members(const QString &lessonId) const;
    bool classStarted(const QString &lessonId) const;
    void startClass(const QString &lessonId, const QString &senderId = QString());

    // --- Orders to clients ---------------------------------------------
    // "changeCmd" with "cmd" "server": the client moves to address:port.
    bool orderMove(const QString &userId, const QString &address, quint16 port);
    // Tells every member of every room to use media supplier "1" or "2"
    // (changeCmd "supplier"); returns how many were told.
    int orderSupplier(const QString &supplier);
    // Sends a raw message text (envelope included) to the user's link.
    bool sendRaw(const QString &userId, const QString &text);
    // Undecodable lines / datagrams to the user's link.
    bool sendGarbage(const QString &userId);
    bool dropLink(const QString &userId);

    // --- Records ---------------------------------------------------------
    QList<WireEvent> events() const { return m_events; }
    void clearEvents() { m_events.clear(); }
    // Runs the event loop until an event (already recorded or new) matches.
    bool waitFor(const std::function<bool(const WireEvent &)> &match, int timeoutMs = 5000);
    // Shorthand: a received message whose text contains the fragment.
    bool waitForIncoming(const QString &fragment, int timeoutMs = 5000);

    // The server's acknowledgement of a client's numbered message.
    static QString responseBody(const QString &sequence);

signals:
    void messageRecorded(const WireEvent &event);

private:
    struct ListenerSockets;

    void openListener(int index);
    void closeListener(int index, bool cutLinks);
    void onNewConnection(int listenerIndex);
    void onTcpReadyRead(ClientLink *link);
    void onTcpDisconnected(ClientLink *link);
    void onUdpReadyRead(int listenerIndex);
    void handleMessage(ClientLink *link, const QString &text);
    // full: the message exactly as received, for the record.
    void dispatch(ClientLink *link, const QString &sequence, const QString &body, const QString &full);

    void handleEnter(ClientLink *link, const QJsonObject &message);
    void handleSync(ClientLink *link, const QJsonObject &message);
    void handleOnlineState(ClientLink *link);
    void handleStartClass(ClientLink *link, const QJsonObject &message);
    void handleExit(ClientLink *link);
    void relay(ClientLink *link, const QString &sequence, const QString &body);

    void acknowledge(ClientLink *link, const QString &sequence);
    void sendServerMessage(ClientLink *link, const QString &sequence, const QString &sender,
                           const QString &body, const QString &note);
    void sendText(ClientLink *link, const QString &text, const QString &note, bool numbered);
    void writeTcp(ClientLink *link, const QByteArray &bytes);
    void flushUdp(ClientLink *link);
    void broadcast(Room *room, ClientLink *except, const QString &sequence, const QString &sender,
                   const QString &body, const QString &note);
    void leaveRoom(ClientLink *link, const QString &notice);
    void closeLink(ClientLink *link);
    void record(WireEvent::Direction direction, ClientLink *link, const QString &text, const QString &note);
    void recordRaw(WireEvent::Direction direction, WireEvent::Transport transport, const QString &listener,
                   const QString &peer, const QString &text, const QString &note);

    void trace(const WireEvent &event) const;
    Room *room(const QString &lessonId, bool create);
    ClientLink *linkOf(const QString &userId) const;
    qint64 now() const;

    Config m_config;
    Faults m_faults;
    QList<ListenerSockets *> m_listeners;
    QList<ClientLink *> m_links;
    QHash<QString, Room *> m_rooms;
    QHash<QString, qint64> m_silencedUntil; // UDP peers ignored after a drop
    QList<WireEvent> m_events;
    qint64 m_nextEventId = 1;
};
