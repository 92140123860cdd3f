/*
 * Runs ZQTCPSocket against a real loopback peer: a QTcpServer in TCP mode, or a QUdpSocket the
 * test binds itself in UDP mode. StudentData's m_socketFlag picks the mode. init listens on a free
 * local port, points StudentData at it and shortens LinkTimings so that reconnects, heartbeats and
 * the UDP watchdog fire well within test timeouts. Each test adjusts the data first and then calls
 * makeSocket. Peer writes are encoded with LinkCodec and checked against readMsg emissions. What
 * the socket sends is read at the peer and decoded back. cleanup destroys the socket before the
 * server it talks to.
 */
#include "connection/linkcodec.h"
#include "connection/messageformat.h"
#include "connection/zqtcpsocket.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

// The transport against a bare loopback peer: framing, ordering, bad input,
// drops and the UDP cycle.
class TstZQTCPSocket : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tcpConnectDeliversReLoginFirst();
    void tcpLinesInOrderAndSplit();
    void tcpBadLinesAreDroppedAlone();
    void tcpOverlongLineIsDropped();
    void tcpSendAddsIdsAndFrames();
    void tcpDropReconnects();
    void tcpFirstConnectFailure();
    void udpCycle();
    void udpWatchdogAfterFinishStopsHeartbeat();
    void udpDatagramsFromOthersAreDropped_data();
    void udpDatagramsFromOthersAreDropped();

private:
    bool connectAndWait();
    QTcpSocket *acceptPeer();
    QByteArray readPeerLine(QTcpSocket *peer);
    void makeSocket(bool tcp);

    // Fields are rebuilt by init for every test; m_timings is copied into each socket when
    // makeSocket runs.
    QTemporaryDir m_dir;
    std::unique_ptr<StudentData> m_data;
    std::unique_ptr<TemporaryParameter> m_params;
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<ZQTCPSocket> m_socket;
    LinkTimings m_timings;
};

void TstZQTCPSocket::init()
{
    m_data = std::make_unique<StudentData>(m_dir.path());
    m_params = std::make_unique<TemporaryParameter>();
    m_server = std::make_unique<QTcpServer>();
    // If no local port can be bound, the QVERIFY in init stops the test.
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
    m_data->m_address = QStringLiteral("127.0.0.1");
    // The system picks the port, so parallel runs do not collide.
    m_data->m_port = m_server->serverPort();
    // Ids 77 and 5005 are what sendMsg must append as userId and lessonId.
    m_data->m_selfUser.id = QStringLiteral("77");
    m_data->m_teacher.id = QStringLiteral("77");
    m_data->m_lessonId = QStringLiteral("5005");
    m_timings = LinkTimings();
    // All values are milliseconds: reconnect after 50, heartbeat every 100, and the UDP watchdog
    // after 300 silent ms; udpPollMs keeps its default.
    m_timings.reconnectMs = 50;
    m_timings.firstConnectWaitMs = 1000;
    m_timings.reconnectWaitMs = 500;
    m_timings.heartbeatMs = 100;
    m_timings.udpWatchdogMs = 300;
}

void TstZQTCPSocket::cleanup()
{
    m_socket.reset();
    m_server.reset();
}

void TstZQTCPSocket::makeSocket(bool tcp)
{
    // true selects TCP and false selects UDP, as the tests' calls show.
    m_data->m_socketFlag = tcp;
    m_socket = std::make_unique<ZQTCPSocket>(m_data.get(), m_params.get(), m_timings);
}

bool TstZQTCPSocket::connectAndWait()
{
    // The connection comes up from the event loop: connectNow() never waits.
    QSignalSpy up(m_socket.get(), &ZQTCPSocket::hasNetConnects);
    m_socket->connectNow();
    // The count covers an emission already made inside connectNow; otherwise it waits up to 3 s
    // and returns false on timeout.
    return up.count() > 0 || up.wait(3000);
}

QTcpSocket *TstZQTCPSocket::acceptPeer()
{
    // Waits up to 2 s; a null return is caught by each caller's QVERIFY.
    if (!m_server->hasPendingConnections())
        m_server->waitForNewConnection(2000);
    return m_server->nextPendingConnection();
}

QByteArray TstZQTCPSocket::readPeerLine(QTcpSocket *peer)
{
    QElapsedTimer timer;
    timer.start();
    // Polls every 5 ms for up to 3 s; on timeout readLine returns whatever is buffered, possibly
    // nothing.
    while (!peer->canReadLine() && timer.elapsed() < 3000)
        QTest::qWait(5);
    return peer->readLine();
}

