#include "linkfixture.h"

#include "connection/linkevents.h"
#include "connection/messageformat.h"
#include "connection/zqtcpsocket.h"
#include "whiteboard/model/documentmap.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Two real clients draw and turn pages in one room of the sandbox while the
// link breaks in every way the sandbox knows, on a seeded schedule: drops
// after a number of messages, split lines, delayed and withheld
// acknowledgements, duplicated messages, refused listeners and server moves.
// At the end the room's history must hold every stroke of both clients in
// each client's order, none lost and none doubled (a command whose
// acknowledgement was lost goes out again only when the room lacks it), and
// every client's pages must equal the room's, page for page.
//
//   QIRO_CHAOS_DROPS   link drops per run (default 60)
//   QIRO_CHAOS_SEED    first schedule seed (default 20261212)
//   QIRO_CHAOS_SEEDS   runs per protocol, with seeds SEED, SEED + 1, ... (default 1)
//   QIRO_CHAOS_FAULTS  bit mask of the fault kinds used, 1 << kind (default all)
//
// The full run (Qt Test stops a test function after 300 s unless told):
//   QTEST_FUNCTION_TIMEOUT=7200000 QIRO_CHAOS_SEEDS=10 QIRO_CHAOS_DROPS=100 build/tests/tst_linkchaos
namespace {

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// A stroke whose first point carries the client's number and the stroke's
// number, so every copy of it can be found in any history.
QString markedStroke(int client, int number)
{
    return QStringLiteral("{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{\"trail\":[{\"x\":\"0.%1%2\","
                          "\"y\":\"0.500000\"},{\"x\":\"0.600000\",\"y\":\"0.600000\"}],\"width\":\"0.000977\","
                          "\"color\":\"000000\",\"type\":\"pencil\"}}")
        .arg(client)
        .arg(number, 6, 10, QLatin1Char('0'));
}

const QRegularExpression kMark(QStringLiteral("\"trail\":\\[\\{\"x\":\"0\\.(\\d)(\\d{6})\""));

// "1:000042" for a stroke text, empty for anything else.
QString markOf(const QString &text)
{
    const QRegularExpressionMatch m = kMark.match(text);
    return m.hasMatch() ? m.captured(1) + QLatin1Char(':') + m.captured(2) : QString();
}

struct Client
{
    std::unique_ptr<StudentData> data;
    std::unique_ptr<TemporaryParameter> params;
    std::unique_ptr<SocketHandler> handler;
    QStringList sent;   // marks, in the order they were drawn
    int drops = 0;
};

// Marks per page of every document: what a page shows, whatever the order.
QMap<QString, QList<QSet<QString>>> strokesByPage(const DocumentMap &documents)
{
    QMap<QString, QList<QSet<QString>>> pages;
    for (const QString &doc : documents.documentIds()) {
        QList<QSet<QString>> list;
        for (const MessageModel &page : documents.pages(doc)) {
            QSet<QString> marks;
            for (const Msg &msg : page.commands)
                marks.insert(markOf(msg.command));
            marks.remove(QString());
            list << marks;
        }
        pages.insert(doc, list);
    }
    return pages;
}

} // namespace

class TstLinkChaos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void nothingLostUnderChaos_data();
    void nothingLostUnderChaos();

private:
    Client *makeClient(const QString &userId, const QString &type, bool tcp);
    bool quiet(int timeoutMs);
    QString states() const;
    void traceWire() const;
    int totalDrops() const;
    void breakSomething(QRandomGenerator &random);
    void clearFaults();

    std::unique_ptr<LinkFixture> m_fx;
    std::vector<std::unique_ptr<Client>> m_clients;
    int m_moves = 0;
    int m_faultEvents = 0;
};

void TstLinkChaos::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TstLinkChaos::cleanup()
{
    m_clients.clear();
    m_fx.reset();
}

Client *TstLinkChaos::makeClient(const QString &userId, const QString &type, bool tcp)
{
    auto client = std::make_unique<Client>();
    client->data = std::make_unique<StudentData>(m_fx->dir.path());
    client->params = std::make_unique<TemporaryParameter>();
    *client->data = *m_fx->data;
    client->data->m_selfUser.id = userId;
    // The client plays the teacher role of its own lesson: its datagrams
    // carry its own id as the teacher's.
    client->data->m_teacher.id = userId;
    client->data->m_selfUser.type = type;
    client->data->m_socketFlag = tcp;
    client->params->m_serverList = m_fx->params->m_serverList;
    client->handler = std::make_unique<SocketHandler>(client->data.get(), client->params.get(), m_fx->timings, true, true);
    Client *raw = client.get();
    connect(client->handler->transport(), &ZQTCPSocket::hasNetConnects, this, [raw](bool online) {
        if (!online)
            ++raw->drops;
    });
    m_clients.push_back(std::move(client));
    return raw;
}

