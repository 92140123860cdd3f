/*
 * Runs SocketHandler against a LinkFixture that hosts a classroom server in a sandbox and records
 * every message in either direction as a WireEvent. Most slots build a fresh fixture, set Sandbox
 * options and timings, call createHandler and wait for the room to be entered. They then drive the
 * server with history, class starts, drops, faults and refusals, and check the recorded traffic
 * along with the handler's documents and signals. cleanup drops the fixture after each slot.
 * Sequence numbers are read from the text before '#', which is what the ordering and
 * acknowledgement checks rely on.
 */
#include "linkfixture.h"

#include "connection/linkcodec.h"
#include "connection/linkevents.h"
#include "whiteboard/model/boardcommands.h"
#include "whiteboard/model/trailcommands.h"
#include "connection/messageformat.h"
#include "connection/zqtcpsocket.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Takes the text before the first '#': "7#{...}" gives 7. Without a '#', indexOf gives -1,
// left(-1) keeps the whole string, and toInt then returns 0 for text that is not a number.
int sequenceOf(const QString &text)
{
    return text.left(text.indexOf(QLatin1Char('#'))).toInt();
}

// Position of the first recorded event that matches, -1 when none does.
int eventIndex(const QList<WireEvent> &events, const std::function<bool(const WireEvent &)> &match)
{
    for (int i = 0; i < events.size(); ++i)
        if (match(events.at(i)))
            return i;
    return -1;
}

// Matches an acknowledgement the server sent out: a response command whose currentIndex is the
// given sequence.
bool isAckOut(const WireEvent &e, int sequence)
{
    return e.direction == WireEvent::Out && e.text.contains(QStringLiteral("\"command\":\"response\""))
        && e.text.contains(QStringLiteral("\"currentIndex\":\"%1\"").arg(sequence));
}

} // namespace

// The message handler against the sandbox's classroom server: entering,
// synchronising, the acknowledged queue, duplicates and dropped links.
class TstSocketHandler : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void wholeFlow_data();
    void wholeFlow();
    void startResetsTheBoardOnlyAtTheFirstStart_data();
    void startResetsTheBoardOnlyAtTheFirstStart();
    void reEntryAsksFromTheLastNumberReceived();
    void resendAfterReEntryOnlyWhenTheRoomLacksIt_data();
    void resendAfterReEntryOnlyWhenTheRoomLacksIt();
    void commandsQueuedWhileDownArriveOnce();
    void badInputIsSkipped_data();
    void badInputIsSkipped();
    void localCommandsBeforeStartStayLocal();
    void audioQualityAndHeartbeat();
    void goPageOutsideDocumentIsIgnored();
    void startAndGrantGoOutBeforeTheClassStarts();
    void quotesInLaunchValuesStillEnter();
    void unansweredEnterDropsAndEntersAgain();
    void leavingClosesTheLinkForGood_data();
    void leavingClosesTheLinkForGood();

private:
    // A sent message as the server records it: ids appended, no "SYSTEM".
    QString withIds(const QString &message) const
    {
        // Appends ownId and lessonId as the codec does and strips the system marker, so expected
        // texts built with MessageFormat compare equal to what the server recorded.
        return LinkFixture::withoutSystemMarker(LinkCodec::appendIdSuffix(message, m_fx->ownId, m_fx->lessonId));
    }
    bool enterAndStart();
    // The number under which the server sent this client the message that
    // holds the fragment (empty when it sent none).
    QString numberSentWith(const QString &fragment) const
    {
        // Looks only at events going out to this client, in recorded order, and returns the first
        // match's prefix before '#'.
        for (const WireEvent &e : m_fx->server()->events())
            if (e.direction == WireEvent::Out && e.userId == m_fx->ownId && e.text.contains(fragment))
                return e.text.left(e.text.indexOf(QLatin1Char('#')));
        return QString();
    }

    // Built inside each slot that needs a link and released in cleanup.
    // goPageOutsideDocumentIsIgnored uses none.
    std::unique_ptr<LinkFixture> m_fx;
};

void TstSocketHandler::cleanup()
{
    // Ends the handler and server after each slot, so neither is still running when the next slot
    // builds its own.
    m_fx.reset();
}

// Returns false instead of failing, so callers wrap it in QVERIFY.
bool TstSocketHandler::enterAndStart()
{
    m_fx->createHandler();
    if (!m_fx->waitEntered())
        return false;
    // The spy exists before startClass is called, and count() is checked before wait, so a start
    // signal that arrives during the call itself is not missed.
    QSignalSpy started(m_fx->handler.get(), &SocketHandler::sigOneStartClass);
    m_fx->server()->startClass(m_fx->lessonId);
    return started.count() > 0 || started.wait(5000);
}