void TstZQTCPSocket::tcpConnectDeliversReLoginFirst()
{
    makeSocket(true);
    QSignalSpy read(m_socket.get(), &ZQTCPSocket::readMsg);
    QSignalSpy online(m_socket.get(), &ZQTCPSocket::hasNetConnects);
    QVERIFY(connectAndWait());
    // The re-login notice is emitted locally as the first message, alongside one
    // hasNetConnects(true).
    QCOMPARE(read.count(), 1);
    QCOMPARE(read.at(0).at(0).toString(), MessageFormat::reLoginNotice());
    QCOMPARE(online.count(), 1);
    QCOMPARE(online.at(0).at(0).toBool(), true);
    QVERIFY(m_socket->isHeartbeatRunning());
}

void TstZQTCPSocket::tcpLinesInOrderAndSplit()
{
    makeSocket(true);
    QVERIFY(connectAndWait());
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    QSignalSpy read(m_socket.get(), &ZQTCPSocket::readMsg);

    // Framing the socket expects: scrambled UTF-8, base64, then a line feed.
    const auto line = [](const QString &m) { return LinkCodec::scramble(m.toUtf8()).toBase64() + '\n'; };
    // Two messages in one write come out as two, in order.
    peer->write(line(QStringLiteral("1#{9:1}#{\"a\":1}")) + line(QStringLiteral("2#{9:2}#{\"b\":2}")));
    QTRY_COMPARE(read.count(), 2);
    QCOMPARE(read.at(0).at(0).toString(), QStringLiteral("1#{9:1}#{\"a\":1}"));
    QCOMPARE(read.at(1).at(0).toString(), QStringLiteral("2#{9:2}#{\"b\":2}"));

    // A message split across two writes comes out once, after its line feed.
    const QByteArray third = line(QStringLiteral("3#{9:3}#{\"c\":\"掉线\"}"));
    // Seven bytes of base64 with no line feed; the 50 ms pause shows nothing is emitted early.
    peer->write(third.left(7));
    peer->flush();
    QTest::qWait(50);
    QCOMPARE(read.count(), 2);
    peer->write(third.mid(7));
    QTRY_COMPARE(read.count(), 3);
    // The non-ASCII text must survive the UTF-8 round trip.
    QCOMPARE(read.at(2).at(0).toString(), QStringLiteral("3#{9:3}#{\"c\":\"掉线\"}"));
}

void TstZQTCPSocket::tcpBadLinesAreDroppedAlone()
{
    makeSocket(true);
    QVERIFY(connectAndWait());
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    QSignalSpy read(m_socket.get(), &ZQTCPSocket::readMsg);
    // A line that is not base64 and an empty line must both be skipped, while the third line still
    // arrives, so exactly one emission is expected.
    peer->write("@@not base64@@\n\n" + LinkCodec::scramble("0#{1:2}#{}").toBase64() + '\n');
    QTRY_COMPARE(read.count(), 1);
    QCOMPARE(read.at(0).at(0).toString(), QStringLiteral("0#{1:2}#{}"));
}

void TstZQTCPSocket::tcpOverlongLineIsDropped()
{
    makeSocket(true);
    QVERIFY(connectAndWait());
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    QSignalSpy read(m_socket.get(), &ZQTCPSocket::readMsg);
    const QByteArray good = LinkCodec::scramble("5#{1:2}#{\"ok\":1}").toBase64() + '\n';
    // A line that never ends must not grow the buffer for ever; the line is
    // dropped up to its line feed and what follows still arrives.
    peer->write(good);
    const QByteArray chunk(1024 * 1024, 'A');
    // Writes two more 1 MiB chunks than kMaxReadBuffer holds, so the limit is surely passed; the
    // waits and event processing let the socket read as data arrives.
    for (int i = 0; i < ZQTCPSocket::kMaxReadBuffer / chunk.size() + 2; ++i) {
        peer->write(chunk);
        peer->waitForBytesWritten(1000);
        QCoreApplication::processEvents();
    }
    // "AAAA\n" ends the overlong line, and the good line after it must decode exactly like the
    // first.
    peer->write("AAAA\n" + good);
    QTRY_COMPARE_WITH_TIMEOUT(read.count(), 2, 10000);
    QCOMPARE(read.at(0).at(0).toString(), read.at(1).at(0).toString());
}