int TstLinkChaos::totalDrops() const
{
    int drops = m_moves;
    for (const auto &c : m_clients)
        drops += c->drops;
    return drops;
}

void TstLinkChaos::clearFaults()
{
    ClassroomServer::Faults calm;
    calm.udpDropSilenceMs = 120;
    calm.udpDropUntilEnter = true;
    m_fx->server()->setFaults(calm);
    for (int i = 0; i < m_fx->server()->listeners().size(); ++i)
        m_fx->sandbox->setRefusal(i, ClassroomServer::Refusal::None);
}

void TstLinkChaos::breakSomething(QRandomGenerator &random)
{
    ++m_faultEvents;
    ClassroomServer *server = m_fx->server();
    ClassroomServer::Faults faults = server->faults();
    faults.udpDropSilenceMs = 120;
    faults.udpDropUntilEnter = true;
    Client *victim = m_clients.at(random.bounded(int(m_clients.size()))).get();
    const int kind = random.bounded(8);
    if (!(envInt("QIRO_CHAOS_FAULTS", 0xff) & (1 << kind)))
        return;
    switch (kind) {
    case 0:
    case 1:
        faults.dropLinkAfter = 1 + random.bounded(6);
        break;
    case 2:
        faults.splitLines = random.bounded(2) ? 1 + random.bounded(40) : 0;
        break;
    case 3:
        faults.ackDelayMs = random.bounded(2) ? random.bounded(80) : 0;
        break;
    case 4:
        faults.withholdAcks = !faults.withholdAcks;
        break;
    case 5:
        faults.duplicateMessages = !faults.duplicateMessages;
        break;
    case 6: {
        // A listener refuses for a moment.
        const int listener = random.bounded(server->listeners().size());
        m_fx->sandbox->setRefusal(listener, random.bounded(2) ? ClassroomServer::Refusal::CloseAtOnce
                                                              : ClassroomServer::Refusal::StopListening);
        QTimer::singleShot(100 + random.bounded(300), this, [this, listener] {
            if (m_fx)
                m_fx->sandbox->setRefusal(listener, ClassroomServer::Refusal::None);
        });
        break;
    }
    case 7: {
        const QString user = victim->data->m_selfUser.id;
        const ClassroomServer::Listener target = server->listeners().at(random.bounded(server->listeners().size()));
        if (victim->handler->isEntered() && victim->data->m_socketFlag
            && server->orderMove(user, target.address.toString(), target.tcpPort))
            ++m_moves;
        break;
    }
    }
    server->setFaults(faults);
}

bool TstLinkChaos::quiet(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        bool done = true;
        for (const auto &c : m_clients)
            done = done && c->handler->isEntered() && c->handler->isReady() && c->handler->pendingCommands().isEmpty();
        // And every client has every stroke of the others: a page turn must
        // not overtake strokes still on their way.
        for (const auto &c : m_clients) {
            if (!done)
                break;
            QSet<QString> shown;
            for (const QList<QSet<QString>> &pages : strokesByPage(c->handler->documents()))
                for (const QSet<QString> &page : pages)
                    shown.unite(page);
            for (const auto &other : m_clients)
                for (const QString &mark : other->sent)
                    done = done && shown.contains(mark);
        }
        if (done)
            return true;
        QTest::qWait(10);
    }
    return false;
}

void TstLinkChaos::traceWire() const
{
    // The wire as the server saw it (QIRO_CHAOS_TRACE: a text to look for,
    // or "tail" for the last events that are more than heartbeats).
    if (qEnvironmentVariableIsSet("QIRO_CHAOS_TRACE")) {
        const QString needle = qEnvironmentVariable("QIRO_CHAOS_TRACE");
        QList<WireEvent> events = m_fx->server()->events();
        if (needle == QLatin1String("tail")) {
            // The last events that are more than heartbeats.
            events.erase(std::remove_if(events.begin(), events.end(), [](const WireEvent &e) {
                return e.note.contains(QLatin1String("heartbeat"));
            }), events.end());
            events = events.mid(qMax(0, events.size() - 250));
        }
        for (int i = 0; i < events.size(); ++i) {
            const WireEvent &e = events.at(i);
            if (e.text.contains(needle) || needle == QLatin1String("tail"))
                qInfo().noquote() << e.id << (e.direction == WireEvent::In ? "<<" : ">>") << e.listener << e.peer
                                  << e.userId << e.note << e.text.left(160);
        }
    }
}

