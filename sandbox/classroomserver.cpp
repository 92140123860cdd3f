#include "classroomserver.h"

#include "commandtexts.h"
#include "wirecodec.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

// One client connection (a TCP socket, or a UDP peer address and port).
class ClientLink : public QObject
{
public:
    explicit ClientLink(QObject *parent = nullptr) : QObject(parent) {}

    WireEvent::Transport transport = WireEvent::Tcp;
    int listenerIndex = 0;
    QTcpSocket *socket = nullptr;
    QUdpSocket *udpSocket = nullptr; // owned by the listener
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    WireCodec::LineSplitter splitter;
    QByteArray pendingWrite;         // TCP bytes waiting for the split writer
    QTimer *splitTimer = nullptr;
    QStringList pendingDatagram;     // UDP messages of this event-loop turn
    QTimer *udpSilence = nullptr;
    QString userId;
    QString lessonId;
    bool member = false;
    int received = 0;
    QString lastSequence;            // duplicate suppression before the user is known
    QString lastBody;
    // The synchronisation in progress: the history indices still to send.
    bool syncActive = false;
    QString syncFrom;
    QString syncIncludeSelf;
    QList<int> syncPending;

    QString peer() const { return peerAddress.toString() + QLatin1Char(':') + QString::number(peerPort); }
};

struct Room
{
    struct Entry
    {
        int index = 0;
        QString sender;
        qint64 timestamp = 0;
        QString body;
    };

    QString lessonId;
    QList<Entry> history;
    int nextIndex = 1;
    bool classStarted = false;
    qint64 startedAt = 0;
    QHash<QString, ClientLink *> members; // user id -> link
    QStringList order;                    // user ids in order of entry
    QHash<QString, QPair<QString, QString>> lastApplied; // user id -> (sequence, body)

    QString envelope(const Entry &e) const
    {
        return WireCodec::buildServerEnvelope(QString::number(e.index), e.sender, e.timestamp, e.body);
    }
};

struct ClassroomServer::ListenerSockets
{
    Listener info;
    QTcpServer *tcp = nullptr;
    QUdpSocket *udp = nullptr;

    QString tcpName() const { return info.address.toString() + QLatin1Char(':') + QString::number(info.tcpPort); }
    QString udpName() const { return info.address.toString() + QLatin1Char(':') + QString::number(info.udpPort); }
};

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toVariant().toString();
}

} // namespace

ClassroomServer::ClassroomServer(QObject *parent)
    : ClassroomServer(Config(), parent)
{
}

ClassroomServer::ClassroomServer(const Config &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
    qRegisterMetaType<WireEvent>();
}

ClassroomServer::~ClassroomServer()
{
    qDeleteAll(m_rooms);
    for (auto *l : m_listeners)
        delete l;
}

int ClassroomServer::addListener(const QHostAddress &address, quint16 tcpPort, quint16 udpPort)
{
    auto *l = new ListenerSockets;
    l->info.address = address;
    l->info.tcpPort = tcpPort;
    l->info.udpPort = udpPort;
    m_listeners << l;
    const int index = m_listeners.size() - 1;
    openListener(index);
    if (!l->tcp || !l->udp) {
        closeListener(index, false);
        delete m_listeners.takeLast();
        return -1;
    }
    return index;
}

void ClassroomServer::openListener(int index)
{
    ListenerSockets *l = m_listeners.at(index);
    if (!l->tcp) {
        auto *tcp = new QTcpServer(this);
        if (tcp->listen(l->info.address, l->info.tcpPort)) {
            l->info.tcpPort = tcp->serverPort();
            l->tcp = tcp;
            connect(tcp, &QTcpServer::newConnection, this, [this, tcp] {
                for (int i = 0; i < m_listeners.size(); ++i)
                    if (m_listeners.at(i)->tcp == tcp)
                        onNewConnection(i);
            });
        } else {
            qDebug().noquote() << "ClassroomServer::openListener: TCP" << l->info.address.toString()
                               << l->info.tcpPort << tcp->errorString();
            delete tcp;
        }
    }
    if (!l->udp) {
        auto *udp = new QUdpSocket(this);
        if (udp->bind(l->info.address, l->info.udpPort)) {
            l->info.udpPort = udp->localPort();
            l->udp = udp;
            connect(udp, &QUdpSocket::readyRead, this, [this, udp] {
                for (int i = 0; i < m_listeners.size(); ++i)
                    if (m_listeners.at(i)->udp == udp)
                        onUdpReadyRead(i);
            });
        } else {
            qDebug().noquote() << "ClassroomServer::openListener: UDP" << l->info.address.toString()
                               << l->info.udpPort << udp->errorString();
            delete udp;
        }
    }
}

