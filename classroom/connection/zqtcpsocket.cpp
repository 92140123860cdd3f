#include "zqtcpsocket.h"

#include "shell/processglobals.h"

#include "messageformat.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "linkcodec.h"

#include <QDebug>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <sys/socket.h>

ZQTCPSocket::ZQTCPSocket(QObject *parent)
    : ZQTCPSocket(StudentData::instance(), TemporaryParameter::instance(), LinkTimings(), parent)
{
}

ZQTCPSocket::ZQTCPSocket(StudentData *data, TemporaryParameter *params, const LinkTimings &timings, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_params(params)
    , m_timings(timings)
    , m_heartbeatTimer(new QTimer(this))
    , m_reconnectTimer(new QTimer(this))
    , m_tcpSocket(new QTcpSocket(this))
    , m_tcpMode(data->m_socketFlag)
    , m_udpSocket(new QUdpSocket(this))
    , m_udpHeartbeatTimer(new QTimer(this))
    , m_udpPollTimer(new QTimer(this))
    , m_udpWatchdog(new QTimer(this))
    , m_connectWait(new QTimer(this))
{
    // Reading and drops are handled from the event loop, not from inside the
    // socket's own notification: what they trigger (a re-login, a switch to
    // another server) may abort and reconnect this very socket.
    connect(m_tcpSocket, &QTcpSocket::readyRead, this, &ZQTCPSocket::readRead, Qt::QueuedConnection);
    connect(m_tcpSocket, &QTcpSocket::connected, this, &ZQTCPSocket::onTcpConnected, Qt::QueuedConnection);
    connect(m_tcpSocket, &QTcpSocket::disconnected, this, &ZQTCPSocket::disconnected, Qt::QueuedConnection);
    connect(m_tcpSocket, &QTcpSocket::errorOccurred, this, &ZQTCPSocket::displayError, Qt::QueuedConnection);
    m_connectWait->setSingleShot(true);
    connect(m_connectWait, &QTimer::timeout, this, &ZQTCPSocket::onConnectWaitOver);

    connect(m_heartbeatTimer, &QTimer::timeout, this, &ZQTCPSocket::heartBeat);
    connect(m_reconnectTimer, &QTimer::timeout, this, &ZQTCPSocket::reConnectSlot);
    connect(m_udpHeartbeatTimer, &QTimer::timeout, this, &ZQTCPSocket::heartBeat);
    connect(m_udpPollTimer, &QTimer::timeout, this, &ZQTCPSocket::readRead);
    m_udpWatchdog->setSingleShot(true);
    connect(m_udpWatchdog, &QTimer::timeout, this, &ZQTCPSocket::disconnected);
}

ZQTCPSocket::~ZQTCPSocket()
{
    // Closing the socket while being destroyed must not report a drop upwards.
    m_tcpSocket->disconnect(this);
}

bool ZQTCPSocket::isTcpConnected() const
{
    return m_tcpSocket->state() == QAbstractSocket::ConnectedState;
}

bool ZQTCPSocket::isUdpRunning() const
{
    return m_udpPollTimer->isActive();
}

bool ZQTCPSocket::isHeartbeatRunning() const
{
    return m_tcpMode ? m_heartbeatTimer->isActive() : m_udpHeartbeatTimer->isActive();
}

bool ZQTCPSocket::isReconnectTimerRunning() const
{
    return m_reconnectTimer->isActive();
}

bool ZQTCPSocket::connectNow()
{
    if (m_closedForGood)
        return false;
    m_tcpMode = m_data->m_socketFlag;
    if (!m_tcpMode) {
        startUdpCycle();
        return false;
    }
    if (m_attempt == Attempt::First)
        return false;
    startTcpAttempt(Attempt::First, m_timings.firstConnectWaitMs);
    return isTcpConnected();
}

void ZQTCPSocket::startTcpAttempt(Attempt attempt, int waitMs)
{
    m_attempt = attempt;
    abortTcpQuietly();
    // No local bind: binding the client to the server's own endpoint makes a
    // loopback connect talk to itself when the server is down.
    m_tcpSocket->connectToHost(m_data->m_address, quint16(m_data->m_port), QIODevice::ReadWrite);
    m_connectWait->start(waitMs);
}

void ZQTCPSocket::onTcpConnected()
{
    // A connection we have aborted since may still report itself here.
    if (m_attempt == Attempt::None || m_tcpSocket->state() != QAbstractSocket::ConnectedState)
        return;
    m_connectWait->stop();
    m_attempt = Attempt::None;
    connected();
}

void ZQTCPSocket::onConnectWaitOver()
{
    if (m_attempt == Attempt::None)
        return;
    qDebug() << "ZQTCPSocket::connect: no connection to" << m_data->m_address << m_data->m_port << "within the wait"
             << m_tcpSocket->errorString();
    failTcpAttempt();
}

void ZQTCPSocket::failTcpAttempt()
{
    const Attempt attempt = m_attempt;
    m_attempt = Attempt::None;
    m_connectWait->stop();
    abortTcpQuietly();
    // Only a first connection reports its failure; reconnect attempts are
    // simply tried again by their timer.
    if (attempt == Attempt::First)
        emit tcpConnectFail();
}

void ZQTCPSocket::dropLink()
{
    if (m_closedForGood)
        return;
    if (!m_tcpMode) {
        disconnected();
        return;
    }
    if (m_attempt != Attempt::None)
        return;
    // The socket reports the drop itself, as a lost connection would.
    m_tcpSocket->abort();
    m_lines.clear();
    ++m_linkGeneration;
}

void ZQTCPSocket::newConnect()
{
    connectNow();
}

void ZQTCPSocket::startUdpCycle()
{
    stopUdpTimers();
    m_watchdogResetPending = false;
    reloadUdpTarget();
    m_udpWatchdog->start(m_timings.udpWatchdogMs);
    connected();
    m_udpHeartbeatTimer->start(m_timings.heartbeatMs);
    m_udpPollTimer->start(m_timings.udpPollMs);
}

void ZQTCPSocket::stopUdpTimers()
{
    m_udpHeartbeatTimer->stop();
    m_udpPollTimer->stop();
    m_udpWatchdog->stop();
}

void ZQTCPSocket::reloadUdpTarget()
{
    m_udpAddress = QHostAddress(m_data->m_address);
    m_udpPort = quint16(m_data->m_udpPort);
    if (m_udpAddress.isNull())
        qDebug() << "ZQTCPSocket::reloadUdpTarget: not an address:" << m_data->m_address;
}

void ZQTCPSocket::abortTcpQuietly()
{
    // An abort we ask for is not a drop: no reconnect, no "R" flag.
    const QSignalBlocker blocker(m_tcpSocket);
    m_tcpSocket->abort();
    m_lines.clear();
    ++m_linkGeneration;
}

void ZQTCPSocket::connected()
{
    m_reconnectEnabled = true;
    m_reconnectTimer->stop();
    if (m_tcpMode) {
        m_heartbeatTimer->start(m_timings.heartbeatMs);
    } else {
        m_udpHeartbeatTimer->start(m_timings.heartbeatMs);
        m_udpPollTimer->start(m_timings.udpPollMs);
    }
    emit readMsg(MessageFormat::reLoginNotice());
    emit hasNetConnects(true);
}

void ZQTCPSocket::disconnected()
{
    // Our own closing when leaving is no drop: nothing to report or retry.
    if (m_closedForGood)
        return;
    // A report from a connection we have replaced since is not a drop.
    if (m_tcpMode && m_tcpSocket->state() == QAbstractSocket::ConnectedState)
        return;
    m_params->m_enterFlag = QStringLiteral("R");
    emit hasNetConnects(false);
    if (m_tcpMode) {
        m_heartbeatTimer->stop();
        if (!m_reconnectTimer->isActive())
            m_reconnectTimer->start(m_timings.reconnectMs);
        return;
    }
    stopUdpTimers();
    m_watchdogResetPending = false;
    reloadUdpTarget();
    m_udpWatchdog->start(m_timings.udpWatchdogMs);
    if (m_params->m_lessonFinished) {
        stopUdpTimers();
        return;
    }
    // The new cycle starts once everybody has handled the drop; if the
    // handler moved the link elsewhere meanwhile, that link stands.
    const quint64 generation = m_linkGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_linkGeneration || m_tcpMode || m_closedForGood)
            return;
        connected();
        m_udpHeartbeatTimer->start(m_timings.heartbeatMs);
        m_udpPollTimer->start(m_timings.udpPollMs);
    });
}