QString TstLinkChaos::states() const
{
    QStringList lines;
    for (const auto &c : m_clients) {
        const SocketHandler *h = c->handler.get();
        lines << QStringLiteral("%1: phase %2 ready %3 pending %4 slow %5 switching %6 tcp %7 %8:%9 connecting %10")
                     .arg(c->data->m_selfUser.id)
                     .arg(int(h->phase()))
                     .arg(h->isReady())
                     .arg(h->pendingCommands().size())
                     .arg(h->isRetryingSlowly())
                     .arg(h->isSwitching())
                     .arg(c->data->m_socketFlag)
                     .arg(c->data->m_address)
                     .arg(c->data->m_socketFlag ? c->data->m_port : c->data->m_udpPort)
                     .arg(h->transport()->isConnecting());
    }
    // Which strokes of the others each client is missing, with their place
    // in the room's history.
    const QStringList history = m_fx->server()->history(m_fx->lessonId);
    for (const auto &c : m_clients) {
        QSet<QString> shown;
        for (const QList<QSet<QString>> &pages : strokesByPage(c->handler->documents()))
            for (const QSet<QString> &page : pages)
                shown.unite(page);
        for (const auto &other : m_clients) {
            for (const QString &mark : other->sent) {
                if (shown.contains(mark))
                    continue;
                QStringList where;
                for (const QString &entry : history)
                    if (markOf(entry) == mark)
                        where << entry.left(entry.indexOf(QLatin1Char('#')));
                lines << QStringLiteral("%1 misses %2 (history %3 of %4)")
                             .arg(c->data->m_selfUser.id, mark, where.join(QLatin1Char(',')))
                             .arg(history.size());
            }
        }
    }
    return lines.join(QLatin1String("; "));
}

void TstLinkChaos::nothingLostUnderChaos_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<quint32>("seed");
    const quint32 first = quint32(envInt("QIRO_CHAOS_SEED", 20261212));
    const int seeds = qMax(1, envInt("QIRO_CHAOS_SEEDS", 1));
    for (const bool tcp : {true, false})
        for (int i = 0; i < seeds; ++i)
            QTest::addRow("%s seed %u", tcp ? "tcp" : "udp", first + quint32(i)) << tcp << first + quint32(i);
}