void TstSocketHandler::wholeFlow_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("tcp") << true;
    QTest::newRow("udp") << false;
}

void TstSocketHandler::wholeFlow()
{
    QFETCH(bool, tcp);
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    options.syncBatchSize = 20;
    QVERIFY(m_fx->start(options));
    // The flag picks the transport for each row: true for TCP, false for UDP.
    m_fx->data->m_socketFlag = tcp;
    // 45 recorded strokes need three synchronisation rounds of 20.
    for (int i = 0; i < 45; ++i)
        m_fx->server()->appendHistory(m_fx->lessonId, QStringLiteral("30001"), LinkFixture::trail(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))));

    m_fx->createHandler();
    SocketHandler *handler = m_fx->handler.get();
    QSignalSpy codes(handler, &SocketHandler::sigEnterOrSync);
    QSignalSpy lines(handler, &SocketHandler::sigDrawLine);
    QVERIFY(m_fx->waitEntered());

    // Enter request: number 1, flag "N" and the inserted keys, ids appended.
    const QStringList enters = m_fx->incomingContaining(QStringLiteral("\"command\":\"enterRoom\""));
    QCOMPARE(enters.size(), 1);
    const QString enterStart = QStringLiteral(
        "1#{\"command\":\"enterRoom\",\"content\":{\"flag\":\"N\",\"logTime\":\"2026-12-12 09:00:00\","
        "\"plat\":\"T\",\"userName\":\"Teacher\",\"qqvoiceVersion\":\"1.8.2\"");
    QCOMPARE(enters.first().left(enterStart.size()), enterStart);
    QVERIFY(enters.first().endsWith(QStringLiteral("\"userId\":\"%1\",\"lessonId\":\"%2\"}").arg(m_fx->ownId, m_fx->lessonId)));

    // Three rounds, each asking from the same index with the include-self flag.
    const QStringList syncs = m_fx->incomingContaining(QStringLiteral("\"command\":\"synchronize\""));
    // Enter takes number 1, the three rounds take 2, 3 and 4, each asking from "0" with
    // include-self "1", and the online state request takes 5. The client's next numbered message
    // is therefore 6, as the queue checks below expect.
    QCOMPARE(syncs, (QStringList{withIds(MessageFormat::synchronizeRequest(2, "0", "1")),
                                 withIds(MessageFormat::synchronizeRequest(3, "0", "1")),
                                 withIds(MessageFormat::synchronizeRequest(4, "0", "1"))}));
    QCOMPARE(m_fx->incomingContaining(QStringLiteral("onlineState")),
             QStringList{withIds(MessageFormat::onlineStateRequest(5))});
    QCOMPARE(handler->documents().currentPage().commands.size(), 45);
    // After the first synchronisation the handler's include-self flag has switched to "0".
    QCOMPARE(handler->includeSelfFlag(), QStringLiteral("0"));
    // The room's own events, after the link's (connecting, up).
    QList<int> roomCodes;
    // Codes at or above LinkConnecting are link-state events. Filtering them out leaves the room
    // events, whose first two must be Entered and then SyncComplete.
    for (const QList<QVariant> &code : codes)
        if (code.at(0).toInt() < LinkEvents::LinkConnecting)
            roomCodes.append(code.at(0).toInt());
    QVERIFY(roomCodes.size() >= 2);
    QCOMPARE(roomCodes.at(0), int(LinkEvents::Entered));
    QCOMPARE(roomCodes.at(1), int(LinkEvents::SyncComplete));
    QCOMPARE(codes.at(0).at(0).toInt(), int(LinkEvents::LinkConnecting));
    QCOMPARE(lines.count(), 0);   // a synchronisation redraws pages, not single lines

    // The class starts: the board is reset once.
    QSignalSpy started(handler, &SocketHandler::sigOneStartClass);
    m_fx->server()->startClass(m_fx->lessonId);
    QVERIFY(started.wait(5000));
    QVERIFY(handler->documents().classStarted());

    // The queue: one numbered message at a time, each after the previous ack.
    for (int i = 1; i <= 3; ++i)
        handler->sendCommand(LinkFixture::trail(QStringLiteral("aa000%1").arg(i)), true, false);
    QVERIFY(m_fx->server()->waitForIncoming(QStringLiteral("aa0003")));
    QStringList sent = m_fx->incomingContaining(QStringLiteral("\"color\":\"aa000"));
    QCOMPARE(sent.size(), 3);
    const QList<WireEvent> events = m_fx->server()->events();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sequenceOf(sent.at(i)), 6 + i);
        QVERIFY(sent.at(i).contains(QStringLiteral("aa000%1").arg(i + 1)));
        if (i > 0) {
            // Finds the event positions for the pair. For i = 1, the server's acknowledgement of 6
            // must be recorded before the incoming message that starts with "7#".
            const int ack = eventIndex(events, [&](const WireEvent &e) { return isAckOut(e, 6 + i - 1); });
            const int next = eventIndex(events, [&](const WireEvent &e) {
                return e.direction == WireEvent::In && e.text.startsWith(QStringLiteral("%1#").arg(6 + i));
            });
            QVERIFY(ack >= 0);
            QVERIFY2(ack < next, "a message left before the previous one was acknowledged");
        }
    }

    // A relayed command is acknowledged with the exact text and drawn.
    const int pagesBefore = handler->documents().currentPage().commands.size();
    // A stroke from user 30001 is relayed. The client must answer with an acknowledgement that
    // echoes the exact number the server used, which numberSentWith recovers from the recording.
    m_fx->server()->pushCommand(m_fx->lessonId, LinkFixture::trail(QStringLiteral("bb0001")), QStringLiteral("30001"));
    const QString ack = withIds(MessageFormat::acknowledgement(numberSentWith(QStringLiteral("bb0001"))));
    QTRY_COMPARE(m_fx->incomingContaining(ack), QStringList{ack});
    QTRY_COMPARE(lines.count(), 1);
    QCOMPARE(lines.at(0).at(0).toString(), LinkFixture::trail(QStringLiteral("bb0001")));

    // The same numbered message twice: two acknowledgements, one effect.
    ClassroomServer::Faults faults;
    // The next relayed message is delivered twice under one number. Both copies are acknowledged,
    // but lines only goes from 1 to 2, and the page gains two commands since pagesBefore: bb0001
    // and cc0001.
    faults.duplicateMessages = true;
    m_fx->server()->setFaults(faults);
    m_fx->server()->pushCommand(m_fx->lessonId, LinkFixture::trail(QStringLiteral("cc0001")), QStringLiteral("30001"));
    const QString ackTwice = withIds(MessageFormat::acknowledgement(numberSentWith(QStringLiteral("cc0001"))));
    QTRY_COMPARE(m_fx->incomingContaining(ackTwice).size(), 2);
    QCOMPARE(lines.count(), 2);
    QCOMPARE(handler->documents().currentPage().commands.size(), pagesBefore + 2);
}

