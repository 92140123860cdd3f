/*
 * A scripted room member speaks the client's line protocol over TCP. Once connected it sends
 * enterRoom. Incoming lines are split, decoded and passed to handle, which acknowledges numbered
 * messages and runs synchronize rounds until "complete", then asks for onlineState. The
 * onlineState reply marks the bot entered and starts the script timer. Queued commands are sent by
 * pump one at a time, each waiting for the server's "response". m_counter numbers every outgoing
 * numbered message, sync requests included, and m_waitingAck blocks pump while any of them is
 * unanswered.
 */
#include "studentbot.h"

#include "commandtexts.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

StudentBot::StudentBot(const QString &userId, const QString &lessonId, QObject *parent)
    : QObject(parent)
    , m_userId(userId)
    , m_lessonId(lessonId)
    , m_socket(new QTcpSocket(this))
    , m_scriptTimer(new QTimer(this))
{
    // Single-shot, so that each script step can start the timer with the next step's own delay.
    m_scriptTimer->setSingleShot(true);
    connect(m_scriptTimer, &QTimer::timeout, this, &StudentBot::runNext);
    connect(m_socket, &QTcpSocket::readyRead, this, &StudentBot::onReadyRead);
    // The flags are reset on every connection, a reconnect through connectTo included, so the
    // whole handshake repeats. enterRoom always goes out as sequence "1", and m_counter starts at
    // 1, so the first sync request is numbered 2.
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_entered = false;
        m_waitingAck = false;
        const QJsonObject content{{QStringLiteral("flag"), QStringLiteral("N")},
                                  {QStringLiteral("plat"), m_plat},
                                  {QStringLiteral("userId"), m_userId},
                                  {QStringLiteral("userType"), m_userType},
                                  {QStringLiteral("lessonId"), m_lessonId},
                                  {QStringLiteral("appSource"), QStringLiteral("QIRO")}};
        const QJsonObject enter{{QStringLiteral("command"), QStringLiteral("enterRoom")},
                                {QStringLiteral("content"), content},
                                {QStringLiteral("domain"), QStringLiteral("system")}};
        sendNow(QStringLiteral("1"), QString::fromUtf8(QJsonDocument(enter).toJson(QJsonDocument::Compact)), true);
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &StudentBot::disconnected);
}

StudentBot::~StudentBot() = default;

bool StudentBot::setScript(const QString &scriptText, QStringList *errors)
{
    QStringList problems;
    m_script = BotScript::parse(scriptText, &problems);
    m_next = 0;
    if (errors)
        *errors = problems;
    return problems.isEmpty();
}

void StudentBot::connectTo(const QHostAddress &address, quint16 tcpPort)
{
    // abort drops any earlier connection at once. The splitter is cleared so that a partial line
    // from the old stream is not joined to the new one.
    m_socket->abort();
    m_splitter.clear();
    m_socket->connectToHost(address, tcpPort);
}

void StudentBot::disconnectFromServer()
{
    // Stopping the timer keeps script steps from firing while the connection closes.
    m_scriptTimer->stop();
    m_socket->disconnectFromHost();
}

void StudentBot::setSeat(const QString &userType, const QString &plat)
{
    m_userType = userType;
    m_plat = plat;
}

void StudentBot::sendCommand(const QString &body)
{
    m_queue << body;
    // Sends at once only when entered and no acknowledgement is outstanding; otherwise the body
    // waits for the next server "response".
    pump();
}

void StudentBot::onReadyRead()
{
    // Lines that fail to decode are logged and skipped, and the rest of the batch is still
    // handled.
    for (const QByteArray &line : m_splitter.append(m_socket->readAll())) {
        const auto decoded = WireCodec::decodeServerLine(line);
        if (!decoded.ok) {
            qDebug().noquote() << "StudentBot::onReadyRead: bad line" << line.left(80) << decoded.error;
            continue;
        }
        handle(decoded.message);
    }
}

