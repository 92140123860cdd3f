#include "linkfixture.h"

#include "connection/linkevents.h"
#include "connection/resetipsettingfile.h"
#include "connection/zqtcpsocket.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

namespace {

QList<QVariantMap> entries(const QJsonArray &array)
{
    QList<QVariantMap> list;
    for (const QJsonValue &value : array)
        list << value.toObject().toVariantMap();
    return list;
}

} // namespace

// Moving between classroom server addresses: the walk through the list, the
// protocol flip, the give-up, the drop count, server-ordered moves, and the
// start-up fetch of the list. Every address is a 127.x loopback listener of
// the sandbox.
class TstAddressSwitching : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void walkMovesToNextAndWraps();
    void protocolFlipsAfterOneRoundAndGivesUpAfterTwo();
    void thirdDropSwitchesTwoDoNot();
    void switchedLinkStaysUp_data();
    void switchedLinkStaysUp();
    void failedWalkKeepsLookingSlowly();
    void serverOrderedMoveEntersWithFlagC();
    void serverListFetched();
    void lateServerListIsIgnored();

private:
    bool startWithThreeAddresses();
    QString listenerName(int index, bool tcp = true) const;
    // Enter requests the server received on one listener.
    QStringList entersAt(int listenerIndex, bool tcp = true) const;

    std::unique_ptr<LinkFixture> m_fx;
};

void TstAddressSwitching::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TstAddressSwitching::cleanup()
{
    m_fx.reset();
}

bool TstAddressSwitching::startWithThreeAddresses()
{
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    options.extraAddresses = {QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QStringLiteral("127.0.0.3"))};
    return m_fx->start(options) && m_fx->server()->listeners().size() == 3;
}

QString TstAddressSwitching::listenerName(int index, bool tcp) const
{
    const ClassroomServer::Listener l = m_fx->server()->listeners().at(index);
    return QStringLiteral("%1:%2").arg(l.address.toString()).arg(tcp ? l.tcpPort : l.udpPort);
}

QStringList TstAddressSwitching::entersAt(int listenerIndex, bool tcp) const
{
    const QString name = listenerName(listenerIndex, tcp);
    return m_fx->incoming([&](const WireEvent &e) {
        return e.listener == name && e.text.contains(QStringLiteral("\"command\":\"enterRoom\""));
    });
}

void TstAddressSwitching::walkMovesToNextAndWraps()
{
    QVERIFY(startWithThreeAddresses());
    m_fx->createHandler(false);
    SocketHandler *handler = m_fx->handler.get();
    // The current address is the second of three.
    m_fx->params->m_serverList = entries(m_fx->server()->serverList());
    m_fx->data->m_address = QStringLiteral("127.0.0.2");
    m_fx->data->m_port = m_fx->server()->listeners().at(1).tcpPort;

    handler->autoChangeIp();
    QCOMPARE(m_fx->data->m_address, QStringLiteral("127.0.0.3"));
    QCOMPARE(m_fx->data->m_port, int(m_fx->server()->listeners().at(2).tcpPort));
    QTRY_COMPARE(entersAt(2).size(), 1);

    handler->autoChangeIp();
    QCOMPARE(m_fx->data->m_address, QStringLiteral("127.0.0.1"));
    QTRY_COMPARE(entersAt(0).size(), 1);
    QVERIFY(m_fx->data->m_socketFlag);
}

void TstAddressSwitching::protocolFlipsAfterOneRoundAndGivesUpAfterTwo()
{
    QVERIFY(startWithThreeAddresses());
    // Two addresses, both refusing TCP: the launch address and one more.
    m_fx->sandbox->setRefusal(1, ClassroomServer::Refusal::StopListening);
    m_fx->sandbox->setRefusal(2, ClassroomServer::Refusal::StopListening);
    m_fx->params->m_serverList = entries(m_fx->server()->serverList()).mid(1, 1);   // 127.0.0.2
    m_fx->data->m_address = QStringLiteral("127.0.0.3");
    m_fx->data->m_port = m_fx->server()->listeners().at(2).tcpPort;
    m_fx->data->m_udpPort = m_fx->server()->listeners().at(2).udpPort;
    m_fx->createHandler(true);
    SocketHandler *handler = m_fx->handler.get();
    QSignalSpy results(handler, &SocketHandler::autoChangeIpResult);
    QCOMPARE(m_fx->params->m_serverList.size(), 2);

    // First connect fails, attempts 1 and 2 use TCP and fail, attempt 3
    // flips to UDP, which has no handshake and so counts as up.
    QTRY_COMPARE(handler->switchAttempts(), 3);
    QVERIFY(!m_fx->data->m_socketFlag);
    QCOMPARE(m_fx->data->m_address, QStringLiteral("127.0.0.2"));
    QVERIFY(handler->transport()->isUdpRunning());

    handler->autoChangeIp();   // attempt 4, still UDP
    QCOMPARE(handler->switchAttempts(), 4);
    QCOMPARE(m_fx->data->m_address, QStringLiteral("127.0.0.3"));
    QVERIFY(!m_fx->data->m_socketFlag);
    QVERIFY(handler->transport()->isUdpRunning());

    handler->autoChangeIp();   // attempt 5: give up, no connection
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).toString(), QStringLiteral("autoChangeIpFail"));
    QCOMPARE(handler->switchAttempts(), 4);
    QVERIFY(!handler->transport()->isUdpRunning());
    QVERIFY(!handler->transport()->isTcpConnected());
}