void TstSocketHandler::startResetsTheBoardOnlyAtTheFirstStart_data()
{
    QTest::addColumn<bool>("startedBefore");
    QTest::newRow("late comer: the start is in the history") << true;
    QTest::newRow("in the room when the lesson starts") << false;
}

void TstSocketHandler::startResetsTheBoardOnlyAtTheFirstStart()
{
    QFETCH(bool, startedBefore);
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    // Thirty strokes in batches of 7 take five rounds: 7, 7, 7, 7 and 2.
    options.syncBatchSize = 7;
    QVERIFY(m_fx->start(options));
    if (startedBefore)
        m_fx->server()->startClass(m_fx->lessonId);
    for (int i = 0; i < 30; ++i)
        m_fx->server()->appendHistory(m_fx->lessonId, QStringLiteral("30001"),
                                      LinkFixture::trail(QStringLiteral("ab%1").arg(i, 4, 10, QLatin1Char('0'))));
    m_fx->createHandler();
    SocketHandler *handler = m_fx->handler.get();
    QSignalSpy started(handler, &SocketHandler::sigOneStartClass);
    QVERIFY(m_fx->waitEntered());
    if (!startedBefore) {
        // Before a live start the 30 synchronised strokes are on the board; the start then clears
        // them to 0.
        QCOMPARE(handler->documents().currentPage().commands.size(), 30);
        m_fx->server()->startClass(m_fx->lessonId);
    }
    // The late comer also gets the start notice after the online state.
    QTRY_COMPARE(started.count(), 1);
    QVERIFY(handler->documents().classStarted());
    QVERIFY(m_fx->params->m_isStartClass);
    // What was drawn after the start stays; a start seen live clears the board.
    QCOMPARE(handler->documents().currentPage().commands.size(), startedBefore ? 30 : 0);
    QCOMPARE(handler->documents().pageCount(), 1);
}