void TstLinkChaos::nothingLostUnderChaos()
{
    QFETCH(bool, tcp);
    QFETCH(quint32, seed);
    const int targetDrops = envInt("QIRO_CHAOS_DROPS", 60);
    QRandomGenerator random(seed + (tcp ? 0 : 1));
    m_moves = 0;
    m_faultEvents = 0;

    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    options.syncBatchSize = 7;
    options.extraAddresses = {QHostAddress(QStringLiteral("127.0.0.2"))};
    QVERIFY(m_fx->start(options));
    for (const QJsonValue &value : m_fx->server()->serverList())
        m_fx->params->m_serverList << value.toObject().toVariantMap();
    m_fx->timings.heartbeatMs = 60;
    m_fx->timings.reconnectMs = 40;
    m_fx->timings.reconnectWaitMs = 300;
    m_fx->timings.firstConnectWaitMs = 300;
    m_fx->timings.udpWatchdogMs = 150;
    m_fx->timings.handshakeMs = 700;
    m_fx->timings.slowRetryMs = 100;
    m_fx->timings.pumpMs = 5;
    m_fx->timings.ackWaitMs = 250;

    Client *teacher = makeClient(m_fx->ownId, QStringLiteral("TEA"), tcp);
    Client *student = makeClient(QStringLiteral("30001"), QStringLiteral("A"), tcp);
    QVERIFY(quiet(10000));
    m_fx->server()->startClass(m_fx->lessonId);
    QTRY_VERIFY(teacher->handler->documents().classStarted() && student->handler->documents().classStarted());

    QElapsedTimer clock;
    clock.start();
    int strokes = 0;
    int rounds = 0;
    while (totalDrops() < targetDrops) {
        QVERIFY2(clock.elapsed() < 20 * 60 * 1000, "the run took far too long");
        ++rounds;
        // Both draw while the link breaks.
        const int count = 5 + random.bounded(20);
        for (int i = 0; i < count; ++i) {
            const int who = random.bounded(2);
            Client *c = m_clients.at(who).get();
            const QString text = markedStroke(who + 1, ++strokes);
            c->sent << markOf(text);
            c->handler->sendCommand(text, true, false);
            if (random.bounded(3) == 0)
                breakSomething(random);
            QTest::qWait(random.bounded(15));
        }
        // Calm: everything arrives, then the teacher turns a page. A link the
        // server cut just before the calm is noticed by its client within a
        // watchdog period; the page turn waits for that too. (A page command
        // whose acknowledgement is lost in a drop would be applied twice, as
        // a stroke is; for a page that shows as a different page number.)
        clearFaults();
        QTest::qWait(4 * m_fx->timings.udpWatchdogMs);
        if (!quiet(30000)) {
            traceWire();
            QFAIL(qPrintable(QStringLiteral("round %1 never settled: %2").arg(rounds).arg(states())));
        }
        const DocumentMap &own = teacher->handler->documents();
        if (random.bounded(3) == 0)
            teacher->handler->addPage();
        else
            teacher->handler->goPage(random.bounded(own.pageCount()));
        QVERIFY(quiet(30000));
        const auto samePage = [&] {
            return student->handler->documents().currentPageIndex() == own.currentPageIndex()
                && student->handler->documents().pageCount() == own.pageCount();
        };
        if (!QTest::qWaitFor(samePage, 10000)) {
            traceWire();
            QFAIL(qPrintable(QStringLiteral("round %1: the student shows page %2 of %3, the teacher %4 of %5")
                                 .arg(rounds)
                                 .arg(student->handler->documents().currentPageIndex())
                                 .arg(student->handler->documents().pageCount())
                                 .arg(own.currentPageIndex())
                                 .arg(own.pageCount())));
        }
    }
    clearFaults();
    QVERIFY(quiet(30000));
    QTest::qWait(200);

    // The verdict, from the room's history.
    QMap<QString, QStringList> received;   // sender -> marks, in history order
    DocumentMap replayed;
    replayed.setInitialSyncDone(true);
    replayed.startClass();
    for (const QString &entry : m_fx->server()->history(m_fx->lessonId)) {
        const MessageFormat::Envelope envelope = MessageFormat::splitEnvelope(entry);
        if (!envelope.valid)
            continue;
        const QString mark = markOf(envelope.body);
        if (!mark.isEmpty())
            received[envelope.sender] << mark;
        if (envelope.body.contains(QLatin1String("\"domain\":\"draw\"")) || envelope.body.contains(QLatin1String("\"domain\":\"page\"")))
            replayed.excuteMsg(envelope.body, envelope.sender);
    }
    int lost = 0;
    int doubled = 0;
    int requeued = 0;
    for (const auto &c : m_clients) {
        const QStringList got = received.value(c->data->m_selfUser.id);
        QSet<QString> resent;
        for (const QString &text : c->handler->requeuedCommands())
            resent.insert(markOf(text));
        QStringList firstSeen;
        QSet<QString> seen;
        for (const QString &mark : got) {
            if (seen.contains(mark)) {
                ++doubled;
                qWarning().noquote() << "stroke" << mark << "doubled" << (resent.contains(mark) ? "(sent again after a drop)" : "");
                continue;
            }
            seen.insert(mark);
            firstSeen << mark;
        }
        for (const QString &mark : c->sent)
            lost += seen.contains(mark) ? 0 : 1;
        requeued += c->handler->requeuedCommands().size();
        QCOMPARE(firstSeen, c->sent);   // every stroke, in the client's order, nothing foreign
    }
    // Each client's pages hold what the history says they hold.
    const auto reference = strokesByPage(replayed);
    for (const auto &c : m_clients) {
        QCOMPARE(c->handler->documents().currentPageIndex(), replayed.currentPageIndex());
        const auto pages = strokesByPage(c->handler->documents());
        if (pages != reference) {
            for (auto it = reference.cbegin(); it != reference.cend(); ++it) {
                const QList<QSet<QString>> mine = pages.value(it.key());
                for (int i = 0; i < qMax(mine.size(), it.value().size()); ++i) {
                    const QSet<QString> a = mine.value(i);
                    const QSet<QString> b = it.value().value(i);
                    if (a != b)
                        qWarning().noquote() << c->data->m_selfUser.id << it.key() << "page" << i << "client only:"
                                             << QSet<QString>(a).subtract(b).values() << "history only:"
                                             << QSet<QString>(b).subtract(a).values();
                }
            }
        }
        QCOMPARE(pages, reference);
    }

    qInfo().noquote() << QStringLiteral(
                             "chaos %1 seed %2: %3 drops (%4 server moves) in %5 rounds, %6 fault events, %7 strokes, "
                             "%8 messages recorded, lost %9, doubled %10 (%11 re-sent after a drop), %12 s")
                             .arg(tcp ? QStringLiteral("tcp") : QStringLiteral("udp"))
                             .arg(seed)
                             .arg(totalDrops())
                             .arg(m_moves)
                             .arg(rounds)
                             .arg(m_faultEvents)
                             .arg(strokes)
                             .arg(m_fx->server()->events().size())
                             .arg(lost)
                             .arg(doubled)
                             .arg(requeued)
                             .arg(clock.elapsed() / 1000.0, 0, 'f', 1);
    QCOMPARE(lost, 0);
    QCOMPARE(doubled, 0);
}

QTEST_GUILESS_MAIN(TstLinkChaos)
#include "tst_linkchaos.moc"