void TstZQTCPSocket::tcpSendAddsIdsAndFrames()
{
    makeSocket(true);
    QVERIFY(connectAndWait());
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    m_params->m_enterFlag = QStringLiteral("N");
    m_socket->sendMsg(QStringLiteral("{\"a\":\"b\"}"));
    const QByteArray line = readPeerLine(peer);
    // The frame starts with the three bytes "AES"; the rest, without its line feed, decodes to the
    // object with userId and lessonId added inside it.
    QVERIFY(line.startsWith("AES"));
    QCOMPARE(LinkCodec::decodeTcpLine(line.mid(3).trimmed()),
             QStringLiteral("{\"a\":\"b\",\"userId\":\"77\",\"lessonId\":\"5005\"}"));
    // The heartbeat goes out on its own.
    const QByteArray beat = readPeerLine(peer);
    QVERIFY(LinkCodec::decodeTcpLine(beat.mid(3).trimmed()).startsWith(QStringLiteral("0#{\"command\":\"heartBeat\"")));
}

void TstZQTCPSocket::tcpDropReconnects()
{
    makeSocket(true);
    QSignalSpy online(m_socket.get(), &ZQTCPSocket::hasNetConnects);
    QSignalSpy read(m_socket.get(), &ZQTCPSocket::readMsg);
    QVERIFY(connectAndWait());
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    // A reset from the peer must give hasNetConnects(false) and set the enter flag to "R".
    peer->abort();
    QTRY_COMPARE(online.count(), 2);
    QCOMPARE(online.at(1).at(0).toBool(), false);
    QCOMPARE(m_params->m_enterFlag, QStringLiteral("R"));
    // The reconnect timer brings the link back and re-login is announced.
    QTRY_COMPARE(online.count(), 3);
    QCOMPARE(online.at(2).at(0).toBool(), true);
    // The second readMsg is a fresh re-login notice after the reconnect.
    QCOMPARE(read.count(), 2);
    QCOMPARE(read.at(1).at(0).toString(), MessageFormat::reLoginNotice());
}

void TstZQTCPSocket::tcpFirstConnectFailure()
{
    m_server->close();   // nothing listens on the port any more
    makeSocket(true);
    QSignalSpy failed(m_socket.get(), &ZQTCPSocket::tcpConnectFail);
    QSignalSpy read(m_socket.get(), &ZQTCPSocket::readMsg);
    // connectNow itself returns false at once.
    QVERIFY(!m_socket->connectNow());
    // Reported from the event loop, so whoever reacts (the address switch)
    // does not run inside the attempt.
    QCOMPARE(failed.count(), 0);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(read.count(), 0);
    // After the failure the socket is no longer in a connecting state.
    QVERIFY(!m_socket->isConnecting());
}