void TstSocketHandler::reEntryAsksFromTheLastNumberReceived()
{
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    // With batches of 2, the five strokes drawn while the link is down need three rounds, hence
    // again.size() >= 3.
    options.syncBatchSize = 2;
    QVERIFY(m_fx->start(options));
    QVERIFY(enterAndStart());
    SocketHandler *handler = m_fx->handler.get();
    // The start notice is the last numbered message this client received.
    const QString last = numberSentWith(QStringLiteral("\"command\":\"startClass\""));
    QVERIFY(!last.isEmpty() && last != QLatin1String("0"));

    QVERIFY(m_fx->server()->dropLink(m_fx->ownId));
    QTRY_VERIFY(!handler->isEntered());
    // Drawn while the link is down.
    for (int i = 1; i <= 5; ++i)
        m_fx->server()->appendHistory(m_fx->lessonId, QStringLiteral("30001"),
                                      LinkFixture::trail(QStringLiteral("hh000%1").arg(i)));
    QVERIFY(m_fx->waitEntered());

    // Every round of the synchronisation asks from that number.
    const QStringList syncs = m_fx->incomingContaining(QStringLiteral("\"command\":\"synchronize\""));
    // The first entry's rounds ask from "0". The first request whose currentIndex begins with a
    // nonzero digit starts the re-entry's rounds, and every request from there on must ask from
    // last.
    const QStringList again = syncs.mid(syncs.indexOf(QRegularExpression(QStringLiteral(".*\"currentIndex\":\"[1-9].*"))));
    QVERIFY2(again.size() >= 3, qPrintable(syncs.join(QLatin1Char('\n'))));
    for (const QString &request : again)
        QVERIFY2(request.contains(QStringLiteral("{\"currentIndex\":\"%1\",\"includeSelfMsg\":\"0\"}").arg(last)),
                 qPrintable(request));
    // Nothing drawn meanwhile is lost or doubled.
    const MessageModel page = handler->documents().currentPage();
    // The live start left the board empty, so the page must hold exactly the five strokes drawn
    // while the link was down, in order and each once.
    QCOMPARE(page.commands.size(), 5);
    for (int i = 0; i < 5; ++i)
        QVERIFY(page.commands.at(i).command.contains(QStringLiteral("hh000%1").arg(i + 1)));
}

void TstSocketHandler::resendAfterReEntryOnlyWhenTheRoomLacksIt_data()
{
    QTest::addColumn<bool>("applied");
    QTest::newRow("applied, acknowledgement withheld") << true;
    QTest::newRow("lost with the link") << false;
}

