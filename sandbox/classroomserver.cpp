/*
 * Runs the sandbox classroom server. Listeners hand it TCP connections and UDP datagrams, each
 * sender becomes a ClientLink, and every message passes through handleMessage and dispatch.
 * dispatch acknowledges numbered messages, applies enter, synchronise and other system commands,
 * and relays room commands into a per-lesson Room whose RoomState holds history and members. Every
 * message in or out becomes a WireEvent through keep(), which also emits messageRecorded so that
 * waitFor() can block on it. Global faults (m_faults) and per-user faults (m_userFaults, timed
 * against m_clock) can withhold, delay, duplicate or split sends and drop links. A dropped UDP
 * peer is muted through m_silenced.
 */
#include "classroomserver.h"

#include "clientlink.h"
#include "commandtexts.h"
#include "lessonseed.h"
#include "wirecodec.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <limits>
#include <utility>

namespace {

// One-line JSON, the form server message bodies take here.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Reads a field as text whatever its JSON type, via QVariant: the number 42 gives "42", and a
// missing key gives an empty string.
QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toVariant().toString();
}

// Sequence text marking a message as unnumbered. Such incoming messages are neither acknowledged
// nor checked for duplicates, and outgoing ones are never sent twice.
const QString kNoSequence = QStringLiteral("0");

} // namespace

ClassroomServer::ClassroomServer(QObject *parent)
    : ClassroomServer(Config(), parent)
{
}