void ClassroomServer::closeListener(int index, bool cutLinks)
{
    ListenerSockets *l = m_listeners.at(index);
    if (cutLinks) {
        const auto links = m_links;
        for (ClientLink *link : links)
            if (link->listenerIndex == index)
                closeLink(link);
    }
    delete l->tcp;
    l->tcp = nullptr;
    delete l->udp;
    l->udp = nullptr;
}

void ClassroomServer::close()
{
    for (int i = 0; i < m_listeners.size(); ++i)
        closeListener(i, true);
}

QList<ClassroomServer::Listener> ClassroomServer::listeners() const
{
    QList<Listener> list;
    for (const auto *l : m_listeners)
        list << l->info;
    return list;
}

QJsonArray ClassroomServer::serverList() const
{
    QJsonArray list;
    for (const auto *l : m_listeners)
        list.append(QJsonObject{{QStringLiteral("ip"), l->info.address.toString()},
                                {QStringLiteral("port"), QString::number(l->info.tcpPort)},
                                {QStringLiteral("udpPort"), QString::number(l->info.udpPort)}});
    return list;
}

void ClassroomServer::setRefusal(int listenerIndex, Refusal refusal)
{
    if (listenerIndex < 0 || listenerIndex >= m_listeners.size())
        return;
    ListenerSockets *l = m_listeners.at(listenerIndex);
    l->info.refusal = refusal;
    if (refusal == Refusal::StopListening) {
        closeListener(listenerIndex, true);
        return;
    }
    openListener(listenerIndex);
    if (refusal == Refusal::CloseAtOnce) {
        const auto links = m_links;
        for (ClientLink *link : links)
            if (link->listenerIndex == listenerIndex)
                closeLink(link);
    }
}

// --- Incoming ---------------------------------------------------------------