void TstSocketHandler::resendAfterReEntryOnlyWhenTheRoomLacksIt()
{
    QFETCH(bool, applied);
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    QVERIFY(m_fx->start(options));
    m_fx->timings.heartbeatMs = 60000;   // the next message from the client is the command
    QVERIFY(enterAndStart());
    SocketHandler *handler = m_fx->handler.get();
    const QString insert = TrailCommands::addPageCommand(0);
    // The server has the acknowledgement of the start notice: the next
    // message it gets from this client is the command.
    const QString startNumber = numberSentWith(QStringLiteral("\"command\":\"startClass\""));
    // Waits until the server has handled the acknowledgement of the start notice, so the faults
    // set next cannot catch that acknowledgement.
    QVERIFY(m_fx->server()->waitFor([&](const WireEvent &e) { return e.note == QLatin1String("ack ") + startNumber; }));

    ClassroomServer::Faults faults;
    // In the applied row the server applies the insert but sends no acknowledgement. In the lost
    // row dropLinkAfter cuts the link on the next incoming message, before handling it, so the
    // insert never reaches the history.
    faults.withholdAcks = applied;
    m_fx->server()->setFaults(faults);
    if (!applied)
        m_fx->server()->dropLinkAfter(m_fx->ownId, 1, ClassroomServer::DropPoint::BeforeHandling);
    // The page insert is queued before the stroke, so dd0002 can only follow once the insert is
    // acknowledged.
    handler->sendCommand(insert, true, true);
    handler->sendCommand(LinkFixture::trail(QStringLiteral("dd0002")), true, false);
    QVERIFY(m_fx->server()->waitForIncoming(QStringLiteral("\"command\":\"insert\"")));
    const int firstNumber = sequenceOf(m_fx->incomingContaining(QStringLiteral("\"command\":\"insert\"")).first());
    if (applied) {
        // Without its acknowledgement the next one waits; then the link goes.
        QVERIFY(!m_fx->server()->waitForIncoming(QStringLiteral("dd0002"), 300));
        m_fx->server()->setFaults(ClassroomServer::Faults());
        QVERIFY(m_fx->server()->dropLink(m_fx->ownId));
    }
    // Flag "R" marks an enter after a lost link; the first enter carries "N".
    QVERIFY(m_fx->server()->waitForIncoming(QStringLiteral("\"flag\":\"R\"")));
    QVERIFY(m_fx->server()->waitForIncoming(QStringLiteral("dd0002"), 5000));

    // The re-entry's synchronisation asked for the own entries too.
    const QStringList syncs = m_fx->incomingContaining(QStringLiteral("\"command\":\"synchronize\""));
    // The re-entry's last round asks with include-self "1", so the client's own entries come back
    // and the unacknowledged insert can be matched against the room.
    QVERIFY(syncs.last().contains(QStringLiteral("\"includeSelfMsg\":\"1\"")));
    // The room holds the insert once, before the stroke; sent again only
    // when the room did not have it, then first and with a new number.
    QStringList history;
    for (const QString &entry : m_fx->server()->history(m_fx->lessonId))
        if (entry.contains(QLatin1String("\"command\":\"insert\"")) || entry.contains(QLatin1String("dd0002")))
            history << (entry.contains(QLatin1String("insert")) ? QStringLiteral("insert") : QStringLiteral("dd0002"));
    QCOMPARE(history, (QStringList{QStringLiteral("insert"), QStringLiteral("dd0002")}));
    const QStringList inserts = m_fx->incomingContaining(QStringLiteral("\"command\":\"insert\""));
    // Applied: the insert went out once and nothing was requeued. Lost: the insert was requeued
    // and sent a second time with a higher number, and dd0002 followed directly at resent + 1.
    QCOMPARE(inserts.size(), applied ? 1 : 2);
    QCOMPARE(handler->requeuedCommands().size(), applied ? 0 : 1);
    if (!applied) {
        const int resent = sequenceOf(inserts.at(1));
        QVERIFY(resent > firstNumber);
        QCOMPARE(sequenceOf(m_fx->incomingContaining(QStringLiteral("dd0002")).first()), resent + 1);
    }
    // The client shows two pages, as the room does.
    QCOMPARE(handler->documents().pageCount(), 2);
    // Re-entering is numbered 1 again.
    const QStringList enters = m_fx->incomingContaining(QStringLiteral("\"command\":\"enterRoom\""));
    QCOMPARE(enters.size(), 2);
    // A new enter restarts the numbering at 1.
    QVERIFY(enters.at(1).startsWith(QStringLiteral("1#")));
    QVERIFY(!handler->isSwitching());
}

void TstSocketHandler::commandsQueuedWhileDownArriveOnce()
{
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    QVERIFY(m_fx->start(options));
    QVERIFY(enterAndStart());
    SocketHandler *handler = m_fx->handler.get();
    QSignalSpy online(handler, &SocketHandler::sigNetworkOnline);

    // Refusing on the first server drops the link, and sigNetworkOnline reports false. The two
    // strokes below are then queued while no link exists.
    m_fx->sandbox->setRefusal(0, ClassroomServer::Refusal::StopListening);
    QVERIFY(online.wait(5000));
    QCOMPARE(online.last().at(0).toBool(), false);
    handler->sendCommand(LinkFixture::trail(QStringLiteral("ee0001")), true, false);
    handler->sendCommand(LinkFixture::trail(QStringLiteral("ee0002")), true, false);
    QTest::qWait(200);   // several pump ticks and reconnect attempts while the server refuses
    m_fx->sandbox->setRefusal(0, ClassroomServer::Refusal::None);
    QVERIFY(m_fx->server()->waitForIncoming(QStringLiteral("ee0002"), 5000));

    // Each queued command reached the lesson's history exactly once, in order.
    const QStringList history = m_fx->server()->history(m_fx->lessonId);
    // Returns the index of the single matching history entry, -1 when there is none and -2 when
    // there are two. a >= 0 together with b > a rules out loss and doubling and confirms the
    // order.
    const auto position = [&history](const QString &tag) {
        int found = -1;
        for (int i = 0; i < history.size(); ++i) {
            if (history.at(i).contains(tag)) {
                if (found >= 0)
                    return -2;   // twice
                found = i;
            }
        }
        return found;
    };
    const int a = position(QStringLiteral("ee0001"));
    const int b = position(QStringLiteral("ee0002"));
    QVERIFY(a >= 0);
    QVERIFY(b > a);
    // Once both are in the history, nothing is left waiting in the queue.
    QVERIFY(handler->pendingCommands().isEmpty());
}

