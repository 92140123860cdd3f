/*
 * A test-side classroom client that talks over either a UDP socket bound to an ephemeral localhost
 * port or a TCP connection made by open(). Incoming data passes through the WireCodec decoders
 * into the public received list, and every query (count, waitFor, commands, syncToEnd) scans that
 * list. Nothing is ever removed from it, so a query sees every message since construction.
 * Outgoing messages go through send, which appends this client's user and lesson ids before
 * framing. sendBytes skips all framing.
 */
#pragma once

#include "wirecodec.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

// A bare classroom client for tests: frames and unframes exactly as the
// wire format says, keeps every received message, and counts what it could
// not decode. No protocol logic of its own.
class RawClient : public QObject
{
public:
    // Each socket is wired up in the constructor. In UDP mode the socket binds to port 0, so the
    // system picks a free local port and the server's replies come back to it. In TCP mode nothing
    // is sent or received until open() connects.
    RawClient(bool udp, const QString &userId, const QString &lessonId, quint16 port,
              const QHostAddress &address = QHostAddress::LocalHost)
        : m_udp(udp), m_userId(userId), m_lessonId(lessonId), m_port(port), m_address(address)
    {
        if (m_udp) {
            m_udpSocket.bind(QHostAddress(QHostAddress::LocalHost), 0);
            connect(&m_udpSocket, &QUdpSocket::readyRead, this, [this] {
                while (m_udpSocket.hasPendingDatagrams()) {
                    // The buffer is sized from pendingDatagramSize, so each datagram is read whole
                    // in one call.
                    QByteArray d(static_cast<int>(m_udpSocket.pendingDatagramSize()), '\0');
                    m_udpSocket.readDatagram(d.data(), d.size());
                    ++reads;
                    // One datagram may carry several records. The messages decoded before an
                    // incomplete record are still kept, and only the datagram as a whole is
                    // counted as undecodable.
                    const auto records = WireCodec::decodeServerDatagram(d);
                    received << records.messages;
                    if (!records.complete)
                        ++undecodable;
                    if (records.messages.size() > 1)
                        ++multiRecordDatagrams;
                }
            });
        } else {
            connect(&m_tcp, &QTcpSocket::readyRead, this, [this] {
                ++reads;
                // The splitter keeps a partial line until the rest arrives in a later read. reads
                // counts readyRead signals, not lines: one read can yield zero or several lines.
                for (const QByteArray &line : m_splitter.append(m_tcp.readAll())) {
                    const auto decoded = WireCodec::decodeServerLine(line);
                    // A line that decodes but whose envelope does not split is counted as
                    // undecodable and is still stored in received.
                    if (!decoded.ok || !WireCodec::splitServerEnvelope(decoded.message).valid)
                        ++undecodable;
                    if (decoded.ok)
                        received << decoded.message;
                }
            });
        }
    }

    // UDP needs no connection, so open() succeeds at once. TCP blocks for up to 3 s waiting for
    // the connection.
    bool open()
    {
        if (m_udp)
            return true;
        m_tcp.connectToHost(m_address, m_port);
        return m_tcp.waitForConnected(3000);
    }
    bool isConnected() const { return m_udp || m_tcp.state() == QAbstractSocket::ConnectedState; }
    QTcpSocket &tcp() { return m_tcp; }

    // Sends one message the way the classroom transport does (ids appended).
    void send(const QString &envelope)
    {
        // The UDP header carries both ids as numbers. toULongLong gives 0 for an id that is not a
        // plain decimal number.
        const QString message = WireCodec::appendIds(envelope, m_userId, m_lessonId);
        if (m_udp)
            m_udpSocket.writeDatagram(WireCodec::encodeClientDatagram(m_userId.toULongLong(), m_lessonId.toULongLong(), message),
                                      m_address, m_port);
        else
            m_tcp.write(WireCodec::encodeClientLine(message));
    }
    void sendBytes(const QByteArray &bytes)
    {
        if (m_udp)
            m_udpSocket.writeDatagram(bytes, m_address, m_port);
        else
            m_tcp.write(bytes);
    }