ClassroomServer::ClassroomServer(const Config &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_listeners(new ClassroomListeners(this))
    , m_record(config.eventCapacity)
{
    qRegisterMetaType<WireEvent>();
    // Every fault window and silence deadline is measured in milliseconds from this start.
    m_clock.start();
    connect(m_listeners, &ClassroomListeners::connectionAccepted, this, &ClassroomServer::onConnection);
    connect(m_listeners, &ClassroomListeners::datagramReceived, this, &ClassroomServer::onDatagram);
    // Refusals have no link, so they are counted and recorded against the listener's name and the
    // peer alone.
    connect(m_listeners, &ClassroomListeners::connectionRefused, this, [this](int index, const QString &peer) {
        ++m_counters.connectionsRefused;
        recordRaw(WireEvent::In, WireEvent::Tcp, m_listeners->tcpName(index), peer, QString(), QStringLiteral("refused"));
    });
    connect(m_listeners, &ClassroomListeners::datagramRefused, this, [this](int index, const QString &peer) {
        ++m_counters.connectionsRefused;
        recordRaw(WireEvent::In, WireEvent::Udp, m_listeners->udpName(index), peer, QString(), QStringLiteral("refused"));
    });
}

ClassroomServer::~ClassroomServer()
{
    qDeleteAll(m_rooms);
}

void ClassroomServer::setConfig(const Config &config)
{
    // Only the record capacity is applied at once; the other settings are read from m_config as
    // messages arrive.
    m_config = config;
    m_record.setCapacity(config.eventCapacity);
}

// --- Listeners --------------------------------------------------------------

int ClassroomServer::addListener(const QHostAddress &address, quint16 tcpPort, quint16 udpPort)
{
    return m_listeners->add(address, tcpPort, udpPort);
}

QList<ClassroomServer::Listener> ClassroomServer::listeners() const
{
    return m_listeners->list();
}

void ClassroomServer::close()
{
    // A copy is iterated because closeLink removes links from m_links. Links are closed before the
    // ports so that members leave their rooms with a disconnect notice.
    const auto links = m_links;
    for (ClientLink *link : links)
        closeLink(link);
    m_listeners->closeAll();
}

QJsonArray ClassroomServer::serverList() const
{
    QJsonArray list;
    for (const Listener &l : m_listeners->list())
        list.append(QJsonObject{{QStringLiteral("ip"), l.address.toString()},
                                {QStringLiteral("port"), QString::number(l.tcpPort)},
                                {QStringLiteral("udpPort"), QString::number(l.udpPort)}});
    return list;
}

void ClassroomServer::setRefusal(int listenerIndex, Refusal refusal)
{
    if (!m_listeners->contains(listenerIndex))
        return;
    // Any refusal first cuts the listener's existing links, each leaving its room, because the
    // listener itself only acts on new traffic. None just reopens.
    if (refusal != Refusal::None) {
        const auto links = m_links;
        for (ClientLink *link : links)
            if (link->listenerIndex() == listenerIndex)
                closeLink(link);
    }
    m_listeners->setRefusal(listenerIndex, refusal);
}

// --- Incoming ---------------------------------------------------------------

void ClassroomServer::onConnection(int listenerIndex, QTcpSocket *socket)
{
    // The lambdas capture the link pointer; the handlers check m_links because the link may have
    // been forgotten before a later signal arrives.
    auto *link = new ClientLink(listenerIndex, socket, this);
    m_links << link;
    connect(socket, &QTcpSocket::readyRead, this, [this, link] { onTcpReadyRead(link); });
    connect(socket, &QTcpSocket::disconnected, this, [this, link] { onTcpDisconnected(link); });
    record(WireEvent::In, link, QString(), QStringLiteral("connected"));
}

void ClassroomServer::onTcpReadyRead(ClientLink *link)
{
    const QByteArray bytes = link->socket()->readAll();
    for (const QByteArray &line : link->splitter.append(bytes)) {
        if (!m_links.contains(link))
            return; // dropped while handling an earlier line
        if (line.trimmed().isEmpty())
            continue;
        // An undecodable line is logged and recorded (its first 200 bytes) but does not end the
        // link; later lines from the same read are still handled.
        const auto decoded = WireCodec::decodeClientLine(line);
        if (!decoded.ok) {
            qDebug().noquote() << "ClassroomServer::onTcpReadyRead: bad line from" << link->peer() << decoded.error;
            record(WireEvent::In, link, QString::fromLatin1(line.left(200)), QStringLiteral("bad line: ") + decoded.error);
            continue;
        }
        handleMessage(link, decoded.message);
    }
}

void ClassroomServer::onTcpDisconnected(ClientLink *link)
{
    // Does nothing for a link already forgotten.
    if (!m_links.contains(link))
        return;
    record(WireEvent::In, link, QString(), QStringLiteral("disconnected"));
    leaveRoom(link, QStringLiteral("disconnect"));
    forgetLink(link);
}

void ClassroomServer::onDatagram(int listenerIndex, const QByteArray &datagram, const QHostAddress &from, quint16 fromPort)
{
    const QString udpName = m_listeners->udpName(listenerIndex);
    const QString peer = from.toString() + QLatin1Char(':') + QString::number(fromPort);
    const auto decoded = WireCodec::decodeClientDatagram(datagram);
    // A peer muted by dropByFault is ignored while its silence lasts, even for enterRoom. With
    // untilEnter it stays ignored after that until a datagram's decoded text contains an enterRoom
    // command. The first datagram that passes lifts the silence.
    const auto silence = m_silenced.constFind(udpName + QLatin1Char('/') + peer);
    if (silence != m_silenced.cend()) {
        const bool silent = silence->until > clock();
        const bool entering = decoded.ok && decoded.message.contains(QLatin1String("\"command\":\"enterRoom\""));
        if (silent || (silence->untilEnter && !entering)) {
            recordRaw(WireEvent::In, WireEvent::Udp, udpName, peer, decoded.ok ? decoded.message : QString(),
                      QStringLiteral("ignored: dropped link"), decoded.ok ? QString::number(decoded.userId) : QString(),
                      decoded.ok ? QString::number(decoded.lessonId) : QString());
            return;
        }
        m_silenced.erase(silence);
    }
    if (!decoded.ok) {
        qDebug().noquote() << "ClassroomServer::onDatagram: bad datagram from" << peer << decoded.error;
        recordRaw(WireEvent::In, WireEvent::Udp, udpName, peer, QString::fromLatin1(datagram.toHex().left(80)),
                  QStringLiteral("bad datagram: ") + decoded.error);
        return;
    }
    // UDP has no connection, so a link is found by listener, peer address and port. An unknown
    // peer gets a new link that shares the listener's socket.
    ClientLink *link = nullptr;
    for (ClientLink *candidate : qAsConst(m_links))
        if (candidate->transport() == WireEvent::Udp && candidate->listenerIndex() == listenerIndex
            && candidate->peerAddress() == from && candidate->peerPort() == fromPort)
            link = candidate;
    if (!link) {
        link = new ClientLink(listenerIndex, m_listeners->udpSocket(listenerIndex), from, fromPort, this);
        // The single-shot timer is restarted by each datagram. If none arrives for udpSilenceMs,
        // the peer counts as disconnected: it leaves its room and the link is forgotten.
        link->udpSilence = new QTimer(link);
        link->udpSilence->setSingleShot(true);
        connect(link->udpSilence, &QTimer::timeout, this, [this, link] {
            record(WireEvent::In, link, QString(), QStringLiteral("silent, counted as disconnected"));
            leaveRoom(link, QStringLiteral("disconnect"));
            forgetLink(link);
        });
        m_links << link;
    }
    link->udpSilence->start(m_config.udpSilenceMs);
    // The datagram header's ids name the link only while it has none; an enterRoom can still
    // change them.
    if (link->userId.isEmpty())
        link->userId = QString::number(decoded.userId);
    if (link->lessonId.isEmpty())
        link->lessonId = QString::number(decoded.lessonId);
    handleMessage(link, decoded.message);
}

// A bad envelope still goes through dropIfDue, so it counts toward the link's message total.
// Invalid JSON reaches dispatch with an empty object and valid false.
void ClassroomServer::handleMessage(ClientLink *link, const QString &message)
{
    const auto envelope = WireCodec::splitClientEnvelope(message);
    if (!envelope.valid) {
        qDebug().noquote() << "ClassroomServer::handleMessage: no envelope:" << message.left(200);
        record(WireEvent::In, link, message, QStringLiteral("bad envelope"));
        dropIfDue(link);
        return;
    }
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(envelope.body.toUtf8(), &error);
    const bool valid = error.error == QJsonParseError::NoError && doc.isObject();
    const QJsonObject json = doc.object();
    // Every message carries the transport's ids; the first one names the link's user.
    if (link->userId.isEmpty())
        link->userId = text(json, "userId");
    if (link->lessonId.isEmpty())
        link->lessonId = text(json, "lessonId");

    // A per-user drop due before handling cuts the link, and the message is lost unanswered.
    // Otherwise dropIfDue runs only if dispatch left the link alive.
    if (userDropDue(link)) {
        record(WireEvent::In, link, message, QStringLiteral("fault: lost with the dropped link"));
        dropByFault(link, QStringLiteral("fault: link dropped"));
        return;
    }
    dispatch(link, envelope.sequence, envelope.body, message, valid ? json : QJsonObject(), valid);
    if (m_links.contains(link))
        dropIfDue(link);
}

// Counts down dropAfter for the link's user; the drop is due when it reaches zero. The count is
// then rearmed from dropEvery, or set to -1 when there is none. BeforeHandling returns true so the
// caller drops at once; otherwise the link is flagged for dropIfDue after handling. Example:
// dropLinkEvery(u, 3) drops on u's 3rd, 6th and 9th message. The count is per user, across links.
bool ClassroomServer::userDropDue(ClientLink *link)
{
    auto it = m_userFaults.find(link->userId);
    if (link->userId.isEmpty() || it == m_userFaults.end() || it->dropAfter <= 0 || --it->dropAfter > 0)
        return false;
    it->dropAfter = it->dropEvery > 0 ? it->dropEvery : -1;
    if (it->dropPoint == DropPoint::BeforeHandling)
        return true;
    link->dropAfterHandling = true;
    return false;
}

// received counts handled messages per link. The flag from userDropDue is consumed here whatever
// the global faults say. With dropLinkEvery 4, a link drops at its 4th message; with dropLinkAfter
// 4, only the first link to reach 4 drops.
void ClassroomServer::dropIfDue(ClientLink *link)
{
    ++link->received;
    bool drop = std::exchange(link->dropAfterHandling, false);
    if (m_faults.dropLinkAfter > 0 && link->received >= m_faults.dropLinkAfter) {
        m_faults.dropLinkAfter = -1; // one drop per setting, so the client can come back
        drop = true;
    }
    if (m_faults.dropLinkEvery > 0 && link->received % m_faults.dropLinkEvery == 0)
        drop = true;
    if (drop)
        dropByFault(link, QStringLiteral("fault: link dropped"));
}

void ClassroomServer::dispatch(ClientLink *link, const QString &sequence, const QString &body, const QString &full,
                               const QJsonObject &message, bool valid)
{
    const QString command = text(message, "command");
    const QString domain = message.contains(QLatin1String("domain")) ? text(message, "domain") : text(message, "doamin");

    // A client's acknowledgement is only recorded; nothing else changes.
    if (command == QLatin1String("response")) {
        record(WireEvent::In, link, full,
               QStringLiteral("ack ") + text(message.value(QLatin1String("content")).toObject(), "currentIndex"));
        return;
    }
    if (command == QLatin1String("heartBeat")) {
        // A datagram peer the server has forgotten (its link was cut) gets no
        // answer: its silence watchdog then tells it to enter again, as a
        // real server that no longer knows the peer would make it.
        const bool forgotten = link->transport() == WireEvent::Udp && !link->member;
        record(WireEvent::In, link, full, forgotten ? QStringLiteral("heartbeat from outside a room") : QStringLiteral("heartbeat"));
        if (m_config.answerHeartbeats && !forgotten)
            sendServerMessage(link, kNoSequence, m_config.serverId,
                              compact(QJsonObject{{QStringLiteral("domain"), QStringLiteral("server")},
                                                  {QStringLiteral("command"), QStringLiteral("heartBeat")}}),
                              QStringLiteral("heartbeat"));
        return;
    }

    // Duplicates: the same number and text again from the same user is
    // acknowledged but applied once. Entering is always applied, because a
    // client re-enters with the same text after every reconnection; and a
    // user numbers afresh at each enter.
    const bool numbered = sequence != kNoSequence;
    const bool entering = command == QLatin1String("enterRoom");
    // In a room, duplicates are judged by the room's per-user record; outside one, only by the
    // link's last sequence and body.
    Room *r = link->member ? roomOf(link->lessonId, false) : nullptr;
    const bool duplicate = numbered && !entering
        && (r ? r->state.isDuplicate(link->userId, sequence, body)
              : link->lastSequence == sequence && link->lastBody == body);
    // A room command from a link outside a room is not applied, so it is
    // not remembered either: its next copy must not pass for a duplicate.
    const bool outsideRoom = !link->member
        && (domain == QLatin1String("system") || domain == QLatin1String("draw") || domain == QLatin1String("page")
            || domain == QLatin1String("auth") || domain == QLatin1String("control"));
    // Only a message that will actually be applied is remembered for later duplicate checks.
    if (numbered && !duplicate && !entering && !outsideRoom) {
        if (r)
            r->state.noteReceived(link->userId, sequence, body);
        link->lastSequence = sequence;
        link->lastBody = body;
    }

    // Each message picks one action in the chain below, and the order sets precedence: duplicate,
    // bad JSON, enter, not in a room, then the domain. A duplicate or bad JSON message that is
    // numbered is still acknowledged.
    enum class Action { None, Enter, Sync, OnlineState, StartClass, Exit, TotalTime, ChangeAudio, Relay };
    Action action = Action::None;
    QString note;
    bool acknowledged = numbered;
    // exitRoom under the control domain counts as system, and since the system branch comes first
    // it is handled as an exit, not relayed.
    const bool system = domain == QLatin1String("system")
        || (domain == QLatin1String("control") && command == QLatin1String("exitRoom"));
    const bool relayed = domain == QLatin1String("draw") || domain == QLatin1String("page")
        || domain == QLatin1String("auth") || domain == QLatin1String("control");
    if (duplicate) {
        note = QStringLiteral("duplicate");
    } else if (!valid) {
        qDebug().noquote() << "ClassroomServer::dispatch: not a JSON object:" << body.left(200);
        note = QStringLiteral("bad json");
    } else if (system && entering) {
        action = Action::Enter;
        note = QStringLiteral("enter");
    } else if ((system || relayed) && !link->member) {
        // Not applied, so not acknowledged either: the client keeps the
        // message and sends it again once it has entered.
        note = QStringLiteral("not in a room");
        acknowledged = false;
    } else if (system) {
        static const QHash<QString, QPair<Action, QString>> systemCommands{
            {QStringLiteral("synchronize"), {Action::Sync, QStringLiteral("synchronize")}},
            {QStringLiteral("onlineState"), {Action::OnlineState, QStringLiteral("online state")}},
            {QStringLiteral("startClass"), {Action::StartClass, QStringLiteral("start class")}},
            {QStringLiteral("exitRoom"), {Action::Exit, QStringLiteral("exit")}},
            {QStringLiteral("totalTime"), {Action::TotalTime, QStringLiteral("total time")}},
            {QStringLiteral("changeAudio"), {Action::ChangeAudio, QStringLiteral("change audio")}},
        };
        // An unknown system command is recorded as "system <name>", acknowledged, and otherwise
        // does nothing.
        const auto known = systemCommands.value(command, {Action::None, QStringLiteral("system ") + command});
        action = known.first;
        note = known.second;
    } else if (relayed) {
        action = Action::Relay;
        note = QStringLiteral("relay");
    } else {
        note = QStringLiteral("unknown domain");
    }

    // The message is on record before anything it causes, its acknowledgement first.
    record(WireEvent::In, link, full, note);
    // acknowledge is true only when the ack went out now; withheld or delayed acks give false. A
    // relayed command still lacking an ack is kept in unacknowledgedCommands, and forgetLink
    // counts it as lost.
    const bool ackOut = acknowledged && acknowledge(link, sequence);
    if (acknowledged && !ackOut && action == Action::Relay)
        link->unacknowledgedCommands.insert(sequence);

    const QJsonObject content = message.value(QLatin1String("content")).toObject();
    switch (action) {
    case Action::None:
        break;
    case Action::Enter:
        handleEnter(link, message);
        break;
    case Action::Sync:
        handleSync(link, message);
        break;
    case Action::OnlineState:
        handleOnlineState(link);
        break;
    case Action::StartClass:
        handleStartClass(link);
        break;
    case Action::Exit:
        leaveRoom(link, QStringLiteral("exitRoom"));
        break;
    case Action::TotalTime: {
        const Room *lessonRoom = roomOf(link->lessonId, true);
        // Whole seconds since the start, or 0 before it; a start 125 400 ms ago gives 125.
        const qint64 seconds = lessonRoom->state.classStarted() ? (now() - lessonRoom->state.startedAt()) / 1000 : 0;
        sendServerMessage(link, kNoSequence, m_config.serverId,
                          CommandText::server(QStringLiteral("totalTime"), QJsonObject{{QStringLiteral("time"), QString::number(seconds)}}),
                          QStringLiteral("total time"));
        break;
    }
    case Action::ChangeAudio:
        // Passed to the other members under the user's id, unnumbered and not stored in history.
        broadcast(roomOf(link->lessonId, true), link, kNoSequence, link->userId,
                  CommandText::server(QStringLiteral("changeAudio"),
                                      QJsonObject{{QStringLiteral("supplier"), text(content, "supplier")},
                                                  {QStringLiteral("videoType"), text(content, "videoType")}}),
                  QStringLiteral("change audio"));
        break;
    case Action::Relay: {
        const int index = relay(link, sequence, body);
        // The client may not learn that this command was applied: no number
        // of its own may cover it until it does.
        if (index > 0 && !ackOut)
            roomOf(link->lessonId, true)->state.holdOwn(link->userId, sequence, index);
        break;
    }
    }
}

// --- The handshake ----------------------------------------------------------

void ClassroomServer::handleEnter(ClientLink *link, const QJsonObject &message)
{
    // Each id is taken from content first, then the message's top level, then the link. Without
    // both ids the client gets enterFailed and its link is unchanged.
    const QJsonObject content = message.value(QLatin1String("content")).toObject();
    QString userId = text(content, "userId");
    if (userId.isEmpty())
        userId = text(message, "userId");
    if (userId.isEmpty())
        userId = link->userId;
    QString lessonId = text(content, "lessonId");
    if (lessonId.isEmpty())
        lessonId = text(message, "lessonId");
    if (lessonId.isEmpty())
        lessonId = link->lessonId;
    if (userId.isEmpty() || lessonId.isEmpty()) {
        sendServerMessage(link, kNoSequence, m_config.serverId,
                          CommandText::server(QStringLiteral("enterFailed"), QJsonObject()), QStringLiteral("enter failed"));
        return;
    }
    // Entering under other ids first leaves the old room with an exitRoom notice. Re-entering the
    // same room over the same link keeps membership and sends the entered notice again.
    if (link->member && (link->userId != userId || link->lessonId != lessonId))
        leaveRoom(link, QStringLiteral("exitRoom"));
    link->userId = userId;
    link->lessonId = lessonId;
    Room *r = roomOf(lessonId, true);
    // The same user entering over another link pushes the older one out.
    if (ClientLink *old = r->links.value(userId); old && old != link) {
        // The pushed-out link stays open but is no longer a member. Its user's place is removed
        // here, so others get no leave notice for it, and a later leaveRoom on it does nothing.
        sendServerMessage(old, kNoSequence, m_config.serverId, CommandText::server(QStringLiteral("kickOut"), QJsonObject()),
                          QStringLiteral("kick out"));
        old->member = false;
        r->links.remove(userId);
        r->state.leave(userId);
    }
    link->member = true;
    // A client numbers its messages afresh at each enter (a new process starts
    // from 1 again), so the last message of an earlier link is no duplicate.
    link->lastSequence.clear();
    link->lastBody.clear();
    r->links.insert(userId, link);
    r->state.enter(userId);
    // The same body goes to the entering client and, with the server as sender, to every other
    // member.
    const QString body = CommandText::server(QStringLiteral("enterRoom"), QJsonObject{{QStringLiteral("userId"), userId}});
    sendServerMessage(link, kNoSequence, m_config.serverId, body, QStringLiteral("entered"));
    broadcast(r, link, kNoSequence, m_config.serverId, body, QStringLiteral("entered"));
}

void ClassroomServer::handleSync(ClientLink *link, const QJsonObject &message)
{
    Room *r = roomOf(link->lessonId, true);
    const QJsonObject content = message.value(QLatin1String("content")).toObject();
    // RoomState chooses the entries from the client's currentIndex and includeSelfMsg, at most
    // syncBatchSize of them. They travel as full server envelopes inside one synchronize message
    // numbered with the batch number, and the complete flag is passed on as state.
    const RoomState::SyncBatch batch = r->state.synchronize(link->userId, text(content, "currentIndex"),
                                                            text(content, "includeSelfMsg"), m_config.syncBatchSize);
    QJsonArray commands;
    for (const RoomState::Entry &e : batch.entries)
        commands.append(WireCodec::buildServerEnvelope(QString::number(e.index), e.sender, e.timestamp, e.body));
    const QJsonObject answer{{QStringLiteral("commands"), commands},
                             {QStringLiteral("state"), batch.complete ? QStringLiteral("complete") : QStringLiteral("incomplete")}};
    sendServerMessage(link, QString::number(batch.number), m_config.serverId, CommandText::server(QStringLiteral("synchronize"), answer),
                      QStringLiteral("synchronize %1 commands%2").arg(commands.size()).arg(batch.complete ? QStringLiteral(", complete") : QString()));
}

void ClassroomServer::sendClassRunning(ClientLink *link, const Room *r)
{
    // Tells a client how many seconds the class has run, so a late arrival can catch up.
    sendServerMessage(link, kNoSequence, m_config.serverId,
                      CommandText::server(QStringLiteral("startClass"),
                                          QJsonObject{{QStringLiteral("totalTime"), QString::number((now() - r->state.startedAt()) / 1000)}}),
                      QStringLiteral("class running"));
}

void ClassroomServer::handleOnlineState(ClientLink *link)
{
    const Room *r = roomOf(link->lessonId, true);
    sendServerMessage(link, kNoSequence, m_config.serverId,
                      CommandText::server(QStringLiteral("onlineState"), QJsonArray::fromStringList(r->state.members())),
                      QStringLiteral("online state"));
    // A client that enters a running lesson learns it from a fresh start notice.
    if (r->state.classStarted())
        sendClassRunning(link, r);
}

void ClassroomServer::handleStartClass(ClientLink *link)
{
    const Room *r = roomOf(link->lessonId, true);
    // A second startClass never restarts the class; the requester only gets the running notice.
    // The first one starts it, and the start notice reaches every live member through pushCommand.
    if (r->state.classStarted())
        sendClassRunning(link, r);
    else
        startClass(link->lessonId, link->userId);
}

int ClassroomServer::relay(ClientLink *link, const QString &sequence, const QString &body)
{
    Room *r = roomOf(link->lessonId, true);
    // Unnumbered commands only reach the other members and stay out of history. Numbered ones are
    // appended as client entries, delivered live, and their history index is returned.
    if (sequence == kNoSequence) {
        broadcast(r, link, kNoSequence, link->userId, body, QStringLiteral("relay"));
        return 0;
    }
    const RoomState::Entry &e = r->state.append(link->userId, now(), body, RoomState::Origin::Client);
    deliver(r, link, e, QStringLiteral("relay"));
    return e.index;
}

void ClassroomServer::deliver(Room *r, ClientLink *except, const RoomState::Entry &e, const QString &note)
{
    for (const QString &userId : r->state.members()) {
        ClientLink *member = r->links.value(userId);
        // A member still synchronising gets the entry with its synchronisation.
        if (!member || member == except || !r->state.receivesLive(userId))
            continue;
        // Each member gets the entry under its own number from numberLive, not under the history
        // index.
        sendServerMessage(member, QString::number(r->state.numberLive(userId, e.index)), e.sender, e.body, note);
    }
}

// --- Outgoing ---------------------------------------------------------------

QString ClassroomServer::responseBody(const QString &sequence)
{
    return CommandText::server(QStringLiteral("response"), QJsonObject{{QStringLiteral("currentIndex"), sequence}});
}

bool ClassroomServer::acknowledge(ClientLink *link, const QString &sequence)
{
    // Withholding, global or in the user's window, wins over any delay. The delay is the larger of
    // the global delay and the user's: 200 global and 500 for the user gives 500.
    if (m_faults.withholdAcks || userFaultActive(link->userId, &UserFaults::withholdUntil)) {
        ++m_counters.acksWithheld;
        record(WireEvent::Out, link, sequence, QStringLiteral("fault: acknowledgement withheld"));
        return false;
    }
    int delayMs = m_faults.ackDelayMs;
    if (userFaultActive(link->userId, &UserFaults::delayUntil))
        delayMs = qMax(delayMs, m_userFaults.value(link->userId).delayMs);
    const QString body = responseBody(sequence);
    if (delayMs <= 0) {
        sendServerMessage(link, kNoSequence, m_config.serverId, body, QStringLiteral("ack"));
        // A sent ack lets the room release what holdOwn kept for this sequence.
        if (Room *r = roomOf(link->lessonId, false))
            r->state.releaseOwn(link->userId, sequence);
        return true;
    }
    ++m_counters.acksDelayed;
    QPointer<ClientLink> guard(link);
    // The guard and the m_links check cover a link deleted or forgotten before the timer fires.
    // Once the ack is sent, the sequence no longer counts as an ack lost.
    QTimer::singleShot(delayMs, this, [this, guard, body, sequence] {
        if (guard && m_links.contains(guard.data())) {
            guard->unacknowledgedCommands.remove(sequence);
            sendServerMessage(guard.data(), kNoSequence, m_config.serverId, body, QStringLiteral("ack (delayed)"));
            if (Room *r = roomOf(guard->lessonId, false))
                r->state.releaseOwn(guard->userId, sequence);
        }
    });
    return false;
}

void ClassroomServer::sendServerMessage(ClientLink *link, const QString &sequence, const QString &sender,
                                        const QString &body, const QString &note)
{
    // The envelope gets the wall-clock time; only numbered messages can be duplicated.
    const QString textToSend = WireCodec::buildServerEnvelope(sequence, sender, now(), body);
    sendText(link, textToSend, note, sequence != kNoSequence);
}

void ClassroomServer::sendText(ClientLink *link, const QString &message, const QString &note, bool numbered)
{
    // The user's split window overrides the global piece size. Each copy is recorded before it is
    // written; TCP writes an encoded line, while UDP sends a record that may be coalesced.
    const bool twice = numbered && (m_faults.duplicateMessages || userFaultActive(link->userId, &UserFaults::duplicateUntil));
    int splitPiece = m_faults.splitLines;
    if (userFaultActive(link->userId, &UserFaults::splitUntil))
        splitPiece = m_userFaults.value(link->userId).splitPiece;
    for (int copy = 0; copy < (twice ? 2 : 1); ++copy) {
        if (copy > 0)
            ++m_counters.duplicatesSent;
        record(WireEvent::Out, link, message, copy == 0 ? note : note + QStringLiteral(" (duplicate)"));
        if (link->transport() == WireEvent::Tcp)
            link->writeLine(WireCodec::encodeServerLine(message), splitPiece);
        else
            link->sendRecord(message, m_config.coalesceUdp);
    }
}

void ClassroomServer::broadcast(Room *r, ClientLink *except, const QString &sequence, const QString &sender,
                                const QString &body, const QString &note)
{
    // Members with no link here are skipped, as is the excepted link.
    for (const QString &userId : r->state.members()) {
        ClientLink *member = r->links.value(userId);
        if (member && member != except)
            sendServerMessage(member, sequence, sender, body, note);
    }
}

void ClassroomServer::leaveRoom(ClientLink *link, const QString &notice)
{
    // Only the room's current link for the user removes the user. A link pushed out by a newer one
    // just loses membership. The others hear the notice under its own name, disconnect or
    // exitRoom.
    if (!link->member)
        return;
    link->member = false;
    Room *r = roomOf(link->lessonId, false);
    if (!r || r->links.value(link->userId) != link)
        return;
    r->links.remove(link->userId);
    r->state.leave(link->userId);
    broadcast(r, link, kNoSequence, m_config.serverId,
              CommandText::server(notice, QJsonObject{{QStringLiteral("userId"), link->userId}}), notice);
}

void ClassroomServer::dropByFault(ClientLink *link, const QString &note)
{
    record(WireEvent::Out, link, QString(), note);
    // A UDP peer is then muted for udpDropSilenceMs, and until it enters again when
    // udpDropUntilEnter is set. Its next datagrams are ignored rather than opening a new link.
    if (link->transport() == WireEvent::Udp) {
        // A UDP client learns of the drop only from the server's silence.
        m_silenced.insert(listenerName(link) + QLatin1Char('/') + link->peer(),
                          Silence{clock() + m_faults.udpDropSilenceMs, m_faults.udpDropUntilEnter});
    }
    ++m_counters.linksDropped;
    const QString userId = link->userId;
    closeLink(link);
    emit linkDropped(userId);
}

void ClassroomServer::closeLink(ClientLink *link)
{
    // Leaves the room with a disconnect notice, aborts the transport, then forgets the link; a
    // link already forgotten is skipped.
    if (!m_links.contains(link))
        return;
    leaveRoom(link, QStringLiteral("disconnect"));
    link->abort();
    forgetLink(link);
}

void ClassroomServer::forgetLink(ClientLink *link)
{
    // Relayed commands still awaiting their ack are counted as lost acknowledgements before the
    // link goes.
    m_counters.commandAcksLost += link->unacknowledgedCommands.size();
    m_links.removeAll(link);
    link->deleteLater();
}

void ClassroomServer::record(WireEvent::Direction direction, ClientLink *link, const QString &message, const QString &note)
{
    WireEvent e;
    e.direction = direction;
    e.transport = link->transport();
    e.listener = listenerName(link);
    e.peer = link->peer();
    e.userId = link->userId;
    e.lessonId = link->lessonId;
    e.text = message;
    e.note = note;
    keep(std::move(e));
}

void ClassroomServer::recordRaw(WireEvent::Direction direction, WireEvent::Transport transport, const QString &listener,
                                const QString &peer, const QString &message, const QString &note, const QString &userId,
                                const QString &lessonId)
{
    WireEvent e;
    e.direction = direction;
    e.transport = transport;
    e.listener = listener;
    e.peer = peer;
    e.userId = userId;
    e.lessonId = lessonId;
    e.text = message;
    e.note = note;
    keep(std::move(e));
}

void ClassroomServer::keep(WireEvent event)
{
    // The record returns its stored copy, which is traced and then emitted.
    const WireEvent &kept = m_record.add(std::move(event));
    // SANDBOX_TRACE=1 prints the wire in tests that run the server in-process.
    static const bool trace = qEnvironmentVariableIntValue("SANDBOX_TRACE") != 0;
    if (trace)
        qDebug().noquote() << "ClassroomServer:" << kept.describe();
    emit messageRecorded(kept);
}

QString ClassroomServer::listenerName(const ClientLink *link) const
{
    return link->transport() == WireEvent::Tcp ? m_listeners->tcpName(link->listenerIndex())
                                               : m_listeners->udpName(link->listenerIndex());
}

// --- Per-user faults --------------------------------------------------------

qint64 ClassroomServer::clock() const
{
    // Milliseconds since construction, for fault windows; message timestamps use now() instead.
    return m_clock.elapsed();
}

// until picks the window. It is active while its end lies ahead of clock(), and a user without an
// entry has none.
bool ClassroomServer::userFaultActive(const QString &userId, qint64 UserFaults::*until) const
{
    const auto it = m_userFaults.constFind(userId);
    return it != m_userFaults.cend() && (*it).*until > clock();
}

void ClassroomServer::setUserWindow(const QString &userId, qint64 UserFaults::*until, int forMs)
{
    // A negative length never ends and 0 ends at once. Example: forMs 300 at clock 1000 lasts
    // until 1300. Looking the user up creates its entry.
    m_userFaults[userId].*until = forMs < 0 ? std::numeric_limits<qint64>::max() : clock() + forMs;
}

void ClassroomServer::dropLinkAfter(const QString &userId, int messages, DropPoint point)
{
    UserFaults &f = m_userFaults[userId];
    // A single drop after that many messages; 0 or fewer sets -1, which disables it.
    f.dropAfter = messages > 0 ? messages : -1;
    f.dropEvery = 0;
    f.dropPoint = point;
}

void ClassroomServer::dropLinkEvery(const QString &userId, int messages, DropPoint point)
{
    UserFaults &f = m_userFaults[userId];
    // The first drop comes after the given count, and userDropDue rearms the same count after each
    // drop.
    f.dropAfter = messages > 0 ? messages : -1;
    f.dropEvery = messages > 0 ? messages : 0;
    f.dropPoint = point;
}

int ClassroomServer::dropPending(const QString &userId) const
{
    // The countdown left before the user's next drop; -1 once a single drop has fired.
    return m_userFaults.value(userId).dropAfter;
}

void ClassroomServer::withholdAcks(const QString &userId, int forMs)
{
    setUserWindow(userId, &UserFaults::withholdUntil, forMs);
}

void ClassroomServer::delayAcks(const QString &userId, int delayMs, int forMs)
{
    m_userFaults[userId].delayMs = delayMs;
    setUserWindow(userId, &UserFaults::delayUntil, forMs);
}

void ClassroomServer::duplicateSends(const QString &userId, int forMs)
{
    setUserWindow(userId, &UserFaults::duplicateUntil, forMs);
}

void ClassroomServer::splitLinesTo(const QString &userId, int pieceBytes, int forMs)
{
    m_userFaults[userId].splitPiece = pieceBytes;
    // A piece size of 0 or fewer closes the window at once.
    setUserWindow(userId, &UserFaults::splitUntil, pieceBytes > 0 ? forMs : 0);
}

void ClassroomServer::clearUserFaults(const QString &userId)
{
    // An empty id clears the faults of all users.
    if (userId.isEmpty())
        m_userFaults.clear();
    else
        m_userFaults.remove(userId);
}

// --- Rooms and orders -------------------------------------------------------

ClassroomServer::Room *ClassroomServer::roomOf(const QString &lessonId, bool create)
{
    // Without create, an unknown lesson gives null. With it, an empty room is made and kept until
    // destruction.
    Room *r = m_rooms.value(lessonId);
    if (!r && create) {
        r = new Room{RoomState(lessonId), {}};
        m_rooms.insert(lessonId, r);
    }
    return r;
}

const RoomState *ClassroomServer::room(const QString &lessonId) const
{
    const Room *r = m_rooms.value(lessonId);
    return r ? &r->state : nullptr;
}

ClientLink *ClassroomServer::linkOf(const QString &userId) const
{
    // Gives the last member link with this user id, or the first such link when none is a member.
    ClientLink *found = nullptr;
    for (ClientLink *link : m_links)
        if (link->userId == userId && (!found || link->member))
            found = link;
    return found;
}

qint64 ClassroomServer::now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

int ClassroomServer::appendHistory(const QString &lessonId, const QString &senderId, const QString &body)
{
    Room *r = roomOf(lessonId, true);
    // Stored without being delivered; an empty sender becomes the server id.
    return r->state.append(senderId.isEmpty() ? m_config.serverId : senderId, now(), body, RoomState::Origin::Server).index;
}

int ClassroomServer::pushCommand(const QString &lessonId, const QString &body, const QString &senderId)
{
    Room *r = roomOf(lessonId, true);
    const RoomState::Entry e = r->state.append(senderId.isEmpty() ? m_config.serverId : senderId, now(), body,
                                               RoomState::Origin::Server);
    // Unlike appendHistory, the entry also goes live to every member that receives live.
    deliver(r, nullptr, e, QStringLiteral("push"));
    return e.index;
}

QStringList ClassroomServer::history(const QString &lessonId) const
{
    QStringList list;
    if (const Room *r = m_rooms.value(lessonId))
        for (const auto &e : r->state.history())
            list << WireCodec::buildServerEnvelope(QString::number(e.index), e.sender, e.timestamp, e.body);
    return list;
}

QList<QPair<QString, QString>> ClassroomServer::appliedCommands(const QString &lessonId) const
{
    QList<QPair<QString, QString>> list;
    if (const Room *r = m_rooms.value(lessonId))
        for (const auto &e : r->state.history())
            if (e.origin == RoomState::Origin::Client)
                list << qMakePair(e.sender, e.body);
    return list;
}

QStringList ClassroomServer::members(const QString &lessonId) const
{
    const Room *r = m_rooms.value(lessonId);
    return r ? r->state.members() : QStringList();
}

bool ClassroomServer::classStarted(const QString &lessonId) const
{
    const Room *r = m_rooms.value(lessonId);
    return r && r->state.classStarted();
}

void ClassroomServer::startClass(const QString &lessonId, const QString &senderId)
{
    Room *r = roomOf(lessonId, true);
    // Nothing is pushed when RoomState declines the start.
    if (!r->state.startClass(now()))
        return;
    pushCommand(lessonId, CommandText::server(QStringLiteral("startClass"), QJsonObject{{QStringLiteral("totalTime"), QStringLiteral("0")}}),
                senderId);
}

void ClassroomServer::seedLessonInProgress(const QString &lessonId, const QString &senderId, int strokes, int pages)
{
    // The seeded drawing commands go into history without being delivered, so clients see them
    // only by synchronising.
    startClass(lessonId, senderId);
    for (const QString &body : LessonSeed::commands(strokes, pages, QStringLiteral("ff0000")))
        appendHistory(lessonId, senderId, body);
}

bool ClassroomServer::orderMove(const QString &userId, const QString &address, quint16 port)
{
    ClientLink *link = linkOf(userId);
    if (!link)
        return false;
    ++m_counters.movesOrdered;
    // Sent unnumbered, so it is never duplicated; returns false when the user has no link.
    sendServerMessage(link, kNoSequence, m_config.serverId,
                      CommandText::server(QStringLiteral("changeCmd"), QJsonObject{{QStringLiteral("cmd"), QStringLiteral("server")},
                                                                                  {QStringLiteral("data"), address},
                                                                                  {QStringLiteral("port"), QString::number(port)}}),
                      QStringLiteral("move order"));
    return true;
}

int ClassroomServer::orderSupplier(const QString &supplier)
{
    int told = 0;
    // Only member links are told; "0" equals the unnumbered sequence, so the order is never
    // duplicated.
    for (ClientLink *link : qAsConst(m_links)) {
        if (!link->member)
            continue;
        sendServerMessage(link, QStringLiteral("0"), m_config.serverId,
                          CommandText::server(QStringLiteral("changeCmd"), QJsonObject{{QStringLiteral("cmd"), QStringLiteral("supplier")},
                                                                              {QStringLiteral("data"), supplier}}),
                          QStringLiteral("supplier order"));
        ++told;
    }
    return told;
}

bool ClassroomServer::sendRaw(const QString &userId, const QString &message)
{
    ClientLink *link = linkOf(userId);
    if (!link)
        return false;
    // The text goes out as given and unnumbered, though the user's split faults still apply.
    sendText(link, message, QStringLiteral("raw"), false);
    return true;
}

bool ClassroomServer::sendGarbage(const QString &userId)
{
    ClientLink *link = linkOf(userId);
    if (!link)
        return false;
    // Each bad item is recorded before it is written.
    if (link->transport() == WireEvent::Tcp) {
        // Not Base64 at all, then valid Base64 of text that is no message.
        record(WireEvent::Out, link, QStringLiteral("%%% not base64 %%%"), QStringLiteral("fault: garbage line"));
        link->writeLine(QByteArrayLiteral("%%% not base64 %%%\n"), 0);
        record(WireEvent::Out, link, QStringLiteral("{"), QStringLiteral("fault: garbage line"));
        link->writeLine(WireCodec::encodeServerLine(QStringLiteral("{")), 0);
    } else {
        // A record claiming more bytes than the datagram holds, then one without its line feed.
        QByteArray tooLong = WireCodec::encodeServerRecord(QStringLiteral("0#{0:0}#{}"));
        tooLong[0] = static_cast<char>(0xFF);
        QByteArray noFeed = WireCodec::encodeServerRecord(QStringLiteral("0#{0:0}#{}"));
        noFeed[noFeed.size() - 1] = 'X';
        record(WireEvent::Out, link, QString::fromLatin1(tooLong.toHex()), QStringLiteral("fault: garbage datagram"));
        link->writeRawDatagram(tooLong);
        record(WireEvent::Out, link, QString::fromLatin1(noFeed.toHex()), QStringLiteral("fault: garbage datagram"));
        link->writeRawDatagram(noFeed);
    }
    return true;
}

bool ClassroomServer::dropLink(const QString &userId)
{
    ClientLink *link = linkOf(userId);
    if (!link)
        return false;
    // Behaves like a fault drop, including UDP muting, but with its own note.
    dropByFault(link, QStringLiteral("link dropped"));
    return true;
}

bool ClassroomServer::waitFor(const std::function<bool(const WireEvent &)> &match, int timeoutMs)
{
    // Events already recorded are checked first. Then a local event loop runs until a new recorded
    // event matches or the timeout passes, returning false on timeout.
    for (const auto &e : m_record.events())
        if (match(e))
            return true;
    QEventLoop loop;
    bool found = false;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &ClassroomServer::messageRecorded, &loop, [&](const WireEvent &e) {
        if (match(e)) {
            found = true;
            loop.quit();
        }
    });
    timer.start(timeoutMs);
    loop.exec();
    return found;
}

bool ClassroomServer::waitForIncoming(const QString &fragment, int timeoutMs)
{
    // Matches incoming events whose recorded text contains the fragment.
    return waitFor([&](const WireEvent &e) { return e.direction == WireEvent::In && e.text.contains(fragment); }, timeoutMs);
}