void TstSocketHandler::badInputIsSkipped_data()
{
    wholeFlow_data();
}

void TstSocketHandler::badInputIsSkipped()
{
    QFETCH(bool, tcp);
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    QVERIFY(m_fx->start(options));
    m_fx->data->m_socketFlag = tcp;
    QVERIFY(enterAndStart());
    SocketHandler *handler = m_fx->handler.get();
    QSignalSpy lines(handler, &SocketHandler::sigDrawLine);

    // Four malformed inputs come first: garbage, an envelope with an array body, an unknown domain
    // and text without an envelope. The valid stroke after them must be the only line drawn, and
    // the handler stays entered.
    QVERIFY(m_fx->server()->sendGarbage(m_fx->ownId));
    QVERIFY(m_fx->server()->sendRaw(m_fx->ownId, QStringLiteral("0#{0:1}#[1,2]")));
    QVERIFY(m_fx->server()->sendRaw(m_fx->ownId, QStringLiteral("0#{0:1}#{\"domain\":\"nowhere\",\"command\":\"x\"}")));
    QVERIFY(m_fx->server()->sendRaw(m_fx->ownId, QStringLiteral("no envelope at all")));
    m_fx->server()->pushCommand(m_fx->lessonId, LinkFixture::trail(QStringLiteral("ff0001")), QStringLiteral("30001"));
    QVERIFY(lines.wait(5000));
    QCOMPARE(lines.count(), 1);
    QVERIFY(handler->isEntered());
}

void TstSocketHandler::localCommandsBeforeStartStayLocal()
{
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    QVERIFY(m_fx->start(options));
    m_fx->createHandler();
    QVERIFY(m_fx->waitEntered());
    SocketHandler *handler = m_fx->handler.get();

    // Before the class starts, a stroke changes only the local page, and undo takes it back
    // locally.
    handler->sendCommand(LinkFixture::trail(QStringLiteral("gg0001")), true, false);
    QCOMPARE(handler->documents().currentPage().commands.size(), 1);
    handler->undo();
    QCOMPARE(handler->documents().currentPage().commands.size(), 0);
    // This 200 ms wait must time out: no undo, stroke or pending command reaches the server.
    QVERIFY(!m_fx->server()->waitForIncoming(QStringLiteral("\"command\":\"undo\""), 200));
    QVERIFY(m_fx->incomingContaining(QStringLiteral("gg0001")).isEmpty());
    QVERIFY(handler->pendingCommands().isEmpty());
}

void TstSocketHandler::audioQualityAndHeartbeat()
{
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    QVERIFY(m_fx->start(options));
    // "1,40,2" shows up in the report as quality 1, delay 40 and lost 2. The "30002" entry has
    // only two values, so the report holds 30001 alone.
    m_fx->params->m_audioStatistics.insert(QStringLiteral("30001"), QStringLiteral("1,40,2"));
    m_fx->params->m_audioStatistics.insert(QStringLiteral("30002"), QStringLiteral("1,40"));   // not three values
    m_fx->params->m_bitRate = QStringLiteral("500");
    m_fx->createHandler();
    QVERIFY(m_fx->waitEntered());

    m_fx->handler->sendAudioQuality();
    // Written with number 0 and the SYSTEM marker, then passed through withIds so it matches the
    // server's recording.
    const QString expected = withIds(QStringLiteral(
        "0#SYSTEM{\"command\":\"audioQuality\",\"content\":{\"userId\":\"30001\",\"delay\":\"40\",\"lost\":\"2\","
        "\"quality\":\"1\",\"bitrate\":\"500\",\"supplier\":\"1\",\"videoType\":\"1\"},\"domain\":\"system\"}"));
    QTRY_COMPARE(m_fx->incomingContaining(QStringLiteral("audioQuality")), QStringList{expected});
    // The link keeps itself alive.
    QTRY_VERIFY(!m_fx->incomingContaining(QStringLiteral("\"command\":\"heartBeat\"")).isEmpty());
}