void TstZQTCPSocket::udpCycle()
{
    QUdpSocket server;
    // Port 0 lets the system choose a free port, which is then handed to the socket as m_udpPort.
    QVERIFY(server.bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_data->m_udpPort = server.localPort();
    makeSocket(false);
    QSignalSpy read(m_socket.get(), &ZQTCPSocket::readMsg);
    QSignalSpy online(m_socket.get(), &ZQTCPSocket::hasNetConnects);
    // In UDP mode connectNow returns false, yet the notice and the online signal are already
    // emitted when it returns, with no wait.
    QVERIFY(!m_socket->connectNow());
    QCOMPARE(read.count(), 1);
    QCOMPARE(read.at(0).at(0).toString(), MessageFormat::reLoginNotice());
    QCOMPARE(online.count(), 1);

    m_socket->sendMsg(QStringLiteral("2#{\"x\":\"y\"}"));
    QTRY_VERIFY(server.hasPendingDatagrams());
    QHostAddress from;
    quint16 fromPort = 0;
    QByteArray datagram(int(server.pendingDatagramSize()), '\0');
    server.readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
    // Drops the first 14 bytes and the last byte of the datagram before unscrambling.
    QCOMPARE(QString::fromUtf8(LinkCodec::unscramble(datagram.mid(14, datagram.size() - 15))),
             QStringLiteral("2#{\"x\":\"y\",\"userId\":\"77\",\"lessonId\":\"5005\"}"));

    // Two records in one datagram; the unnumbered one is acknowledged.
    const QString first = QStringLiteral("0#{9:1}#{\"command\":\"cursor\"}");
    const QString second = QStringLiteral("4#{9:2}#{\"command\":\"trail\"}");
    // Two records packed into one datagram must come out as two messages, in order.
    server.writeDatagram(LinkCodec::encodeUdpRecord(first) + LinkCodec::encodeUdpRecord(second), from, fromPort);
    QTRY_COMPARE(read.count(), 3);
    QCOMPARE(read.at(1).at(0).toString(), first);
    QCOMPARE(read.at(2).at(0).toString(), second);
    bool acknowledged = false;
    QTRY_VERIFY(server.hasPendingDatagrams());
    // Drains every pending datagram, heartbeats included; any one that starts like the
    // acknowledgement without its last character counts.
    while (server.hasPendingDatagrams()) {
        QByteArray d(int(server.pendingDatagramSize()), '\0');
        server.readDatagram(d.data(), d.size());
        acknowledged |= QString::fromUtf8(LinkCodec::unscramble(d.mid(14, d.size() - 15)))
                            .startsWith(MessageFormat::udpAcknowledgement().chopped(1));
    }
    QVERIFY(acknowledged);

    // Silence past the watchdog counts as a drop and restarts the cycle.
    QTRY_VERIFY(online.count() >= 3);
    QCOMPARE(online.at(1).at(0).toBool(), false);
    QCOMPARE(online.at(2).at(0).toBool(), true);
    QCOMPARE(m_params->m_enterFlag, QStringLiteral("R"));
}

void TstZQTCPSocket::udpWatchdogAfterFinishStopsHeartbeat()
{
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_data->m_udpPort = server.localPort();
    makeSocket(false);
    QSignalSpy online(m_socket.get(), &ZQTCPSocket::hasNetConnects);
    m_socket->connectNow();
    // With the lesson finished, the watchdog's drop must not be followed by a restart.
    m_params->m_lessonFinished = true;
    QTRY_COMPARE(online.count(), 2);
    QCOMPARE(online.at(1).at(0).toBool(), false);
    QVERIFY(!m_socket->isHeartbeatRunning());
    QVERIFY(!m_socket->isUdpRunning());
    // Nothing more is sent once the lesson is over.
    while (server.hasPendingDatagrams()) {
        QByteArray d(int(server.pendingDatagramSize()), '\0');
        server.readDatagram(d.data(), d.size());
    }
    // Three heartbeat periods of silence and no new online signal show that nothing was restarted.
    QTest::qWait(3 * m_timings.heartbeatMs);
    QVERIFY(!server.hasPendingDatagrams());
    QCOMPARE(online.count(), 2);
}

void TstZQTCPSocket::udpDatagramsFromOthersAreDropped_data()
{
    // In each row the forger differs from the real server in address or in port, so a match on
    // only one of them must not be enough.
    QTest::addColumn<QString>("forgerAddress");
    QTest::addColumn<bool>("serverPort");   // the forger sends from the server's port number
    QTest::addColumn<QString>("message");
    const QString move = QStringLiteral(
        "0#{1:1}#{\"domain\":\"server\",\"command\":\"changeCmd\",\"content\":{\"cmd\":\"server\",\"data\":\"127.0.0.9\",\"port\":\"9\"}}");
    const QString stroke = QStringLiteral("5#{9:1}#{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{}}");
    QTest::newRow("server move from another local port") << "127.0.0.1" << false << move;
    QTest::newRow("stroke from another local port") << "127.0.0.1" << false << stroke;
    QTest::newRow("server move from another loopback address, same port") << "127.0.0.2" << true << move;
}

void TstZQTCPSocket::udpDatagramsFromOthersAreDropped()
{
    QFETCH(QString, forgerAddress);
    QFETCH(bool, serverPort);
    QFETCH(QString, message);
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_data->m_udpPort = server.localPort();
    QUdpSocket forger;
    // Binds the forger either to the server's own port number or to any free port, as the row
    // says.
    QVERIFY(forger.bind(QHostAddress(forgerAddress), serverPort ? server.localPort() : 0));
    makeSocket(false);
    QSignalSpy read(m_socket.get(), &ZQTCPSocket::readMsg);
    m_socket->connectNow();
    QCOMPARE(read.count(), 1);   // the local re-login notice

    // The client's own address, as the server learns it.
    m_socket->heartBeat();
    QTRY_VERIFY(server.hasPendingDatagrams());
    QHostAddress client;
    quint16 clientPort = 0;
    QByteArray datagram(int(server.pendingDatagramSize()), '\0');
    server.readDatagram(datagram.data(), datagram.size(), &client, &clientPort);

    // The forger aims at the client's port, and the datagram must actually leave.
    QVERIFY(forger.writeDatagram(LinkCodec::encodeUdpRecord(message), QHostAddress::LocalHost, clientPort) > 0);
    // Waits five UDP poll periods plus 50 ms; the count must still be just the notice.
    QTest::qWait(5 * m_timings.udpPollMs + 50);
    QCOMPARE(read.count(), 1);

    // The server itself is still heard.
    server.writeDatagram(LinkCodec::encodeUdpRecord(message), client, clientPort);
    QTRY_COMPARE(read.count(), 2);
    QCOMPARE(read.at(1).at(0).toString(), message);
}

// Runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TstZQTCPSocket)
#include "tst_zqtcpsocket.moc"