void ZQTCPSocket::displayError(QAbstractSocket::SocketError)
{
    if (!m_tcpMode || m_closedForGood)
        return;
    // A refused or unreachable connection fails its attempt at once.
    if (m_attempt != Attempt::None && m_tcpSocket->state() != QAbstractSocket::ConnectedState) {
        const Attempt attempt = m_attempt;
        failTcpAttempt();
        if (attempt == Attempt::First)
            return;
    }
    if (m_reconnectEnabled && !m_reconnectTimer->isActive())
        m_reconnectTimer->start(m_timings.reconnectMs);
}

void ZQTCPSocket::reConnectSlot()
{
    if (m_closedForGood)
        return;
    m_tcpMode = m_data->m_socketFlag;
    if (!m_tcpMode) {
        startUdpCycle();
        return;
    }
    if (!m_reconnectEnabled || m_attempt != Attempt::None)
        return;
    startTcpAttempt(Attempt::Reconnect, m_timings.reconnectWaitMs);
}

void ZQTCPSocket::disConnect()
{
    m_reconnectEnabled = false;
    m_closedForGood = true;
    m_attempt = Attempt::None;
    m_connectWait->stop();
    qDebug() << "**********ZQTCPSocket::disConnect************" << "heartbeat" << m_heartbeatTimer->isActive()
             << "reconnect" << m_reconnectTimer->isActive() << "udpHeartbeat" << m_udpHeartbeatTimer->isActive()
             << "udpPoll" << m_udpPollTimer->isActive();
    m_reconnectTimer->stop();
    if (m_tcpMode) {
        m_heartbeatTimer->stop();
        if (m_tcpSocket->state() == QAbstractSocket::ConnectedState) {
            // Our last words (the exitRoom) go first, then only our sending
            // side closes: the room reads them and closes its end, and what
            // it still sends meanwhile is read. Closing with unread bytes
            // would reset the connection, and a reset makes the room drop
            // what it had not read yet, our exitRoom among it.
            m_tcpSocket->flush();
            ::shutdown(int(m_tcpSocket->socketDescriptor()), SHUT_WR);
            m_tcpSocket->waitForDisconnected(m_timings.disconnectWaitMs);
        }
        if (m_tcpSocket->state() != QAbstractSocket::UnconnectedState) {
            m_tcpSocket->disconnectFromHost();
            if (m_tcpSocket->state() != QAbstractSocket::UnconnectedState)
                m_tcpSocket->waitForDisconnected(m_timings.disconnectWaitMs);
        }
    } else {
        stopUdpTimers();
    }
}