void StudentBot::handle(const QString &text)
{
    // Recorded and signalled before the envelope is parsed, so received() also holds messages that
    // fail to parse.
    m_received << text;
    emit messageReceived(text);
    const auto envelope = WireCodec::splitServerEnvelope(text);
    if (!envelope.valid) {
        qDebug().noquote() << "StudentBot::handle: no envelope:" << text.left(200);
        return;
    }
    // Every numbered message is acknowledged with its sequence as currentIndex. The
    // acknowledgement itself goes out as "0", so it needs no answer. The sequence is also
    // remembered as the point later synchronize requests start from.
    if (envelope.sequence != QLatin1String("0")) {
        sendNow(QStringLiteral("0"),
                QStringLiteral("{\"doamin\":\"system\",\"command\":\"response\",\"content\":{\"currentIndex\":\"%1\"}}").arg(envelope.sequence),
                true);
        m_lastReceivedSequence = envelope.sequence;
    }
    QJsonParseError error;
    const QJsonObject body = QJsonDocument::fromJson(envelope.body.toUtf8(), &error).object();
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << "StudentBot::handle: not JSON:" << envelope.body.left(200);
        return;
    }
    const QString domain = body.value(QLatin1String("domain")).toString();
    const QString command = body.value(QLatin1String("command")).toString();
    const QJsonValue content = body.value(QLatin1String("content"));
    // It takes a fresh number and sets m_waitingAck, so no queued command is sent during sync.
    // includeSelfMsg stays "1" until the first complete sync.
    const auto requestSync = [this] {
        ++m_counter;
        m_waitingAck = true;
        sendNow(QString::number(m_counter),
                QStringLiteral("{\"command\":\"synchronize\",\"content\":{\"currentIndex\":\"%1\",\"includeSelfMsg\":\"%2\"},\"domain\":\"system\"}")
                    .arg(m_lastReceivedSequence, m_includeSelf),
                true);
    };
    if (domain == QLatin1String("server")) {
        if (command == QLatin1String("response")) {
            m_waitingAck = false;
            pump();
        } else if (command == QLatin1String("enterRoom")) {
            const QString who = content.toObject().value(QLatin1String("userId")).toString();
            // The bot's own enterRoom, unnumbered, is the server confirming its entry and starts
            // syncing; any other enterRoom names a peer.
            if (who == m_userId && envelope.sequence == QLatin1String("0"))
                requestSync();
            else
                addPeer(who);
        } else if (command == QLatin1String("exitRoom") || command == QLatin1String("disconnect")) {
            m_peers.removeAll(content.toObject().value(QLatin1String("userId")).toString());
        } else if (command == QLatin1String("synchronize")) {
            ++m_syncRounds;
            // Replayed commands are scanned only for "goto", to learn the current page; the last
            // one wins, so goto 2 then goto 5 leaves page 5.
            for (const auto &c : content.toObject().value(QLatin1String("commands")).toArray()) {
                const auto inner = WireCodec::splitServerEnvelope(c.toString());
                const QJsonObject innerBody = QJsonDocument::fromJson(inner.body.toUtf8()).object();
                if (innerBody.value(QLatin1String("command")).toString() == QLatin1String("goto"))
                    m_page = innerBody.value(QLatin1String("content")).toObject().value(QLatin1String("page")).toString().toInt();
            }
            // On "complete", later syncs leave out the bot's own messages and the online state is
            // asked for. Any other state asks for the next batch from the last sequence received.
            if (content.toObject().value(QLatin1String("state")).toString() == QLatin1String("complete")) {
                m_includeSelf = QStringLiteral("0");
                ++m_counter;
                m_waitingAck = true;
                sendNow(QString::number(m_counter), QStringLiteral("{\"command\":\"onlineState\",\"domain\":\"system\"}"), true);
            } else {
                requestSync();
            }
        } else if (command == QLatin1String("onlineState")) {
            for (const auto &id : content.toArray())
                addPeer(id.toString());
            // entered is emitted once per connection, and the script starts after its current
            // step's delay.
            if (!m_entered) {
                m_entered = true;
                emit entered();
                if (!m_script.isEmpty())
                    m_scriptTimer->start(m_script.value(m_next).delayMs);
            }
        }
    } else if (domain == QLatin1String("page") && command == QLatin1String("goto")) {
        // Live page changes from others are tracked as well, so draw and clear name the current
        // page.
        m_page = content.toObject().value(QLatin1String("page")).toString().toInt();
    }
}

void StudentBot::sendNow(const QString &sequence, const QString &body, bool system)
{
    // Without a connection the message is dropped, not queued.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const QString message = WireCodec::appendIds(WireCodec::buildClientEnvelope(sequence, body, system), m_userId, m_lessonId);
    m_socket->write(WireCodec::encodeClientLine(message));
    m_socket->flush();
}

void StudentBot::pump()
{
    // At most one numbered command is in flight at a time.
    if (!m_entered || m_waitingAck || m_queue.isEmpty())
        return;
    ++m_counter;
    m_waitingAck = true;
    // A system command ("SYSTEM{...}") keeps its marker in the envelope.
    QString body = m_queue.takeFirst();
    // Example: "SYSTEM{...startClass...}" loses its six-letter marker and is sent as "{...}" with
    // the system flag.
    const bool system = body.startsWith(QLatin1String("SYSTEM"));
    if (system)
        body.remove(0, 6);
    sendNow(QString::number(m_counter), body, system);
}