void ClassroomServer::onNewConnection(int listenerIndex)
{
    ListenerSockets *l = m_listeners.at(listenerIndex);
    while (QTcpSocket *socket = l->tcp->nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
        if (l->info.refusal == Refusal::CloseAtOnce) {
            recordRaw(WireEvent::In, WireEvent::Tcp, l->tcpName(), peer, QString(), QStringLiteral("refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *link = new ClientLink(this);
        link->transport = WireEvent::Tcp;
        link->listenerIndex = listenerIndex;
        link->socket = socket;
        socket->setParent(link);
        link->peerAddress = socket->peerAddress();
        link->peerPort = socket->peerPort();
        m_links << link;
        connect(socket, &QTcpSocket::readyRead, this, [this, link] { onTcpReadyRead(link); });
        connect(socket, &QTcpSocket::disconnected, this, [this, link] { onTcpDisconnected(link); });
        record(WireEvent::In, link, QString(), QStringLiteral("connected"));
    }
}

void ClassroomServer::onTcpReadyRead(ClientLink *link)
{
    const QByteArray bytes = link->socket->readAll();
    for (const QByteArray &line : link->splitter.append(bytes)) {
        if (!m_links.contains(link))
            return; // dropped while handling an earlier line
        if (line.trimmed().isEmpty())
            continue;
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
    if (!m_links.contains(link))
        return;
    record(WireEvent::In, link, QString(), QStringLiteral("disconnected"));
    leaveRoom(link, QStringLiteral("disconnect"));
    m_links.removeAll(link);
    link->deleteLater();
}

void ClassroomServer::onUdpReadyRead(int listenerIndex)
{
    ListenerSockets *l = m_listeners.at(listenerIndex);
    while (l->udp && l->udp->hasPendingDatagrams()) {
        QByteArray datagram(static_cast<int>(l->udp->pendingDatagramSize()), '\0');
        QHostAddress from;
        quint16 fromPort = 0;
        l->udp->readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
        const QString peer = from.toString() + QLatin1Char(':') + QString::number(fromPort);
        if (l->info.refusal == Refusal::CloseAtOnce) {
            recordRaw(WireEvent::In, WireEvent::Udp, l->udpName(), peer, QString(), QStringLiteral("refused"));
            continue;
        }
        const QString peerKey = l->udpName() + QLatin1Char('/') + peer;
        if (m_silencedUntil.value(peerKey) > now()) {
            recordRaw(WireEvent::In, WireEvent::Udp, l->udpName(), peer, QString(), QStringLiteral("ignored: dropped link"));
            continue;
        }
        m_silencedUntil.remove(peerKey);
        const auto decoded = WireCodec::decodeClientDatagram(datagram);
        if (!decoded.ok) {
            qDebug().noquote() << "ClassroomServer::onUdpReadyRead: bad datagram from" << peer << decoded.error;
            recordRaw(WireEvent::In, WireEvent::Udp, l->udpName(), peer, QString::fromLatin1(datagram.toHex().left(80)),
                      QStringLiteral("bad datagram: ") + decoded.error);
            continue;
        }
        ClientLink *link = nullptr;
        for (ClientLink *candidate : qAsConst(m_links))
            if (candidate->transport == WireEvent::Udp && candidate->listenerIndex == listenerIndex
                && candidate->peerAddress == from && candidate->peerPort == fromPort)
                link = candidate;
        if (!link) {
            link = new ClientLink(this);
            link->transport = WireEvent::Udp;
            link->listenerIndex = listenerIndex;
            link->udpSocket = l->udp;
            link->peerAddress = from;
            link->peerPort = fromPort;
            link->udpSilence = new QTimer(link);
            link->udpSilence->setSingleShot(true);
            connect(link->udpSilence, &QTimer::timeout, this, [this, link] {
                record(WireEvent::In, link, QString(), QStringLiteral("silent, counted as disconnected"));
                leaveRoom(link, QStringLiteral("disconnect"));
                m_links.removeAll(link);
                link->deleteLater();
            });
            m_links << link;
        }
        link->udpSilence->start(m_config.udpSilenceMs);
        if (link->userId.isEmpty())
            link->userId = QString::number(decoded.userId);
        if (link->lessonId.isEmpty())
            link->lessonId = QString::number(decoded.lessonId);
        handleMessage(link, decoded.message);
    }
}

void ClassroomServer::handleMessage(ClientLink *link, const QString &message)
{
    const auto envelope = WireCodec::splitClientEnvelope(message);
    if (!envelope.valid) {
        qDebug().noquote() << "ClassroomServer::handleMessage: no envelope:" << message.left(200);
        record(WireEvent::In, link, message, QStringLiteral("bad envelope"));
    } else {
        dispatch(link, envelope.sequence, envelope.body, message);
    }
    if (!m_links.contains(link))
        return;
    ++link->received;
    if (m_faults.dropLinkAfter > 0 && link->received >= m_faults.dropLinkAfter) {
        m_faults.dropLinkAfter = -1; // one drop per setting, so the client can come back
        record(WireEvent::Out, link, QString(), QStringLiteral("fault: link dropped"));
        if (link->transport == WireEvent::Udp) {
            m_silencedUntil.insert(m_listeners.at(link->listenerIndex)->udpName() + QLatin1Char('/') + link->peer(),
                                   now() + m_faults.udpDropSilenceMs);
        }
        closeLink(link);
    }
}

void ClassroomServer::dispatch(ClientLink *link, const QString &sequence, const QString &body, const QString &full)
{
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    const bool valid = error.error == QJsonParseError::NoError && doc.isObject();
    const QJsonObject message = doc.object();
    const QString command = text(message, "command");
    const QString domain = message.contains(QLatin1String("domain")) ? text(message, "domain") : text(message, "doamin");
    const QString userId = text(message, "userId");
    if (link->userId.isEmpty() && !userId.isEmpty())
        link->userId = userId;
    if (link->lessonId.isEmpty() && !text(message, "lessonId").isEmpty())
        link->lessonId = text(message, "lessonId");

    if (command == QLatin1String("response")) {
        record(WireEvent::In, link, full,
               QStringLiteral("ack ") + text(message.value(QLatin1String("content")).toObject(), "currentIndex"));
        return;
    }
    if (command == QLatin1String("heartBeat")) {
        record(WireEvent::In, link, full, QStringLiteral("heartbeat"));
        if (m_config.answerHeartbeats)
            sendServerMessage(link, QStringLiteral("0"), m_config.serverId,
                              compact(QJsonObject{{QStringLiteral("domain"), QStringLiteral("server")},
                                                  {QStringLiteral("command"), QStringLiteral("heartBeat")}}),
                              QStringLiteral("heartbeat"));
        return;
    }

    // Duplicates: the same number and text again from the same user is
    // acknowledged but applied once. Entering is always applied, because a
    // client re-enters with the same text after every reconnection.
    const bool numbered = sequence != QLatin1String("0");
    Room *r = link->member ? room(link->lessonId, false) : nullptr;
    const QPair<QString, QString> current(sequence, body);
    const bool duplicate = numbered && command != QLatin1String("enterRoom")
        && (r ? r->lastApplied.value(link->userId) : qMakePair(link->lastSequence, link->lastBody)) == current;
    if (numbered && !duplicate && command != QLatin1String("enterRoom")) {
        if (r)
            r->lastApplied.insert(link->userId, current);
        link->lastSequence = sequence;
        link->lastBody = body;
    }

    enum class Action { None, Enter, Sync, OnlineState, StartClass, Exit, TotalTime, ChangeAudio, Relay };
    Action action = Action::None;
    QString note;
    const bool system = domain == QLatin1String("system")
        || (domain == QLatin1String("control") && command == QLatin1String("exitRoom"));
    const bool relayed = domain == QLatin1String("draw") || domain == QLatin1String("page")
        || domain == QLatin1String("auth") || domain == QLatin1String("control");
    if (duplicate) {
        note = QStringLiteral("duplicate");
    } else if (!valid) {
        qDebug().noquote() << "ClassroomServer::dispatch: not a JSON object:" << body.left(200);
        note = QStringLiteral("bad json");
    } else if (system && command == QLatin1String("enterRoom")) {
        action = Action::Enter;
        note = QStringLiteral("enter");
    } else if ((system || relayed) && !link->member) {
        note = QStringLiteral("not in a room");
    } else if (system) {
        static const QHash<QString, QPair<Action, QString>> systemCommands{
            {QStringLiteral("synchronize"), {Action::Sync, QStringLiteral("synchronize")}},
            {QStringLiteral("onlineState"), {Action::OnlineState, QStringLiteral("online state")}},
            {QStringLiteral("startClass"), {Action::StartClass, QStringLiteral("start class")}},
            {QStringLiteral("exitRoom"), {Action::Exit, QStringLiteral("exit")}},
            {QStringLiteral("totalTime"), {Action::TotalTime, QStringLiteral("total time")}},
            {QStringLiteral("changeAudio"), {Action::ChangeAudio, QStringLiteral("change audio")}},
        };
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
    if (numbered)
        acknowledge(link, sequence);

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
        handleStartClass(link, message);
        break;
    case Action::Exit:
        handleExit(link);
        break;
    case Action::TotalTime: {
        Room *lessonRoom = room(link->lessonId, true);
        const qint64 seconds = lessonRoom->classStarted ? (now() - lessonRoom->startedAt) / 1000 : 0;
        sendServerMessage(link, QStringLiteral("0"), m_config.serverId,
                          CommandText::server(QStringLiteral("totalTime"), QJsonObject{{QStringLiteral("time"), QString::number(seconds)}}),
                          QStringLiteral("total time"));
        break;
    }
    case Action::ChangeAudio:
        broadcast(room(link->lessonId, true), link, QStringLiteral("0"), link->userId,
                  CommandText::server(QStringLiteral("changeAudio"),
                                      QJsonObject{{QStringLiteral("supplier"), text(content, "supplier")},
                                                  {QStringLiteral("videoType"), text(content, "videoType")}}),
                  QStringLiteral("change audio"));
        break;
    case Action::Relay:
        relay(link, sequence, body);
        break;
    }
}

// --- The handshake ----------------------------------------------------------

void ClassroomServer::handleEnter(ClientLink *link, const QJsonObject &message)
{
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
        sendServerMessage(link, QStringLiteral("0"), m_config.serverId,
                          CommandText::server(QStringLiteral("enterFailed"), QJsonObject()), QStringLiteral("enter failed"));
        return;
    }
    if (link->member && (link->userId != userId || link->lessonId != lessonId))
        leaveRoom(link, QStringLiteral("exitRoom"));
    link->userId = userId;
    link->lessonId = lessonId;
    Room *r = room(lessonId, true);
    // The same user entering over another link pushes the older one out.
    if (ClientLink *old = r->members.value(userId); old && old != link) {
        sendServerMessage(old, QStringLiteral("0"), m_config.serverId, CommandText::server(QStringLiteral("kickOut"), QJsonObject()),
                          QStringLiteral("kick out"));
        old->member = false;
        r->members.remove(userId);
        r->order.removeAll(userId);
    }
    link->member = true;
    link->syncActive = false;
    r->members.insert(userId, link);
    if (!r->order.contains(userId))
        r->order << userId;
    const QString body = CommandText::server(QStringLiteral("enterRoom"), QJsonObject{{QStringLiteral("userId"), userId}});
    sendServerMessage(link, QStringLiteral("0"), m_config.serverId, body, QStringLiteral("entered"));
    broadcast(r, link, QStringLiteral("0"), m_config.serverId, body, QStringLiteral("entered"));
}

void ClassroomServer::handleSync(ClientLink *link, const QJsonObject &message)
{
    Room *r = room(link->lessonId, true);
    const QJsonObject content = message.value(QLatin1String("content")).toObject();
    const QString from = text(content, "currentIndex");
    const QString includeSelf = text(content, "includeSelfMsg");
    if (!link->syncActive || link->syncFrom != from || link->syncIncludeSelf != includeSelf) {
        // A new synchronisation: everything after the client's last index, taken now.
        link->syncActive = true;
        link->syncFrom = from;
        link->syncIncludeSelf = includeSelf;
        link->syncPending.clear();
        const int after = from.toInt();
        for (const auto &e : qAsConst(r->history))
            if (e.index > after && (includeSelf != QLatin1String("0") || e.sender != link->userId))
                link->syncPending << e.index;
    }
    QJsonArray commands;
    const int batch = qMax(1, m_config.syncBatchSize);
    while (!link->syncPending.isEmpty() && commands.size() < batch) {
        const int index = link->syncPending.takeFirst();
        for (const auto &e : qAsConst(r->history))
            if (e.index == index)
                commands.append(r->envelope(e));
    }
    const bool complete = link->syncPending.isEmpty();
    if (complete)
        link->syncActive = false;
    const QJsonObject answer{{QStringLiteral("commands"), commands},
                             {QStringLiteral("state"), complete ? QStringLiteral("complete") : QStringLiteral("incomplete")}};
    sendServerMessage(link, QStringLiteral("0"), m_config.serverId, CommandText::server(QStringLiteral("synchronize"), answer),
                      QStringLiteral("synchronize %1 commands%2").arg(commands.size()).arg(complete ? QStringLiteral(", complete") : QString()));
}

void ClassroomServer::handleOnlineState(ClientLink *link)
{
    Room *r = room(link->lessonId, true);
    sendServerMessage(link, QStringLiteral("0"), m_config.serverId,
                      CommandText::server(QStringLiteral("onlineState"), QJsonArray::fromStringList(r->order)),
                      QStringLiteral("online state"));
    // A client that enters a running lesson learns it from a fresh start notice.
    if (r->classStarted)
        sendServerMessage(link, QStringLiteral("0"), m_config.serverId,
                          CommandText::server(QStringLiteral("startClass"),
                                     QJsonObject{{QStringLiteral("totalTime"), QString::number((now() - r->startedAt) / 1000)}}),
                          QStringLiteral("class running"));
}

void ClassroomServer::handleStartClass(ClientLink *link, const QJsonObject &message)
{
    Room *r = room(link->lessonId, true);
    if (r->classStarted) {
        sendServerMessage(link, QStringLiteral("0"), m_config.serverId,
                          CommandText::server(QStringLiteral("startClass"),
                                     QJsonObject{{QStringLiteral("totalTime"), QString::number((now() - r->startedAt) / 1000)}}),
                          QStringLiteral("class running"));
        return;
    }
    Q_UNUSED(message)
    startClass(link->lessonId, link->userId);
}

void ClassroomServer::handleExit(ClientLink *link)
{
    leaveRoom(link, QStringLiteral("exitRoom"));
}

void ClassroomServer::relay(ClientLink *link, const QString &sequence, const QString &body)
{
    Room *r = room(link->lessonId, true);
    if (sequence == QLatin1String("0")) {
        broadcast(r, link, QStringLiteral("0"), link->userId, body, QStringLiteral("relay"));
        return;
    }
    Room::Entry e{r->nextIndex++, link->userId, now(), body};
    r->history << e;
    broadcast(r, link, QString::number(e.index), e.sender, body, QStringLiteral("relay"));
}

// --- Outgoing ---------------------------------------------------------------

QString ClassroomServer::responseBody(const QString &sequence)
{
    return CommandText::server(QStringLiteral("response"), QJsonObject{{QStringLiteral("currentIndex"), sequence}});
}

void ClassroomServer::acknowledge(ClientLink *link, const QString &sequence)
{
    if (m_faults.withholdAcks) {
        record(WireEvent::Out, link, sequence, QStringLiteral("fault: acknowledgement withheld"));
        return;
    }
    const QString body = responseBody(sequence);
    if (m_faults.ackDelayMs <= 0) {
        sendServerMessage(link, QStringLiteral("0"), m_config.serverId, body, QStringLiteral("ack"));
        return;
    }
    QPointer<ClientLink> guard(link);
    QTimer::singleShot(m_faults.ackDelayMs, this, [this, guard, body] {
        if (guard && m_links.contains(guard.data()))
            sendServerMessage(guard.data(), QStringLiteral("0"), m_config.serverId, body, QStringLiteral("ack (delayed)"));
    });
}

void ClassroomServer::sendServerMessage(ClientLink *link, const QString &sequence, const QString &sender,
                                        const QString &body, const QString &note)
{
    const QString textToSend = WireCodec::buildServerEnvelope(sequence, sender, now(), body);
    sendText(link, textToSend, note, sequence != QLatin1String("0"));
}

void ClassroomServer::sendText(ClientLink *link, const QString &message, const QString &note, bool numbered)
{
    const int copies = numbered && m_faults.duplicateMessages ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        record(WireEvent::Out, link, message, i == 0 ? note : note + QStringLiteral(" (duplicate)"));
        if (link->transport == WireEvent::Tcp) {
            writeTcp(link, WireCodec::encodeServerLine(message));
        } else {
            link->pendingDatagram << message;
            if (!m_config.coalesceUdp) {
                flushUdp(link);
            } else if (link->pendingDatagram.size() == 1) {
                QPointer<ClientLink> guard(link);
                QTimer::singleShot(0, this, [this, guard] {
                    if (guard)
                        flushUdp(guard.data());
                });
            }
        }
    }
}

void ClassroomServer::writeTcp(ClientLink *link, const QByteArray &bytes)
{
    if (!link->socket)
        return;
    if (m_faults.splitLines <= 0 && link->pendingWrite.isEmpty()) {
        link->socket->write(bytes);
        link->socket->flush();
        return;
    }
    // Split writes: one piece per timer tick, so the client reads them apart.
    link->pendingWrite += bytes;
    if (!link->splitTimer) {
        link->splitTimer = new QTimer(link);
        link->splitTimer->setInterval(2);
        connect(link->splitTimer, &QTimer::timeout, this, [link, this] {
            const int piece = m_faults.splitLines > 0 ? m_faults.splitLines : link->pendingWrite.size();
            link->socket->write(link->pendingWrite.left(piece));
            link->socket->flush();
            link->pendingWrite.remove(0, piece);
            if (link->pendingWrite.isEmpty())
                link->splitTimer->stop();
        });
    }
    if (!link->splitTimer->isActive())
        link->splitTimer->start();
}

void ClassroomServer::flushUdp(ClientLink *link)
{
    if (link->pendingDatagram.isEmpty() || !link->udpSocket)
        return;
    link->udpSocket->writeDatagram(WireCodec::encodeServerDatagram(link->pendingDatagram), link->peerAddress, link->peerPort);
    link->pendingDatagram.clear();
}

void ClassroomServer::broadcast(Room *r, ClientLink *except, const QString &sequence, const QString &sender,
                                const QString &body, const QString &note)
{
    for (const QString &userId : qAsConst(r->order)) {
        ClientLink *member = r->members.value(userId);
        if (member && member != except)
            sendServerMessage(member, sequence, sender, body, note);
    }
}

void ClassroomServer::leaveRoom(ClientLink *link, const QString &notice)
{
    if (!link->member)
        return;
    link->member = false;
    Room *r = room(link->lessonId, false);
    if (!r || r->members.value(link->userId) != link)
        return;
    r->members.remove(link->userId);
    r->order.removeAll(link->userId);
    broadcast(r, link, QStringLiteral("0"), m_config.serverId,
              CommandText::server(notice, QJsonObject{{QStringLiteral("userId"), link->userId}}), notice);
}

void ClassroomServer::closeLink(ClientLink *link)
{
    if (!m_links.contains(link))
        return;
    leaveRoom(link, QStringLiteral("disconnect"));
    m_links.removeAll(link);
    if (link->socket) {
        link->socket->disconnect(this);
        link->socket->abort();
    }
    link->deleteLater();
}

void ClassroomServer::record(WireEvent::Direction direction, ClientLink *link, const QString &message, const QString &note)
{
    WireEvent e;
    e.id = m_nextEventId++;
    e.at = QDateTime::currentDateTime();
    e.direction = direction;
    e.transport = link->transport;
    const ListenerSockets *l = m_listeners.value(link->listenerIndex);
    if (l)
        e.listener = link->transport == WireEvent::Tcp ? l->tcpName() : l->udpName();
    e.peer = link->peer();
    e.userId = link->userId;
    e.lessonId = link->lessonId;
    e.text = message;
    e.note = note;
    m_events << e;
    trace(e);
    emit messageRecorded(e);
}

void ClassroomServer::trace(const WireEvent &e) const
{
    // SANDBOX_TRACE=1 prints the wire in tests that run the server in-process.
    static const bool enabled = qEnvironmentVariableIntValue("SANDBOX_TRACE") != 0;
    if (enabled)
        qDebug().noquote() << "ClassroomServer:" << e.describe();
}

void ClassroomServer::recordRaw(WireEvent::Direction direction, WireEvent::Transport transport, const QString &listener,
                                const QString &peer, const QString &message, const QString &note)
{
    WireEvent e;
    e.id = m_nextEventId++;
    e.at = QDateTime::currentDateTime();
    e.direction = direction;
    e.transport = transport;
    e.listener = listener;
    e.peer = peer;
    e.text = message;
    e.note = note;
    m_events << e;
    trace(e);
    emit messageRecorded(e);
}

// --- Rooms and orders -------------------------------------------------------

Room *ClassroomServer::room(const QString &lessonId, bool create)
{
    Room *r = m_rooms.value(lessonId);
    if (!r && create) {
        r = new Room;
        r->lessonId = lessonId;
        m_rooms.insert(lessonId, r);
    }
    return r;
}

ClientLink *ClassroomServer::linkOf(const QString &userId) const
{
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
    Room *r = room(lessonId, true);
    Room::Entry e{r->nextIndex++, senderId.isEmpty() ? m_config.serverId : senderId, now(), body};
    r->history << e;
    return e.index;
}

int ClassroomServer::pushCommand(const QString &lessonId, const QString &body, const QString &senderId)
{
    const int index = appendHistory(lessonId, senderId, body);
    Room *r = room(lessonId, false);
    const Room::Entry &e = r->history.last();
    broadcast(r, nullptr, QString::number(index), e.sender, body, QStringLiteral("push"));
    return index;
}

QStringList ClassroomServer::history(const QString &lessonId) const
{
    QStringList list;
    if (const Room *r = m_rooms.value(lessonId))
        for (const auto &e : r->history)
            list << r->envelope(e);
    return list;
}

QStringList ClassroomServer::members(const QString &lessonId) const
{
    const Room *r = m_rooms.value(lessonId);
    return r ? r->order : QStringList();
}

bool ClassroomServer::classStarted(const QString &lessonId) const
{
    const Room *r = m_rooms.value(lessonId);
    return r && r->classStarted;
}

void ClassroomServer::startClass(const QString &lessonId, const QString &senderId)
{
    Room *r = room(lessonId, true);
    if (r->classStarted)
        return;
    r->classStarted = true;
    r->startedAt = now();
    pushCommand(lessonId, CommandText::server(QStringLiteral("startClass"), QJsonObject{{QStringLiteral("totalTime"), QStringLiteral("0")}}),
                senderId);
}

bool ClassroomServer::orderMove(const QString &userId, const QString &address, quint16 port)
{
    ClientLink *link = linkOf(userId);
    if (!link)
        return false;
    sendServerMessage(link, QStringLiteral("0"), m_config.serverId,
                      CommandText::server(QStringLiteral("changeCmd"), QJsonObject{{QStringLiteral("cmd"), QStringLiteral("server")},
                                                                          {QStringLiteral("data"), address},
                                                                          {QStringLiteral("port"), QString::number(port)}}),
                      QStringLiteral("move order"));
    return true;
}

int ClassroomServer::orderSupplier(const QString &supplier)
{
    int told = 0;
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
    sendText(link, message, QStringLiteral("raw"), false);
    return true;
}

bool ClassroomServer::sendGarbage(const QString &userId)
{
    ClientLink *link = linkOf(userId);
    if (!link)
        return false;
    if (link->transport == WireEvent::Tcp) {
        // Not Base64 at all, then valid Base64 of text that is no message.
        record(WireEvent::Out, link, QStringLiteral("%%% not base64 %%%"), QStringLiteral("fault: garbage line"));
        writeTcp(link, QByteArrayLiteral("%%% not base64 %%%\n"));
        record(WireEvent::Out, link, QStringLiteral("{"), QStringLiteral("fault: garbage line"));
        writeTcp(link, WireCodec::encodeServerLine(QStringLiteral("{")));
    } else if (link->udpSocket) {
        // A record claiming more bytes than the datagram holds, then one without its line feed.
        QByteArray tooLong = WireCodec::encodeServerRecord(QStringLiteral("0#{0:0}#{}"));
        tooLong[0] = static_cast<char>(0xFF);
        QByteArray noFeed = WireCodec::encodeServerRecord(QStringLiteral("0#{0:0}#{}"));
        noFeed[noFeed.size() - 1] = 'X';
        record(WireEvent::Out, link, QString::fromLatin1(tooLong.toHex()), QStringLiteral("fault: garbage datagram"));
        link->udpSocket->writeDatagram(tooLong, link->peerAddress, link->peerPort);
        record(WireEvent::Out, link, QString::fromLatin1(noFeed.toHex()), QStringLiteral("fault: garbage datagram"));
        link->udpSocket->writeDatagram(noFeed, link->peerAddress, link->peerPort);
    }
    return true;
}

bool ClassroomServer::dropLink(const QString &userId)
{
    ClientLink *link = linkOf(userId);
    if (!link)
        return false;
    record(WireEvent::Out, link, QString(), QStringLiteral("link dropped"));
    closeLink(link);
    return true;
}

bool ClassroomServer::waitFor(const std::function<bool(const WireEvent &)> &match, int timeoutMs)
{
    for (const auto &e : qAsConst(m_events))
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
    return waitFor([&](const WireEvent &e) { return e.direction == WireEvent::In && e.text.contains(fragment); }, timeoutMs);
}