void TstAddressSwitching::thirdDropSwitchesTwoDoNot()
{
    QVERIFY(startWithThreeAddresses());
    m_fx->params->m_serverList = entries(m_fx->server()->serverList()).mid(0, 2);   // .1 and .2
    m_fx->createHandler();
    SocketHandler *handler = m_fx->handler.get();
    QVERIFY(m_fx->waitEntered());
    QSignalSpy results(handler, &SocketHandler::autoChangeIpResult);
    QSignalSpy reconnecting(handler, &SocketHandler::sigAutoConnectionNetwork);

    for (int drop = 1; drop <= 2; ++drop) {
        QVERIFY(m_fx->server()->dropLink(m_fx->ownId));
        QTRY_COMPARE(entersAt(0).size(), drop + 1);
        QVERIFY(entersAt(0).last().contains(QStringLiteral("\"flag\":\"R\"")));
        QVERIFY(m_fx->waitEntered());
    }
    QCOMPARE(results.count(), 0);
    QCOMPARE(reconnecting.count(), 4);   // each drop and each return
    QCOMPARE(handler->lostLinkCount(), 2);   // a success does not reset the count

    QVERIFY(m_fx->server()->dropLink(m_fx->ownId));
    QTRY_COMPARE(entersAt(1).size(), 1);
    QVERIFY(entersAt(1).first().contains(QStringLiteral("\"flag\":\"C\"")));
    QCOMPARE(m_fx->data->m_address, QStringLiteral("127.0.0.2"));
    QCOMPARE(results.count(), 2);
    QCOMPARE(results.at(0).at(0).toString(), QStringLiteral("showAutoChangeIpview"));
    QCOMPARE(results.at(1).at(0).toString(), QStringLiteral("autoChangeIpSuccess"));
    QVERIFY(!handler->isSwitching());
    QCOMPARE(handler->lostLinkCount(), 0);
}

void TstAddressSwitching::switchedLinkStaysUp_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("tcp") << true;
    QTest::newRow("udp") << false;
}

