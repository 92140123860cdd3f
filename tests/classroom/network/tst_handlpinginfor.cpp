/*
 * Tests HandlPingInfor, which fetches the signed server list, pings each line through a runner,
 * grades and stores the results, uploads them and reports delays. Each test gets a fresh sandbox
 * with a web service and a classroom server plus the second address 127.0.0.2. It also gets a
 * settings file in the fixture directory and a FakePingRunner with canned answers per address.
 * Handlers come from makeHandler, and results are read from the signals the window would receive,
 * from the settings and from the requests the sandbox recorded.
 */
#include "../connection/linkfixture.h"

#include "network/handlpinginfor.h"
#include "pingfakerunner.h"
#include "shell/settingfile.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/trailboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Builds a list in the service's shape, with port 5122 and UDP port 5120 for every address.
QJsonArray lines(const QStringList &ips)
{
    QJsonArray list;
    for (const QString &ip : ips)
        list.append(QJsonObject{{"ip", ip}, {"port", "5122"}, {"udpPort", "5120"}});
    return list;
}

} // namespace

// The network panel's handler against the sandbox's web service and
// classroom server, with a fake ping runner standing in for the system ping.
class TestHandlPingInfor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();
    void fullSweepFetchesPingsStoresAndUploads();
    void timedSweepReportsServerDelay();
    void emptyStoredListFetchesTheList();
    void longListIsMeasuredInBatches();
    void failedListRequestShowsNoLines();
    void currentLineReportsByTheSendRule();
    void choosingTheSameLineOnlySetsTheFlag();
    void launchChoiceReplacesAnOlderStoredChoice();
    void choosingAnotherLineMovesTheLink();
    void reportsTravelOverTheLinkOnceTheClassRuns();
    void monitoringStartsWithASweepAndPingsTheLineInUse();

private:
    std::unique_ptr<HandlPingInfor> makeHandler(const QString &apiHost = QString());

    // Created in init and dropped in cleanup, so each test starts from an empty sandbox and
    // settings file.
    std::unique_ptr<LinkFixture> m_fx;
    std::unique_ptr<SettingFile> m_settings;
    // Kept across tests; init clears its calls and sets the answers again.
    FakePingRunner m_fake;
};

void TestHandlPingInfor::init()
{
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    options.extraAddresses = {QHostAddress(QStringLiteral("127.0.0.2"))};
    QVERIFY(m_fx->start(options));
    const auto account = m_fx->sandbox->data()->account();
    m_fx->data->m_token = account.token;
    m_fx->data->m_apiVersion = QStringLiteral("2.4");
    m_fx->data->m_appVersion = QStringLiteral("4.01.13.131");
    m_fx->data->m_sysInfo = QStringLiteral("Debian");
    m_fx->data->m_deviceInfo = QStringLiteral("Sandbox|Demo");
    m_fx->data->m_selfUser.id = account.userId;
    m_settings = std::make_unique<SettingFile>(m_fx->dir.path());
    m_fake.clearCalls();
    m_fake.setAnswer(QStringLiteral("127.0.0.1"), FakePingRunner::summary(10, 10, 5));
    m_fake.setAnswer(QStringLiteral("127.0.0.2"), FakePingRunner::summary(10, 7, 24));
    m_fake.setAnswer(QStringLiteral("127.0.0.3"), QString());   // no statistics
}

void TestHandlPingInfor::cleanup()
{
    // The settings file lives in the fixture's directory, so it is released first.
    m_settings.reset();
    m_fx.reset();
}

std::unique_ptr<HandlPingInfor> TestHandlPingInfor::makeHandler(const QString &apiHost)
{
    HandlPingInfor::Context context;
    // An empty host means the sandbox's web service.
    context.apiHost = apiHost.isEmpty() ? m_fx->sandbox->web()->base() : apiHost;
    context.data = m_fx->data.get();
    context.params = m_fx->params.get();
    context.settings = m_settings.get();
    context.runner = &m_fake;
    return std::make_unique<HandlPingInfor>(context);
}