void TstSocketHandler::goPageOutsideDocumentIsIgnored()
{
    // No link is needed: before the class starts page changes are local.
    QTemporaryDir dir;
    StudentData data(dir.path());
    TemporaryParameter params;
    // Built on a StudentData in a temporary directory with default timings, and no fixture or
    // server behind it.
    SocketHandler handlerObject(&data, &params, LinkTimings(), false, false);
    SocketHandler *handler = &handlerObject;
    handler->addPage();
    handler->addPage();
    // The document starts with one page, and two addPage calls make three, leaving the last one,
    // index 2, current.
    QCOMPARE(handler->documents().pageCount(), 3);
    QSignalSpy pages(handler, &SocketHandler::sigDrawPage);
    // Both indices lie outside 0..2, so neither emits sigDrawPage or moves the current page.
    handler->goPage(5);
    handler->goPage(-1);
    QCOMPARE(pages.count(), 0);
    QCOMPARE(handler->documents().currentPageIndex(), 2);
    handler->goPage(0);
    QCOMPARE(pages.count(), 1);
    QCOMPARE(handler->documents().currentPageIndex(), 0);
}

void TstSocketHandler::startAndGrantGoOutBeforeTheClassStarts()
{
    // Only the board waits for the class; starting it must reach the server,
    // or no lesson could ever be started from this client.
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    QVERIFY(m_fx->start(options));
    m_fx->createHandler();
    QVERIFY(m_fx->waitEntered());
    SocketHandler *handler = m_fx->handler.get();
    // The server has no started lesson yet, so every command below is sent before the class
    // starts.
    QVERIFY(!m_fx->server()->classStarted(m_fx->lessonId));

    handler->sendCommand(LinkFixture::trail(QStringLiteral("gg0002")), true, false);
    // Rights, reports and media wait for the lesson too.
    handler->sendCommand(BoardCommands::auth(QStringLiteral("control"), QStringLiteral("30001"), QStringLiteral("1")), true, false);
    handler->sendCommand(BoardCommands::totalTime(), true, false);
    handler->sendCommand(BoardCommands::settingInfo(m_fx->ownId, QStringLiteral("1"), QStringLiteral("0")), false, false);
    handler->sendCommand(BoardCommands::changeAudio(QStringLiteral("1"), QStringLiteral("2")), true, false);
    // Answers a peer waits for do not.
    handler->sendCommand(BoardCommands::auth(QStringLiteral("exit"), QStringLiteral("30001"), QStringLiteral("0")), true, false);
    handler->sendCommand(BoardCommands::enterRoomGranted(m_fx->ownId), true, false);
    QSignalSpy started(handler, &SocketHandler::sigOneStartClass);
    // sigOneStartClass is expected after a locally sent startClass as well, and the server must
    // mark the lesson started.
    handler->sendCommand(BoardCommands::startClass(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("shengwang")),
                         true, false);
    QVERIFY(m_fx->server()->waitForIncoming(QStringLiteral("\"command\":\"startClass\"")));
    QVERIFY(started.count() > 0 || started.wait(5000));
    QVERIFY(m_fx->server()->classStarted(m_fx->lessonId));
    // The granted enter and the exit answer each reached the server once.
    QCOMPARE(m_fx->incomingContaining(QStringLiteral("\"domain\":\"auth\",\"command\":\"enterRoom\"")).size(), 1);
    QCOMPARE(m_fx->incomingContaining(QStringLiteral("\"command\":\"exit\"")).size(), 1);
    // The stroke drawn before the start stayed on this board, and so did the rest.
    QVERIFY(m_fx->incomingContaining(QStringLiteral("gg0002")).isEmpty());
    for (const char *kind : {"\"command\":\"control\"", "totalTime", "settinginfo", "changeAudio"})
        QVERIFY2(m_fx->incomingContaining(QLatin1String(kind)).isEmpty(), kind);
}

void TstSocketHandler::quotesInLaunchValuesStillEnter()
{
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    QVERIFY(m_fx->start(options));
    // Quotes, backslashes, non-ASCII text and a newline in launch values must still yield an enter
    // request that parses as JSON and returns each value unchanged.
    m_fx->data->m_userName = QStringLiteral("李 \"小明\" \\ Li");
    m_fx->data->m_md5Pwd = QStringLiteral("ab\"cd\\");
    m_fx->data->m_sysInfo = QStringLiteral("Linux \"bookworm\"\n");
    m_fx->createHandler();
    QVERIFY(m_fx->waitEntered());
    const QStringList enters = m_fx->incomingContaining(QStringLiteral("\"command\":\"enterRoom\""));
    QCOMPARE(enters.size(), 1);
    const QString text = enters.first();
    QJsonParseError error;
    // The JSON starts at the first '{', which skips the "1#" number prefix.
    const QJsonObject content = QJsonDocument::fromJson(text.mid(text.indexOf(QLatin1Char('{'))).toUtf8(), &error)
                                    .object().value(QStringLiteral("content")).toObject();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(content.value(QStringLiteral("userName")).toString(), m_fx->data->m_userName);
    QCOMPARE(content.value(QStringLiteral("MD5Pwd")).toString(), m_fx->data->m_md5Pwd);
    QCOMPARE(content.value(QStringLiteral("sysInfo")).toString(), m_fx->data->m_sysInfo);
}

