#pragma once

#include "classroomlisteners.h"
#include "roomstate.h"
#include "wireevent.h"
#include "wirerecord.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <functional>

class QTcpSocket;
class ClientLink;

// The sandbox's classroom server: TCP lines and UDP datagrams on loopback
// addresses, rooms keyed by lesson id, the enter / synchronise / online-state
// handshake, acknowledgements with duplicate suppression, relaying of draw,
// page, auth and control commands under each user's own sequence numbers,
// server moves and fault injection for tests. Runs on its thread's event loop.
//
// The room state lives in RoomState (no sockets), the ports in
// ClassroomListeners, each connection in ClientLink and the record of the
// wire in WireRecord; this class holds the protocol between them. Every
// member, the fault knobs included, is for the server's own thread (from
// another thread, go through QMetaObject::invokeMethod).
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
        int eventCapacity = WireRecord::kDefaultCapacity; // events kept; the oldest go first
    };

    // Faults for every link. setFaults() may be called at any time; each
    // field takes effect from the next message on.
    struct Faults
    {
        int dropLinkAfter = -1;    // close the next link that has delivered this many messages (once per setting)
        int dropLinkEvery = 0;     // > 0: close every link each time it has delivered this many messages
        int splitLines = 0;        // > 0: write TCP lines in pieces of at most this many bytes
        int ackDelayMs = 0;        // delay every acknowledgement
        bool withholdAcks = false; // send no acknowledgements at all
        bool duplicateMessages = false; // numbered messages to clients go out twice
        int udpDropSilenceMs = 12000;   // after a UDP drop, ignore that peer this long (a UDP
                                        // client notices a drop only by silence: keep this above
                                        // its watchdog)
        bool udpDropUntilEnter = false; // and after that silence, keep ignoring it until it sends
                                        // an enter request (otherwise its heartbeats are answered
                                        // again and a client that entered into the silence waits)
    };

    // Counts of what the faults did, since the start (for a test's verdict).
    struct FaultCounters
    {
        int linksDropped = 0;       // by dropLink(), dropLinkAfter / dropLinkEvery, per-user drops
        int acksWithheld = 0;       // numbered client messages never acknowledged
        int acksDelayed = 0;
        // Applied client commands whose acknowledgement had not gone out (withheld,
        // or still delayed) when their link ended: the client will send each of them
        // again after it re-enters, and the room will apply it twice.
        int commandAcksLost = 0;
        int duplicatesSent = 0;     // extra copies of numbered messages
        int connectionsRefused = 0; // TCP connections closed at once, datagrams ignored by refusal
        int movesOrdered = 0;
    };

    using Refusal = ClassroomListeners::Refusal;
    using Listener = ClassroomListeners::Listener;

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
    // StopListening and CloseAtOnce cut the listener's links; None serves again on the same ports.
    void setRefusal(int listenerIndex, Refusal refusal);

    Config config() const { return m_config; }
    void setConfig(const Config &config);
    Faults faults() const { return m_faults; }
    void setFaults(const Faults &faults) { m_faults = faults; }
    FaultCounters faultCounters() const { return m_counters; }

    // --- Per-user fault knobs ----------------------------------------------
    // Each applies to whichever link serves the user, now or after a
    // reconnection, and may be set again at any time. A duration forMs < 0
    // lasts until changed, 0 ends the fault at once.
    //
    // Drops the user's link when its `messages`-th message from now arrives
    // (every message with an envelope counts: heartbeats and acknowledgements
    // too). AfterHandling: that message is applied and acknowledged first (the
    // acknowledgement may be lost with the link); BeforeHandling: it is lost
    // with the link, unapplied. Re-arm by calling again; messages <= 0
    // disarms. A dropped UDP peer is ignored as Faults::udpDrop* say.
    enum class DropPoint { AfterHandling, BeforeHandling };
    void dropLinkAfter(const QString &userId, int messages, DropPoint point = DropPoint::AfterHandling);
    // The same, re-armed by itself after every drop, until disarmed
    // (dropLinkAfter(user, 0)) or cleared.
    void dropLinkEvery(const QString &userId, int messages, DropPoint point = DropPoint::AfterHandling);
    // Messages still to come before the armed drop, or -1 when none is armed.
    int dropPending(const QString &userId) const;
    // Numbered messages of the user are applied but not acknowledged.
    void withholdAcks(const QString &userId, int forMs = -1);
    // Acknowledgements to the user go out delayMs late.
    void delayAcks(const QString &userId, int delayMs, int forMs = -1);
    // Numbered messages to the user go out twice.
    void duplicateSends(const QString &userId, int forMs = -1);
    // TCP lines to the user go out in pieces of at most pieceBytes bytes.
    void splitLinesTo(const QString &userId, int pieceBytes, int forMs = -1);
    // Ends every per-user fault of the user (of every user when empty).
    void clearUserFaults(const QString &userId = QString());

    // --- Rooms ---------------------------------------------------------
    // Adds a command to a room's history without sending it (recorded lessons, tests).
    int appendHistory(const QString &lessonId, const QString &senderId, const QString &body);
    // Adds a command to the history and sends it to every member, as the server.
    int pushCommand(const QString &lessonId, const QString &body, const QString &senderId = QString());
    QStringList history(const QString &lessonId) const; // complete envelopes
    // Every numbered client command the room applied, in order, as
    // (sender, body): the body exactly as the client sent it (the ids the
    // transport appends included). A command a client sends again with a new
    // number after a drop is applied again and appears twice.
    QList<QPair<QString, QString>> appliedCommands(const QString &lessonId) const;
    // The room itself (history with indices and origins, members, class); null when unknown.
    const RoomState *room(const QString &lessonId) const;
    QStringList members(const QString &lessonId) const;
    bool classStarted(const QString &lessonId) const;
    void startClass(const QString &lessonId, const QString &senderId = QString());
    // A lesson in progress for late comers: the class starts, then the
    // strokes and page inserts of LessonSeed go into the history, by senderId.
    void seedLessonInProgress(const QString &lessonId, const QString &senderId, int strokes, int pages);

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
    // Cuts the user's link now (a UDP peer is then ignored for Faults::udpDropSilenceMs).
    bool dropLink(const QString &userId);

    // --- Records ---------------------------------------------------------
    // The last Config::eventCapacity events, oldest first.
    QList<WireEvent> events() const { return m_record.events(); }
    void clearEvents() { m_record.clear(); }
    // Events dropped for the capacity.
    qint64 droppedEvents() const { return m_record.dropped(); }
    // Runs the event loop until an event (already recorded or new) matches.
    bool waitFor(const std::function<bool(const WireEvent &)> &match, int timeoutMs = 5000);
    // Shorthand: a received message whose text contains the fragment.
    bool waitForIncoming(const QString &fragment, int timeoutMs = 5000);

    // The server's acknowledgement of a client's numbered message.
    static QString responseBody(const QString &sequence);