void TestHandlPingInfor::fullSweepFetchesPingsStoresAndUploads()
{
    WebService *web = m_fx->sandbox->web();
    web->setServerList(lines({"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    auto handler = makeHandler();
    QSignalSpy statues(handler.get(), &HandlPingInfor::sigSendAddressLostDelayStatues);
    QSignalSpy icon(handler.get(), &HandlPingInfor::sigSendCurrentNetwork);
    QSignalSpy infro(handler.get(), &HandlPingInfor::sigSendAddressLostDelayInfro);

    // One call runs the whole sweep; the statues signal marks its end.
    handler->requestSeverAddress();
    QTRY_COMPARE_WITH_TIMEOUT(statues.count(), 1, 15000);

    // The signed list request.
    const QList<WebRequest> listRequests = web->requests(QStringLiteral("/server/getCloudServerIpList"));
    QCOMPARE(listRequests.size(), 1);
    QCOMPARE(listRequests.first().verdict, QStringLiteral("ok"));
    QVERIFY(listRequests.first().params.contains(QStringLiteral("sign")));
    QCOMPARE(listRequests.first().params.value(QStringLiteral("userId")), m_fx->sandbox->data()->account().userId);

    // One ping per address, ten requests of 1000 ms each.
    QStringList targets = m_fake.targets();
    // Sorted because the pings can finish in any order.
    targets.sort();
    QCOMPARE(targets, (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    for (const auto &call : m_fake.calls()) {
        QCOMPARE(call.count, 10);
        QCOMPARE(call.waitMs, 1000);
    }

    // The line list: the line in use is ticked and drives the toolbar icon.
    QCOMPARE(statues.first().first().value<QList<QString>>(),
             (QList<QString>{"127.0.0.1=线路一:=优=127.0.0.1", "127.0.0.2=线路二:=差=0.0.0.0",
                             "127.0.0.3=线路三:=差=0.0.0.0"}));
    QCOMPARE(icon.count(), 1);
    QCOMPARE(icon.first().first().toString(), QStringLiteral("1"));
    // address=loss=delay per line, in list order.
    QCOMPARE(infro.first().first().value<QList<QString>>(),
             (QList<QString>{"127.0.0.1=0=5", "127.0.0.2=3=24", "127.0.0.3=1=1"}));

    // Persisted per address.
    QCOMPARE(m_settings->getItemLostKeys().size(), 3);
    QCOMPARE(m_settings->getLost(QStringLiteral("127.0.0.2")), QStringLiteral("3"));
    QCOMPARE(m_settings->getDelay(QStringLiteral("127.0.0.2")), QStringLiteral("24"));
    QCOMPARE(m_settings->getLost(QStringLiteral("127.0.0.3")), QStringLiteral("1"));

    // The unsigned upload with its test list.
    QVERIFY(web->waitForRequests(QStringLiteral("/device/uploadPingTest"), 1, 10000));
    const WebRequest upload = web->requests(QStringLiteral("/device/uploadPingTest")).first();
    QCOMPARE(upload.status, 200);
    QVERIFY(!upload.form.contains(QStringLiteral("sign")));
    QCOMPARE(upload.form.value(QStringLiteral("appSource")), QStringLiteral("QIRO"));
    QCOMPARE(upload.form.value(QStringLiteral("userType")), QStringLiteral("STU"));
    QCOMPARE(upload.form.value(QStringLiteral("deviceInfo")), QStringLiteral("Sandbox|Demo"));
    const QJsonArray testList = QJsonDocument::fromJson(upload.form.value(QStringLiteral("testList")).toUtf8()).array();
    QCOMPARE(testList, (QJsonArray{
        QJsonObject{{"testIp", "127.0.0.1"}, {"pingTime", "5"}, {"packetLoss", "0"}, {"pingResult", "优"}},
        QJsonObject{{"testIp", "127.0.0.2"}, {"pingTime", "24"}, {"packetLoss", "3"}, {"pingResult", "差"}},
        QJsonObject{{"testIp", "127.0.0.3"}, {"pingTime", "1"}, {"packetLoss", "1"}, {"pingResult", "差"}}}));
}

void TestHandlPingInfor::timedSweepReportsServerDelay()
{
    // Two stored loss entries form the list that requestSeverPing measures without asking the
    // service.
    m_settings->setLost(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    m_settings->setLost(QStringLiteral("127.0.0.2"), QStringLiteral("0"));
    auto handler = makeHandler();
    QSignalSpy reports(handler.get(), &HandlPingInfor::sigSendIpLostDelay);
    QSignalSpy statues(handler.get(), &HandlPingInfor::sigSendAddressLostDelayStatues);

    handler->requestSeverPing();   // the stored list: no request, one ping each
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 15000);
    // serverDelay lists every stored line with its delay, loss and grade.
    QCOMPARE(reports.first().first().toString(),
             QStringLiteral("{\"command\":\"serverDelay\",\"content\":["
                            "{\"delay\":\"5\",\"lost\":\"0\",\"result\":\"优\",\"serverIp\":\"127.0.0.1\"},"
                            "{\"delay\":\"24\",\"lost\":\"3\",\"result\":\"差\",\"serverIp\":\"127.0.0.2\"}],"
                            "\"domain\":\"system\"}"));
    QCOMPARE(statues.count(), 1);
    QCOMPARE(m_settings->getLost(QStringLiteral("127.0.0.2")), QStringLiteral("3"));
    QVERIFY(m_fx->sandbox->web()->requests(QStringLiteral("/server/getCloudServerIpList")).isEmpty());
}

void TestHandlPingInfor::longListIsMeasuredInBatches()
{
    // A hundred addresses on the runner named slow check the batching: every address is pinged
    // once and no more than 32 at a time.
    QStringList ips;
    for (int i = 1; i <= 100; ++i)
        ips << QStringLiteral("127.0.1.%1").arg(i);
    m_fx->sandbox->web()->setServerList(lines(ips));
    FakePingRunner slow;
    slow.setDefaultAnswer(FakePingRunner::summary(10, 10, 8), 20);
    HandlPingInfor::Context context;
    context.apiHost = m_fx->sandbox->web()->base();
    context.data = m_fx->data.get();
    context.params = m_fx->params.get();
    context.settings = m_settings.get();
    context.runner = &slow;
    HandlPingInfor handler(context);
    QSignalSpy statues(&handler, &HandlPingInfor::sigSendAddressLostDelayStatues);
    handler.requestSeverAddress();
    QTRY_COMPARE_WITH_TIMEOUT(statues.count(), 1, 30000);
    QCOMPARE(statues.first().first().value<QList<QString>>().size(), 100);
    QCOMPARE(slow.callCount(), 100);
    QVERIFY(slow.maxConcurrent() <= 32);
    // Past the 28 names, lines are numbered.
    QVERIFY(statues.first().first().value<QList<QString>>().at(28).contains(QStringLiteral("=线路29:=")));
}

void TestHandlPingInfor::emptyStoredListFetchesTheList()
{
    auto handler = makeHandler();
    // Nothing is stored, so getAllItemInfor fetches the list, and requestSeverPing, still with
    // nothing stored, fetches it a second time.
    handler->getAllItemInfor();
    QVERIFY(m_fx->sandbox->web()->waitForRequests(QStringLiteral("/server/getCloudServerIpList"), 1, 10000));
    handler->requestSeverPing();
    QVERIFY(m_fx->sandbox->web()->waitForRequests(QStringLiteral("/server/getCloudServerIpList"), 2, 10000));
}

void TestHandlPingInfor::failedListRequestShowsNoLines()
{
    auto handler = makeHandler(QStringLiteral("127.0.0.1:1"));   // nothing listens there
    QSignalSpy statues(handler.get(), &HandlPingInfor::sigSendAddressLostDelayStatues);
    handler->requestSeverAddress();
    QTRY_COMPARE_WITH_TIMEOUT(statues.count(), 1, 15000);
    // A failed list request still ends with one empty list and no pings.
    QVERIFY(statues.first().first().value<QList<QString>>().isEmpty());
    QCOMPARE(m_fake.callCount(), 0);
}

void TestHandlPingInfor::currentLineReportsByTheSendRule()
{
    auto handler = makeHandler();
    QSignalSpy reports(handler.get(), &HandlPingInfor::sigSendIpLostDelay);
    // Once through the worker thread and the fake runner.
    m_fake.setAnswer(QStringLiteral("127.0.0.1"), FakePingRunner::summary(10, 10, 40));
    handler->getCurrentConnectServerDelay();
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 15000);
    QCOMPARE(reports.last().first().toString(),
             QStringLiteral("{\"domain\":\"system\",\"command\":\"currentDelay\",\"content\":{\"delay\":\"40\",\"lost\":\"0\",\"serverIp\":\"127.0.0.1\"}}"));
    // Then the later measurements straight into the slot.
    const QString ip = QStringLiteral("127.0.0.1");
    // From the 40 reported first, 55 is not reported but 60 is. A loss of 1 is reported, and
    // returning to loss 0 at 61 is reported too. 62, only 1 ms off, is not reported, so 61 stays
    // the last reported delay.
    handler->onCurrentConnectServerDelay(ip, QStringLiteral("0"), QStringLiteral("55"));
    QCOMPARE(reports.count(), 1);
    handler->onCurrentConnectServerDelay(ip, QStringLiteral("0"), QStringLiteral("60"));
    QCOMPARE(reports.count(), 2);
    handler->onCurrentConnectServerDelay(ip, QStringLiteral("1"), QStringLiteral("60"));
    QCOMPARE(reports.count(), 3);
    QVERIFY(reports.last().first().toString().contains(QStringLiteral("\"lost\":\"1\"")));
    handler->onCurrentConnectServerDelay(ip, QStringLiteral("0"), QStringLiteral("61"));
    QCOMPARE(reports.count(), 4);
    handler->onCurrentConnectServerDelay(ip, QStringLiteral("0"), QStringLiteral("62"));
    QCOMPARE(reports.count(), 4);
    QCOMPARE(handler->lastReportedDelay(), 61);
}

void TestHandlPingInfor::choosingTheSameLineOnlySetsTheFlag()
{
    auto handler = makeHandler();
    QSignalSpy change(handler.get(), &HandlPingInfor::sigChangeOldIpToNew);
    handler->setSelectItemIp(QStringLiteral("127.0.0.1"));   // the line in use
    // Choosing the line in use emits no change, stores no choice and keeps the address, but still
    // marks the choice as manual.
    QCOMPARE(change.count(), 0);
    QVERIFY(m_fx->params->m_manualLineChoice);
    QCOMPARE(m_settings->getSelectItem(QStringLiteral("ipitem")), QString());
    QCOMPARE(m_fx->data->m_address, QStringLiteral("127.0.0.1"));
}

void TestHandlPingInfor::launchChoiceReplacesAnOlderStoredChoice()
{
    m_settings->setSelectItem(QStringLiteral("ipitem"), QStringLiteral("127.0.0.2"));
    m_fx->data->m_presetAddress = QStringLiteral("127.0.0.1");
    auto handler = makeHandler();
    QSignalSpy statues(handler.get(), &HandlPingInfor::sigSendAddressLostDelayStatues);
    QSignalSpy icon(handler.get(), &HandlPingInfor::sigSendCurrentNetwork);
    LineQuality::ResultMap shown;
    shown.insert(QStringLiteral("127.0.0.1"), qMakePair(QStringLiteral("0"), QStringLiteral("50")));
    shown.insert(QStringLiteral("127.0.0.2"), qMakePair(QStringLiteral("0"), QStringLiteral("5")));
    handler->onSigSendAddressLostDelayInfro(shown);
    QCOMPARE(m_settings->getSelectItem(QStringLiteral("ipitem")), QStringLiteral("127.0.0.1"));
    // The ticked line's delay of 50 gives 良 and icon 2, where 5 ms gave 优 and icon 1 in the full
    // sweep.
    QCOMPARE(statues.first().first().value<QList<QString>>(),
             (QList<QString>{"127.0.0.1=线路一:=良=127.0.0.1", "127.0.0.2=线路二:=优=0.0.0.0"}));
    QCOMPARE(icon.count(), 1);
    QCOMPARE(icon.first().first().toString(), QStringLiteral("2"));
}

void TestHandlPingInfor::choosingAnotherLineMovesTheLink()
{
    ClassroomServer *server = m_fx->server();
    QCOMPARE(server->listeners().size(), 2);
    // The params list is filled from the server, so its entries, ports included, match the
    // listeners.
    m_fx->params->m_serverList.clear();
    for (const QJsonValue &v : server->serverList())
        m_fx->params->m_serverList << v.toObject().toVariantMap();
    // The board of the window, with its handler on the first line.
    auto *socketHandler = new SocketHandler(m_fx->data.get(), m_fx->params.get(), m_fx->timings, true, true);
    TrailBoard board(socketHandler, GetOffsetImage::instance());
    QTRY_VERIFY_WITH_TIMEOUT(socketHandler->isEntered(), 15000);

    auto handler = makeHandler();
    // What the window wires: a line change goes to the board.
    connect(handler.get(), &HandlPingInfor::sigChangeOldIpToNew, &board, &TrailBoard::setChangeOldIpToNew);
    QSignalSpy statues(handler.get(), &HandlPingInfor::sigSendAddressLostDelayStatues);
    LineQuality::ResultMap shown;
    shown.insert(QStringLiteral("127.0.0.1"), qMakePair(QStringLiteral("0"), QStringLiteral("5")));
    shown.insert(QStringLiteral("127.0.0.2"), qMakePair(QStringLiteral("0"), QStringLiteral("40")));
    handler->onSigSendAddressLostDelayInfro(shown);

    const ClassroomServer::Listener second = server->listeners().at(1);
    const QString secondName = QStringLiteral("%1:%2").arg(second.address.toString()).arg(second.tcpPort);
    // Counts enterRoom frames received at the second listener.
    const auto entersAtSecond = [&] {
        return m_fx->incoming([&](const WireEvent &e) {
                       return e.listener == secondName && e.text.contains(QStringLiteral("\"command\":\"enterRoom\""));
                   }).size();
    };
    QCOMPARE(entersAtSecond(), 0);

    handler->setSelectItemIp(QStringLiteral("127.0.0.2"));
    QCOMPARE(m_settings->getSelectItem(QStringLiteral("ipitem")), QStringLiteral("127.0.0.2"));
    QCOMPARE(m_fx->data->m_address, QStringLiteral("127.0.0.2"));
    QCOMPARE(m_fx->data->m_presetAddress, QStringLiteral("127.0.0.2"));
    QCOMPARE(m_fx->data->m_port, int(second.tcpPort));
    QVERIFY(m_fx->params->m_manualLineChoice);
    // The list is drawn again with the new line ticked.
    QCOMPARE(statues.last().first().value<QList<QString>>(),
             (QList<QString>{"127.0.0.1=线路一:=优=0.0.0.0", "127.0.0.2=线路二:=良=127.0.0.2"}));
    // The link enters the room again, at the chosen address.
    QTRY_COMPARE_WITH_TIMEOUT(entersAtSecond(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(socketHandler->isEntered(), 15000);
}

void TestHandlPingInfor::reportsTravelOverTheLinkOnceTheClassRuns()
{
    auto *socketHandler = new SocketHandler(m_fx->data.get(), m_fx->params.get(), m_fx->timings, true, true);
    TrailBoard board(socketHandler, GetOffsetImage::instance());
    QTRY_VERIFY_WITH_TIMEOUT(socketHandler->isEntered(), 15000);
    // The class is started and confirmed before any report is sent.
    m_fx->server()->startClass(m_fx->lessonId);
    QTRY_VERIFY_WITH_TIMEOUT(m_fx->params->m_isStartClass, 15000);

    m_settings->setLost(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    auto handler = makeHandler();
    // The board forwards the handler's reports to the classroom server.
    connect(handler.get(), &HandlPingInfor::sigSendIpLostDelay, &board, &TrailBoard::setSigSendIpLostDelay);
    handler->getCurrentConnectServerDelay();
    QVERIFY(m_fx->server()->waitForIncoming(QStringLiteral("\"command\":\"currentDelay\""), 15000));
    handler->requestSeverPing();
    QVERIFY(m_fx->server()->waitForIncoming(QStringLiteral("\"command\":\"serverDelay\""), 15000));
    const QStringList sent = m_fx->incomingContaining(QStringLiteral("\"serverDelay\""));
    QCOMPARE(sent.size(), 1);
    QVERIFY2(sent.first().contains(QStringLiteral("\"serverIp\":\"127.0.0.1\"")), qPrintable(sent.first()));
}

void TestHandlPingInfor::monitoringStartsWithASweepAndPingsTheLineInUse()
{
    m_fx->sandbox->web()->setServerList(lines({"127.0.0.2"}));
    auto handler = makeHandler();
    QSignalSpy statues(handler.get(), &HandlPingInfor::sigSendAddressLostDelayStatues);
    handler->startMonitoring(600000, 50);
    QTRY_COMPARE_WITH_TIMEOUT(statues.count(), 1, 15000);   // the first sweep, from the service
    QTRY_VERIFY_WITH_TIMEOUT(m_fake.targets().count(QStringLiteral("127.0.0.1")) >= 2, 15000);
}

QTEST_MAIN(TestHandlPingInfor)
#include "tst_handlpinginfor.moc"