void TstSocketHandler::unansweredEnterDropsAndEntersAgain()
{
    // A server that accepts the link and then never answers: the client must
    // not wait for ever but drop the link and enter again.
    QTcpServer silent;
    // A bare server that accepts links and reads lines but never replies.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> peers;
    QStringList enters;
    connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        QTcpSocket *peer = silent.nextPendingConnection();
        peers << peer;
        connect(peer, &QTcpSocket::readyRead, peer, [&enters, peer] {
            while (peer->canReadLine()) {
                const QByteArray line = peer->readLine().trimmed();
                // Lines starting with "AES" carry base64 text; unscrambling it gives the plain
                // message that the checks search.
                if (line.startsWith("AES"))
                    enters << QString::fromUtf8(LinkCodec::unscramble(QByteArray::fromBase64(line.mid(3))));
            }
        });
    });
    m_fx = std::make_unique<LinkFixture>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    QVERIFY(m_fx->start(options));
    m_fx->data->m_port = silent.serverPort();
    // A 300 ms handshake limit makes the unanswered enter time out quickly, and a 60 s heartbeat
    // keeps heartbeats out of the test's window.
    m_fx->timings.handshakeMs = 300;
    m_fx->timings.heartbeatMs = 60000;
    m_fx->createHandler();
    QSignalSpy codes(m_fx->handler.get(), &SocketHandler::sigEnterOrSync);

    // A second connection shows the client gave up the first link. The second enter carries flag
    // "R", and the first peer is left unconnected.
    QTRY_VERIFY_WITH_TIMEOUT(peers.size() >= 2, 10000);
    QTRY_VERIFY(enters.filter(QStringLiteral("\"command\":\"enterRoom\"")).size() >= 2);
    QVERIFY(enters.filter(QStringLiteral("\"command\":\"enterRoom\"")).at(1).contains(QStringLiteral("\"flag\":\"R\"")));
    QCOMPARE(peers.first()->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!m_fx->handler->isEntered());
    bool lost = false;
    for (const QList<QVariant> &code : codes)
        lost = lost || code.at(0).toInt() == LinkEvents::LinkLost;
    QVERIFY(lost);
}

void TstSocketHandler::leavingClosesTheLinkForGood_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("tcp") << true;
    QTest::newRow("udp") << false;
}

void TstSocketHandler::leavingClosesTheLinkForGood()
{
    // Leaving the room closes the link on purpose: no drop is reported, no
    // new link is tried and no enter request follows, however long the
    // program takes to end.
    QFETCH(bool, tcp);
    m_fx = std::make_unique<LinkFixture>();
    // Default options here, unlike the other slots, which turn off seedDemoRoom.
    QVERIFY(m_fx->start());
    m_fx->data->m_socketFlag = tcp;
    // With a 300 ms UDP watchdog, a watchdog that kept running after leaving would fire several
    // times within the 1.5 s wait below.
    m_fx->timings.udpWatchdogMs = 300;
    QVERIFY(enterAndStart());
    SocketHandler *handler = m_fx->handler.get();
    // The spies are made after entering, so only what follows the exit is counted: no codes, no
    // online change, no new enter request and no timers left running.
    QSignalSpy codes(handler, &SocketHandler::sigEnterOrSync);
    QSignalSpy online(handler, &SocketHandler::sigNetworkOnline);
    const int entersBefore = m_fx->incomingContaining(QStringLiteral("\"command\":\"enterRoom\"")).size();

    handler->sendMessage(MessageFormat::exitRoom());
    handler->transport()->disConnect();
    QTest::qWait(1500);

    QVERIFY(!m_fx->incomingContaining(QStringLiteral("\"command\":\"exitRoom\"")).isEmpty());
    QCOMPARE(codes.count(), 0);
    QCOMPARE(online.count(), 0);
    QCOMPARE(m_fx->incomingContaining(QStringLiteral("\"command\":\"enterRoom\"")).size(), entersBefore);
    QVERIFY(!handler->transport()->isReconnectTimerRunning());
    QVERIFY(!handler->transport()->isHeartbeatRunning());
}

// The sockets need an event loop but no widgets, so a GUI-less application is created.
QTEST_GUILESS_MAIN(TstSocketHandler)
#include "tst_sockethandler.moc"