void ZQTCPSocket::resetDisConnect(bool disconnetType)
{
    if (disconnetType) {
        m_heartbeatTimer->stop();
        m_reconnectTimer->stop();
        m_reconnectEnabled = false;
        m_attempt = Attempt::None;
        m_connectWait->stop();
        abortTcpQuietly();
        m_tcpSocket->close();
    } else {
        m_udpHeartbeatTimer->stop();
        m_udpPollTimer->stop();
        m_udpSocket->abort();
        m_udpSocket->close();
        m_udpWatchdog->stop();
        ++m_linkGeneration;
    }
}

void ZQTCPSocket::changeConnectProtocol()
{
    m_tcpMode = m_data->m_socketFlag;
}

void ZQTCPSocket::heartBeat()
{
    sendMsg(m_tcpMode ? MessageFormat::tcpHeartbeat() : MessageFormat::udpHeartbeat());
}

void ZQTCPSocket::sendMsg(QString msg)
{
    QString text = LinkCodec::appendIdSuffix(msg, m_data->m_selfUser.id, m_data->m_lessonId);
    text = LinkCodec::rewriteEnterRoom(text, m_params->m_enterFlag, m_data->m_logTime, m_data->m_userName,
                                        LiveRoles::platformLetter(ProcessGlobals::instance().role));
    if (m_tcpMode) {
        if (m_tcpSocket->state() != QAbstractSocket::ConnectedState) {
            qDebug() << "ZQTCPSocket::sendMsg: link is down, not sent:" << msg.left(200);
            return;
        }
        m_tcpSocket->write(LinkCodec::encodeTcpFrame(text));
        m_tcpSocket->flush();
        return;
    }
    const QByteArray datagram =
        LinkCodec::encodeUdpDatagram(text, m_data->m_teacher.id.toULongLong(), m_data->m_lessonId.toULongLong());
    if (datagram.size() > 0xffff) {
        qDebug() << "ZQTCPSocket::sendMsg: message too long for one datagram, not sent:" << datagram.size();
        return;
    }
    if (m_udpSocket->writeDatagram(datagram, m_udpAddress, m_udpPort) < 0)
        qDebug() << "ZQTCPSocket::sendMsg: datagram not sent:" << m_udpSocket->errorString();
}