    // The leading number before '#' is the message's sequence number. enterRoom goes as 1 and the
    // unnumbered messages below go as 0.
    void enter() { send(QStringLiteral("1#SYSTEM{\"command\":\"enterRoom\",\"content\":{\"flag\":\"N\",\"userId\":\"%1\",\"userType\":\"teacher\",\"lessonId\":\"%2\"},\"domain\":\"system\"}").arg(m_userId, m_lessonId)); }
    void sync(int sequence, const QString &from, const QString &includeSelf)
    {
        send(QStringLiteral("%1#SYSTEM{\"command\":\"synchronize\",\"content\":{\"currentIndex\":\"%2\",\"includeSelfMsg\":\"%3\"},\"domain\":\"system\"}")
                 .arg(sequence).arg(from, includeSelf));
    }
    void acknowledge(const QString &sequence)
    {
        send(QStringLiteral("0#SYSTEM{\"doamin\":\"system\",\"command\":\"response\",\"content\":{\"currentIndex\":\"%1\"}}").arg(sequence));
    }
    void heartbeat() { send(QStringLiteral("0#{\"command\":\"heartBeat\",\"domain\":\"system\"}")); }

    // This counts messages that contain the fragment, not occurrences: a message holding it twice
    // adds one.
    int count(const QString &fragment) const
    {
        int n = 0;
        for (const auto &m : received)
            n += m.contains(fragment) ? 1 : 0;
        return n;
    }
    bool waitFor(const QString &fragment, int times = 1, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return count(fragment) >= times; }, timeoutMs);
    }
    // Received messages whose body has this server command.
    QList<WireCodec::Envelope> commands(const QString &command) const
    {
        // A body that is not a JSON object gives an empty command, so it matches only a search for
        // the empty string.
        QList<WireCodec::Envelope> found;
        for (const auto &m : received) {
            const auto e = WireCodec::splitServerEnvelope(m);
            if (QJsonDocument::fromJson(e.body.toUtf8()).object().value(QLatin1String("command")).toString() == command)
                found << e;
        }
        return found;
    }
    static QJsonObject json(const WireCodec::Envelope &e) { return QJsonDocument::fromJson(e.body.toUtf8()).object(); }

    // Synchronises from the start until the answer says "complete": from
    // then on the server sends room entries live. The requests go
    // unnumbered, so no acknowledgement of them mixes with those a test
    // waits for.
    bool syncToEnd(int timeoutMs = 5000)
    {
        // round starts one past the synchronize answers already received, so earlier answers
        // cannot satisfy the wait. For example, with two earlier answers the first request waits
        // for a third. The loop gives up after round 100.
        for (int round = commands(QStringLiteral("synchronize")).size() + 1; round <= 100; ++round) {
            // The request asks from index 0 and includes the client's own messages.
            sync(0, QStringLiteral("0"), QStringLiteral("1"));
            if (!QTest::qWaitFor([&] { return commands(QStringLiteral("synchronize")).size() >= round; }, timeoutMs))
                return false;
            // Only the newest answer decides; its content.state must read complete.
            if (json(commands(QStringLiteral("synchronize")).last()).value(QLatin1String("content")).toObject()
                    .value(QLatin1String("state")).toString() == QLatin1String("complete"))
                return true;
        }
        return false;
    }

    // These fields are public so tests read and assert on them directly; nothing resets them.
    QStringList received;
    int undecodable = 0;
    int reads = 0;
    int multiRecordDatagrams = 0;

private:
    bool m_udp;
    QString m_userId;
    QString m_lessonId;
    quint16 m_port;
    QHostAddress m_address;
    QTcpSocket m_tcp;
    QUdpSocket m_udpSocket;
    // Holds an unfinished TCP line between readyRead calls.
    WireCodec::LineSplitter m_splitter;
};