signals:
    void messageRecorded(const WireEvent &event);
    // A link was cut on purpose (dropLink(), a drop fault), after its user left the room.
    void linkDropped(const QString &userId);

private:
    struct Room
    {
        RoomState state;
        QHash<QString, ClientLink *> links; // member user id -> link
    };
    struct UserFaults
    {
        int dropAfter = -1;          // messages still to come before the drop
        int dropEvery = 0;           // > 0: re-arm with this after each drop
        DropPoint dropPoint = DropPoint::AfterHandling;
        qint64 withholdUntil = 0;    // on the server's clock
        qint64 delayUntil = 0;
        int delayMs = 0;
        qint64 duplicateUntil = 0;
        qint64 splitUntil = 0;
        int splitPiece = 0;
    };

    void onConnection(int listenerIndex, QTcpSocket *socket);
    void onTcpReadyRead(ClientLink *link);
    void onTcpDisconnected(ClientLink *link);
    void onDatagram(int listenerIndex, const QByteArray &datagram, const QHostAddress &from, quint16 fromPort);
    void handleMessage(ClientLink *link, const QString &text);
    // full: the message exactly as received, for the record; message: its
    // body parsed (valid: the body is a JSON object).
    void dispatch(ClientLink *link, const QString &sequence, const QString &body, const QString &full,
                  const QJsonObject &message, bool valid);
    // Counts an arriving message for the user's armed drop: true when the link
    // is to go with this message unhandled (a drop after handling is noted on the link).
    bool userDropDue(ClientLink *link);
    // Counts a handled message and cuts the link when a drop is due.
    void dropIfDue(ClientLink *link);

    void handleEnter(ClientLink *link, const QJsonObject &message);
    void handleSync(ClientLink *link, const QJsonObject &message);
    void handleOnlineState(ClientLink *link);
    void handleStartClass(ClientLink *link);
    // Returns the history index of a numbered command, 0 for an unnumbered one.
    int relay(ClientLink *link, const QString &sequence, const QString &body);

    // False when the acknowledgement did not go out now (withheld or delayed).
    bool acknowledge(ClientLink *link, const QString &sequence);
    void sendServerMessage(ClientLink *link, const QString &sequence, const QString &sender,
                           const QString &body, const QString &note);
    void sendClassRunning(ClientLink *link, const Room *room);
    void sendText(ClientLink *link, const QString &text, const QString &note, bool numbered);
    void broadcast(Room *room, ClientLink *except, const QString &sequence, const QString &sender,
                   const QString &body, const QString &note);
    // A history entry to every member but `except` that receives entries
    // live, each under its own number.
    void deliver(Room *room, ClientLink *except, const RoomState::Entry &e, const QString &note);
    void leaveRoom(ClientLink *link, const QString &notice);
    void dropByFault(ClientLink *link, const QString &note);
    void closeLink(ClientLink *link);
    void forgetLink(ClientLink *link);
    void record(WireEvent::Direction direction, ClientLink *link, const QString &text, const QString &note);
    void recordRaw(WireEvent::Direction direction, WireEvent::Transport transport, const QString &listener,
                   const QString &peer, const QString &text, const QString &note, const QString &userId = QString(),
                   const QString &lessonId = QString());
    void keep(WireEvent event);

    Room *roomOf(const QString &lessonId, bool create);
    ClientLink *linkOf(const QString &userId) const;
    QString listenerName(const ClientLink *link) const;
    bool userFaultActive(const QString &userId, qint64 UserFaults::*until) const;
    void setUserWindow(const QString &userId, qint64 UserFaults::*until, int forMs);
    qint64 now() const;   // wall clock, for time stamps
    qint64 clock() const; // monotonic, for fault windows

    Config m_config;
    Faults m_faults;
    FaultCounters m_counters;
    QHash<QString, UserFaults> m_userFaults;
    ClassroomListeners *m_listeners = nullptr;
    QList<ClientLink *> m_links;
    QHash<QString, Room *> m_rooms;
    struct Silence
    {
        qint64 until = 0;       // on the server's clock
        bool untilEnter = false;
    };
    QHash<QString, Silence> m_silenced; // "listener/peer" of UDP peers ignored after a drop
    WireRecord m_record;
    QElapsedTimer m_clock;
};