void TstAddressSwitching::switchedLinkStaysUp()
{
    // The switch must not run inside the transport's handling of the drop:
    // over TCP the transport would then arm its reconnect against the new
    // link and enter again later; over UDP it would come up twice.
    QFETCH(bool, tcp);
    QVERIFY(startWithThreeAddresses());
    ClassroomServer::Faults faults = m_fx->server()->faults();
    faults.udpDropSilenceMs = 400;
    m_fx->server()->setFaults(faults);
    m_fx->timings.udpWatchdogMs = 300;
    m_fx->timings.heartbeatMs = 100;
    // An enter request sent into the server's silence is lost like a dropped
    // datagram; the client asks again after this long.
    m_fx->timings.handshakeMs = 1000;
    m_fx->data->m_socketFlag = tcp;
    m_fx->params->m_serverList = entries(m_fx->server()->serverList()).mid(0, 2);   // .1 and .2
    m_fx->createHandler();
    SocketHandler *handler = m_fx->handler.get();
    QVERIFY(m_fx->waitEntered());
    m_fx->server()->startClass(m_fx->lessonId);
    QTRY_VERIFY(handler->documents().classStarted());
    QSignalSpy results(handler, &SocketHandler::autoChangeIpResult);
    int upsSinceSwitch = 0;
    connect(handler->transport(), &ZQTCPSocket::hasNetConnects, handler, [&](bool online) {
        if (online && !results.isEmpty())
            ++upsSinceSwitch;
    });

    // Drops until the switch starts (a silenced UDP peer may count twice).
    for (int drop = 0; drop < 6 && results.isEmpty(); ++drop) {
        faults.dropLinkAfter = 1;   // the next message from the client
        m_fx->server()->setFaults(faults);
        QTRY_VERIFY(!handler->isEntered() || !results.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(handler->isEntered() || !results.isEmpty(), 10000);
    }
    QCOMPARE(results.value(0).value(0).toString(), QStringLiteral("showAutoChangeIpview"));
    QTRY_COMPARE(entersAt(1, tcp).size(), 1);
    QVERIFY(m_fx->waitEntered());

    // A stroke the server does not acknowledge waits on the new link.
    faults = m_fx->server()->faults();
    faults.withholdAcks = true;
    m_fx->server()->setFaults(faults);
    handler->sendCommand(LinkFixture::trail(QStringLiteral("sw0001")), true, false);
    QTRY_COMPARE(m_fx->incomingContaining(QStringLiteral("sw0001")).size(), 1);

    // Well past the reconnect and heartbeat marks, the new link is the one
    // link: entered once, up once, the stroke sent once.
    QTest::qWait(12 * qMax(m_fx->timings.reconnectMs, m_fx->timings.heartbeatMs));
    QCOMPARE(entersAt(1, tcp).size(), 1);
    QCOMPARE(upsSinceSwitch, 1);
    QVERIFY(handler->isEntered());
    QCOMPARE(m_fx->incomingContaining(QStringLiteral("sw0001")).size(), 1);
    QCOMPARE(results.last().at(0).toString(), QStringLiteral("autoChangeIpSuccess"));
}

void TstAddressSwitching::failedWalkKeepsLookingSlowly()
{
    // Every address refuses: the walk gives up, yet keeps trying the list at
    // a slow pace, and finds the server once it is back.
    QVERIFY(startWithThreeAddresses());
    for (int i = 0; i < 3; ++i)
        m_fx->sandbox->setRefusal(i, ClassroomServer::Refusal::StopListening);
    m_fx->params->m_serverList = entries(m_fx->server()->serverList()).mid(1, 1);   // .2, then the launch .1
    m_fx->timings.slowRetryMs = 200;
    m_fx->createHandler(false);
    SocketHandler *handler = m_fx->handler.get();
    QSignalSpy results(handler, &SocketHandler::autoChangeIpResult);
    QSignalSpy codes(handler, &SocketHandler::sigEnterOrSync);
    // Five attempts give up (two per protocol, then the fifth fails).
    for (int i = 0; i < 5; ++i)
        handler->autoChangeIp();
    QTRY_VERIFY(handler->isRetryingSlowly());
    QCOMPARE(results.last().at(0).toString(), QStringLiteral("autoChangeIpFail"));

    for (int i = 0; i < 3; ++i)
        m_fx->sandbox->setRefusal(i, ClassroomServer::Refusal::None);
    QVERIFY(m_fx->waitEntered(10000));
    QVERIFY(!handler->isRetryingSlowly());
    bool toldRetrying = false;
    for (const QList<QVariant> &code : codes)
        toldRetrying = toldRetrying || code.at(0).toInt() == LinkEvents::LinkRetryingSlowly;
    QVERIFY(toldRetrying);
}

void TstAddressSwitching::serverOrderedMoveEntersWithFlagC()
{
    QVERIFY(startWithThreeAddresses());
    m_fx->createHandler();
    SocketHandler *handler = m_fx->handler.get();
    QVERIFY(m_fx->waitEntered());
    const int attempts = handler->switchAttempts();
    const bool protocol = m_fx->data->m_socketFlag;

    QVERIFY(m_fx->server()->orderMove(m_fx->ownId, QStringLiteral("127.0.0.2"),
                                      m_fx->server()->listeners().at(1).tcpPort));
    QTRY_COMPARE(entersAt(1).size(), 1);
    QVERIFY(entersAt(1).first().contains(QStringLiteral("\"flag\":\"C\"")));
    QCOMPARE(m_fx->data->m_address, QStringLiteral("127.0.0.2"));
    QVERIFY(m_fx->waitEntered());
    // A move is no switch: protocol and attempt count stay.
    QCOMPARE(handler->switchAttempts(), attempts);
    QCOMPARE(m_fx->data->m_socketFlag, protocol);
}

void TstAddressSwitching::serverListFetched()
{
    QVERIFY(startWithThreeAddresses());
    ResetIpSettingFile fetcher(m_fx->sandbox->web()->base(), 5000);
    const QList<QVariantMap> list = fetcher.fetchServerList(m_fx->sandbox->launchText());
    QCOMPARE(list, entries(m_fx->server()->serverList()));
    QCOMPARE(TemporaryParameter::instance()->m_serverList, list);
    const WebRequest request = m_fx->sandbox->web()->requests(QStringLiteral("/app/netWork/getIPList")).value(0);
    QCOMPARE(request.verdict, QStringLiteral("ok"));
    QCOMPARE(request.form.value(QStringLiteral("userType")), QStringLiteral("STU"));
}

void TstAddressSwitching::lateServerListIsIgnored()
{
    QVERIFY(startWithThreeAddresses());
    WebService::Endpoint slow;
    slow.path = QStringLiteral("/app/netWork/getIPList");
    slow.rule = SigningRule::form(SigningRule::Digest::Upper);
    slow.handler = [](const WebRequest &, WebService &service) {
        QThread::msleep(600);   // on the web service's own thread
        return WebAnswer::success(service.serverList());
    };
    m_fx->sandbox->web()->addEndpoint(slow);
    TemporaryParameter::instance()->m_serverList = entries(m_fx->server()->serverList());

    ResetIpSettingFile fetcher(m_fx->sandbox->web()->base(), 150);
    QVERIFY(fetcher.fetchServerList(m_fx->sandbox->launchText()).isEmpty());
    QVERIFY(TemporaryParameter::instance()->m_serverList.isEmpty());
    // The reply that comes later changes nothing either.
    QTest::qWait(800);
    QVERIFY(TemporaryParameter::instance()->m_serverList.isEmpty());
}

QTEST_GUILESS_MAIN(TstAddressSwitching)
#include "tst_addressswitching.moc"