void StudentBot::addPeer(const QString &userId)
{
    // Empty, own and duplicate ids are ignored. A new peer releases a parked await-peer step at
    // once, without that step's delay.
    if (userId.isEmpty() || userId == m_userId || m_peers.contains(userId))
        return;
    m_peers << userId;
    if (m_awaitingPeer) {
        m_awaitingPeer = false;
        runNext();
    }
}

void StudentBot::runNext()
{
    if (m_next >= m_script.size())
        return;
    // The script rests on "await-peer" until another user is in the room.
    if (m_script.at(m_next).verb == QLatin1String("await-peer") && m_peers.isEmpty()) {
        m_awaitingPeer = true;
        return;
    }
    // m_next moves first, so each delay runs between one step and the next; scriptFinished follows
    // the last step.
    perform(m_script.at(m_next++));
    if (m_next < m_script.size())
        m_scriptTimer->start(m_script.at(m_next).delayMs);
    else
        emit scriptFinished();
}

void StudentBot::perform(const BotAction &action)
{
    // Captured before the action, so insert on page 3 sends page "3" and then moves the bot to 4.
    const QString page = QString::number(m_page);
    if (action.verb == QLatin1String("draw")) {
        sendCommand(trailBody(action.args));
    } else if (action.verb == QLatin1String("color")) {
        // Only later draw steps use the new colour.
        m_color = action.args.at(0).toLower();
    } else if (action.verb == QLatin1String("goto")) {
        m_page = action.args.at(0).toInt();
        sendCommand(CommandText::simple(QStringLiteral("page"), QStringLiteral("goto"), QStringLiteral("page"), QString::number(m_page)));
    } else if (action.verb == QLatin1String("insert")) {
        sendCommand(CommandText::simple(QStringLiteral("page"), QStringLiteral("insert"), QStringLiteral("page"), page));
        ++m_page;
    } else if (action.verb == QLatin1String("clear")) {
        sendCommand(CommandText::simple(QStringLiteral("draw"), QStringLiteral("clear"), QStringLiteral("page"), page));
    } else if (action.verb == QLatin1String("undo")) {
        sendCommand(CommandText::simple(QStringLiteral("draw"), QStringLiteral("undo"), QStringLiteral("pageIndex"), page));
    } else if (action.verb == QLatin1String("request-page")) {
        sendCommand(QStringLiteral("{\"domain\":\"auth\",\"command\":\"gotoPageRequest\",\"content\":{\"userId\":\"%1\",\"auth\":\"1\"}}").arg(m_userId));
    } else if (action.verb == QLatin1String("start-class")) {
        sendCommand(QStringLiteral("SYSTEM{\"command\":\"startClass\",\"content\":{\"videoType\":\"1\",\"supplier\":\"1\","
                                   "\"audioName\":\"shengwang\"},\"domain\":\"system\"}"));
    } else if (action.verb == QLatin1String("brush")) {
        if (m_peers.isEmpty()) {
            qDebug().noquote() << "StudentBot: nobody to give the brush to";
            return;
        }
        // The brush goes to the earliest added peer still in the room; the first argument is sent
        // as the auth value.
        sendCommand(QStringLiteral("{\"domain\":\"auth\",\"command\":\"control\",\"content\":{\"userId\":\"%1\",\"auth\":\"%2\"}}")
                        .arg(m_peers.constFirst(), action.args.at(0)));
    } else if (action.verb == QLatin1String("finish-class")) {
        // As the classroom sends it: unnumbered.
        sendNow(QStringLiteral("0"), QStringLiteral("{\"command\":\"finishClass\",\"domain\":\"control\"}"), false);
    } else if (action.verb == QLatin1String("send")) {
        // The rest of the line is queued as written, and a SYSTEM marker in it is still honoured
        // by pump.
        sendCommand(action.rest);
    } else if (action.verb == QLatin1String("exit")) {
        sendNow(QStringLiteral("0"), QStringLiteral("{\"domain\":\"system\",\"command\":\"exitRoom\"}"), true);
        // The 100 ms delay gives the unnumbered exitRoom time to go out before the socket closes.
        QTimer::singleShot(100, this, &StudentBot::disconnectFromServer);
    }
}

QString StudentBot::trailBody(const QStringList &points) const
{
    QList<QPointF> list;
    for (const auto &p : points)
        list << QPointF(p.section(QLatin1Char(','), 0, 0).toDouble(), p.section(QLatin1Char(','), 1, 1).toDouble());
    return CommandText::trail(list, m_color);
}