void ZQTCPSocket::readRead()
{
    if (m_tcpMode)
        readTcp();
    else
        readUdp();
}

void ZQTCPSocket::readTcp()
{
    int dropped = 0;
    const QList<QByteArray> lines = m_lines.append(m_tcpSocket->readAll(), &dropped);
    if (dropped > 0)
        qDebug() << "ZQTCPSocket::readRead: line longer than" << m_lines.maxLine() << "bytes dropped";
    const quint64 generation = m_linkGeneration;
    for (const QByteArray &line : lines) {
        // A message may have replaced the link (a server move); the rest of
        // what the old link sent is not for the new one.
        if (generation != m_linkGeneration)
            break;
        if (line.isEmpty() || line == "\r")
            continue;
        bool ok = false;
        const QString message = LinkCodec::decodeTcpLine(line, &ok);
        if (!ok) {
            qDebug() << "ZQTCPSocket::readRead: line is not Base64, dropped:" << line.left(200);
            continue;
        }
        emit readMsg(message);
    }
}

void ZQTCPSocket::readUdp()
{
    while (m_udpSocket->hasPendingDatagrams()) {
        QByteArray datagram;
        datagram.resize(int(qMax<qint64>(0, m_udpSocket->pendingDatagramSize())));
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read = m_udpSocket->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        if (read < 0) {
            qDebug() << "ZQTCPSocket::readRead: datagram could not be read:" << m_udpSocket->errorString();
            continue;
        }
        // Only the server we talk to may speak on the link: anybody else
        // could move it elsewhere or feed the board. Such a datagram does not
        // even count as a sign of life.
        datagram.resize(int(read));
        const UdpDatagram reading = readServerDatagram(datagram, sender, senderPort, m_udpAddress, m_udpPort);
        if (!reading.fromServer) {
            qDebug() << "ZQTCPSocket::readRead: datagram from" << sender.toString() << senderPort
                     << "which is not the server" << m_udpAddress.toString() << m_udpPort << ", dropped";
            continue;
        }
        if (!m_udpWatchdog->isActive() || m_watchdogResetPending) {
            // The first datagram after silence counts as a fresh connection.
            m_watchdogResetPending = false;
            m_reconnectTimer->stop();
            m_reconnectEnabled = true;
            m_udpHeartbeatTimer->start(m_timings.heartbeatMs);
            m_udpPollTimer->start(m_timings.udpPollMs);
            emit readMsg(MessageFormat::reLoginNotice());
            emit hasNetConnects(true);
        }
        m_udpWatchdog->start(m_timings.udpWatchdogMs);
        if (!reading.records.complete)
            qDebug() << "ZQTCPSocket::readRead: datagram parsing ended:" << reading.records.error;
        for (const QString &message : reading.records.messages)
            deliverUpwards(message);
    }
}

void ZQTCPSocket::deliverUpwards(const QString &message)
{
    if (MessageFormat::needsUdpAcknowledgement(message))
        sendMsg(MessageFormat::udpAcknowledgement());
    emit readMsg(message);
}
