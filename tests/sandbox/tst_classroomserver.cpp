/*
 * Exercises a ClassroomServer over real loopback TCP and UDP sockets, with RawClient playing
 * teacher and student. Each test starts from a fresh server that has one listener and five
 * recorded page commands, and the tests check the entry handshake, batched history
 * synchronisation, relaying, numbering and duplicate handling, and membership notices. They also
 * check every fault setting, both server-wide through faults()/setFaults() and per user. The tests
 * wait on the client's received text or on a predicate over the server's WireEvent record, so each
 * test passes through the event loop instead of sleeping a fixed time.
 */
#include "classroomserver.h"
#include "commandtexts.h"
#include "rawclient.h"

#include <QJsonArray>
#include <QtTest>

namespace {
// Fixed ids shared by every test; the teacher and student ids reappear as literal text in the
// expected wire strings below.
const QString kLesson = QStringLiteral("300104");
const QString kTeacher = QStringLiteral("20001");
const QString kStudent = QStringLiteral("1000101");
// A two-point trail command, sent with different "N#" number prefixes to act as an ordinary
// numbered client command.
const QString kTrail = CommandText::trail({{0.1, 0.1}, {0.2, 0.2}}, QStringLiteral("ff0000"));
} // namespace

// Each private slot is run by QtTest between init() and cleanup(); the slots ending in _data
// supply rows for the slot of the same name.
class TstClassroomServer : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, so history, members, faults and the event record never
    // carry over from one test to the next.
    void init()
    {
        ClassroomServer::Config config;
        // A batch size of two turns the five history entries below into three synchronisation
        // rounds (2 + 2 + 1).
        config.syncBatchSize = 2;
        m_server = new ClassroomServer(config, this);
        // A negative result means no listener; index 0 is the one that client() and setRefusal(0,
        // ...) use.
        QVERIFY(m_server->addListener() >= 0);
        // Five page commands recorded under the teacher's id; the synchronisation tests expect to
        // get exactly these back, in this order.
        for (int i = 1; i <= 5; ++i)
            m_server->appendHistory(kLesson, kTeacher, CommandText::simple(QStringLiteral("page"), QStringLiteral("goto"),
                                                                             QStringLiteral("page"), QString::number(i)));
    }
    // The server is parented to the test object, so without this delete one server per test would
    // pile up until the object dies. Clearing the list keeps the next test from deleting stale
    // pointers.
    void cleanup()
    {
        qDeleteAll(m_clients);
        m_clients.clear();
        delete m_server;
    }

    // Runs the relay test once over TCP lines and once over UDP datagrams.
    void handshakeAndRelay_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::newRow("tcp") << false;
        QTest::newRow("udp") << true;
    }
    // The main scenario: enter, synchronise, ask for online state, see a second user arrive, relay
    // a stroke, acknowledge it, and resend it with the same number.
    void handshakeAndRelay()
    {
        QFETCH(bool, udp);
        RawClient *teacher = client(udp, kTeacher);
        // The enter request is the client's message 1, so the only acknowledgement expected is
        // currentIndex "1".
        teacher->enter();
        QVERIFY(teacher->waitFor(QStringLiteral("\"command\":\"enterRoom\"")));
        QCOMPARE(ackedSequences(teacher), QStringList{QStringLiteral("1")});
        // The record holds the message exactly as it arrived, envelope and ids included.
        QVERIFY(m_server->waitFor([](const WireEvent &e) {
            return e.note == QLatin1String("enter") && e.text.startsWith(QLatin1String("1#SYSTEM{\"command\":\"enterRoom\""))
                && e.text.endsWith(QLatin1String(",\"userId\":\"20001\",\"lessonId\":\"300104\"}"));
        }));
        // The room's answer to entering carries sequence 0, so it does not use up the teacher's
        // outgoing numbers; the relayed stroke later is numbered 4.
        const auto entered = teacher->commands(QStringLiteral("enterRoom")).first();
        QCOMPARE(entered.sequence, QStringLiteral("0"));
        QCOMPARE(RawClient::json(entered).value(QLatin1String("content")).toObject().value(QLatin1String("userId")).toString(), kTeacher);

        // Five history entries in batches of two: three rounds, "complete" only on the last,
        // each round asked with the same index as the client's last received sequence.
        QStringList replayed;
        QStringList states;
        for (int round = 0; round < 3; ++round) {
            // The client's own numbers 2, 3 and 4 follow the enter request's 1.
            teacher->sync(2 + round, QStringLiteral("0"), QStringLiteral("1"));
            // Waits for each answer before asking again, so the batches are collected in order and
            // the round count matches the number of answers.
            QVERIFY(QTest::qWaitFor([&] { return teacher->commands(QStringLiteral("synchronize")).size() == round + 1; }, 5000));
            const QJsonObject content = RawClient::json(teacher->commands(QStringLiteral("synchronize")).last())
                                            .value(QLatin1String("content")).toObject();
            states << content.value(QLatin1String("state")).toString();
            for (const auto &c : content.value(QLatin1String("commands")).toArray())
                replayed << c.toString();
        }
        // Two incomplete batches then a complete one, and their concatenation must equal the
        // server's history exactly: nothing lost, repeated or reordered.
        QCOMPARE(states, (QStringList{QStringLiteral("incomplete"), QStringLiteral("incomplete"), QStringLiteral("complete")}));
        QCOMPARE(replayed, m_server->history(kLesson));
        QVERIFY(replayed.first().startsWith(QStringLiteral("1#{20001:")));

        // Number 5 comes after enter (1) and three synchronise requests (2 to 4); the answer's
        // content is the array of user ids now in the room.
        teacher->send(QStringLiteral("5#SYSTEM{\"command\":\"onlineState\",\"domain\":\"system\"}"));
        QVERIFY(teacher->waitFor(QStringLiteral("\"command\":\"onlineState\"")));
        QCOMPARE(RawClient::json(teacher->commands(QStringLiteral("onlineState")).first()).value(QLatin1String("content")).toArray(),
                 QJsonArray{kTeacher});

        // The teacher learns of the new member through a message carrying the student's userId
        // object.
        RawClient *student = client(udp, kStudent);
        student->enter();
        QVERIFY(teacher->waitFor(QStringLiteral("{\"userId\":\"1000101\"}")));

        // The student's stroke reaches the teacher with the teacher's next
        // number (three synchronisation answers took 1 to 3) and the student as sender.
        student->send(QStringLiteral("2#") + kTrail);
        QVERIFY(teacher->waitFor(QStringLiteral("\"command\":\"trail\"")));
        // The student's acknowledgement reports the number of its own command, 2.
        QVERIFY(student->waitFor(QStringLiteral("\"currentIndex\":\"2\"")));
        const auto relayed = teacher->commands(QStringLiteral("trail")).first();
        QCOMPARE(relayed.sequence, QStringLiteral("4"));
        QCOMPARE(relayed.sender, kStudent);
        // The closing brace is cut off because the server adds the sender's ids before it, the
        // same shape checked on the enter record above.
        QVERIFY(relayed.body.startsWith(kTrail.chopped(1)));
        // The teacher's acknowledgement of 4 must show up in the server record under the teacher's
        // id.
        teacher->acknowledge(relayed.sequence);
        QVERIFY(m_server->waitFor([](const WireEvent &e) { return e.note == QLatin1String("ack 4") && e.userId == kTeacher; }));

        // Sent again with the same number: acknowledged again, applied once.
        student->send(QStringLiteral("2#") + kTrail);
        // The second acknowledgement for number 2 proves the repeat is answered even though it is
        // not applied.
        QVERIFY(student->waitFor(QStringLiteral("\"currentIndex\":\"2\""), 2));
        QVERIFY(m_server->waitFor([](const WireEvent &e) { return e.note == QLatin1String("duplicate"); }));
        teacher->heartbeat(); // answered after anything the duplicate could have caused
        QVERIFY(teacher->waitFor(QStringLiteral("heartBeat")));
        QCOMPARE(teacher->count(QStringLiteral("\"command\":\"trail\"")), 1);
        // Five recorded entries plus the one stroke; the repeat did not add a seventh.
        QCOMPARE(m_server->history(kLesson).size(), 6);
        if (udp)
            QVERIFY(teacher->multiRecordDatagrams > 0); // acknowledgement and answer share datagrams
    }

    // A new process numbers from 1 again: its first synchronise request has the
    // same number and text as the one the previous process sent just before it
    // went away. It must be answered, not taken for a duplicate.
    void reenteringUserNumbersAfresh_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::newRow("tcp") << false;
        QTest::newRow("udp") << true;
    }
    // The first client's request is confirmed as received before its TCP link is aborted; over UDP
    // nothing is closed and the second client enters as the same user.
    void reenteringUserNumbersAfresh()
    {
        QFETCH(bool, udp);
        RawClient *first = enteredClient(udp, kTeacher);
        first->sync(2, QStringLiteral("0"), QStringLiteral("1"));
        // Waiting on the server's inbound record ensures the repeat really follows a request the
        // server has already taken in.
        QVERIFY(m_server->waitFor([](const WireEvent &e) { return e.direction == WireEvent::In && e.note == QLatin1String("synchronize"); }));
        if (!udp)
            first->tcp().abort();

        RawClient *second = enteredClient(udp, kTeacher);
        second->sync(2, QStringLiteral("0"), QStringLiteral("1"));
        QVERIFY(second->waitFor(QStringLiteral("\"command\":\"synchronize\"")));
        // currentIndex 2 shows the repeated number was accepted afresh for the new link.
        QVERIFY(second->waitFor(QStringLiteral("\"currentIndex\":\"2\"")));
    }

    // Checks that the class start is recorded for the lesson, sent live to those present, and
    // delivered in two ways to a student who arrives later.
    void startClassReachesEveryoneAndLateComers()
    {
        RawClient *teacher = syncedClient(false, kTeacher);
        // The start request carries an empty audio name; only its command name and resulting state
        // are checked.
        teacher->send(QStringLiteral("2#SYSTEM{\"command\":\"startClass\",\"content\":{\"videoType\":\"1\",\"supplier\":\"1\",\"audioName\":\"\"},\"domain\":\"system\"}"));
        QVERIFY(teacher->waitFor(QStringLiteral("\"command\":\"startClass\"")));
        // The teacher's number after three synchronisation answers.
        QCOMPARE(teacher->commands(QStringLiteral("startClass")).first().sequence, QStringLiteral("4"));
        // The server keeps the started state per lesson, which is what lets latecomers be told.
        QVERIFY(m_server->classStarted(kLesson));

        // A late student replays the start in the history and gets a fresh notice after the online state.
        RawClient *student = syncedClient(false, kStudent);
        // Inside the synchronisation answer, history commands are JSON strings, so the quotes of
        // the replayed start command arrive backslash-escaped.
        QVERIFY(student->waitFor(QStringLiteral("\\\"command\\\":\\\"startClass\\\"")));
        student->send(QStringLiteral("3#SYSTEM{\"command\":\"onlineState\",\"domain\":\"system\"}"));
        QVERIFY(student->waitFor(QStringLiteral("\"command\":\"startClass\"")));
        // The fresh notice carries sequence 0, like the answer to entering.
        QCOMPARE(student->commands(QStringLiteral("startClass")).first().sequence, QStringLiteral("0"));
    }

    // Orderly exit and a cut TCP link must each yield their own notice to the others in the room.
    void leavingIsAnnounced_data()
    {
        QTest::addColumn<bool>("orderly");
        QTest::addColumn<QString>("notice");
        QTest::newRow("exit") << true << "exitRoom";
        QTest::newRow("dropped link") << false << "disconnect";
    }
    // Either way the student leaves the member list and the teacher is told who left.
    void leavingIsAnnounced()
    {
        QFETCH(bool, orderly);
        QFETCH(QString, notice);
        RawClient *teacher = enteredClient(false, kTeacher);
        RawClient *student = enteredClient(false, kStudent);
        if (orderly)
            student->send(QStringLiteral("0#SYSTEM{\"domain\":\"system\",\"command\":\"exitRoom\"}"));
        else
            student->tcp().abort();
        // Waits for the notice by command name rather than by text because the name depends on the
        // row.
        QVERIFY(QTest::qWaitFor([&] { return !teacher->commands(notice).isEmpty(); }, 5000));
        QCOMPARE(RawClient::json(teacher->commands(notice).first()).value(QLatin1String("content")).toObject().value(QLatin1String("userId")).toString(),
                 kStudent);
        QCOMPARE(m_server->members(kLesson), QStringList{kTeacher});
    }

    // A second link for an id already in the room makes the server send kickOut on the older link
    // only; the member list still holds the id once.
    void sameUserTwiceKicksTheOlderLinkOut()
    {
        RawClient *first = enteredClient(false, kTeacher);
        RawClient *second = enteredClient(false, kTeacher);
        QVERIFY(first->waitFor(QStringLiteral("\"command\":\"kickOut\"")));
        QCOMPARE(second->count(QStringLiteral("kickOut")), 0);
        QCOMPARE(m_server->members(kLesson), QStringList{kTeacher});
    }

    // A move order goes to the named user's link as changeCmd; the port arrives as a string
    // ("5122"), not a number.
    void moveOrderNamesAddressAndPort()
    {
        RawClient *teacher = enteredClient(false, kTeacher);
        QVERIFY(m_server->orderMove(kTeacher, QStringLiteral("127.0.0.2"), 5122));
        QVERIFY(teacher->waitFor(QStringLiteral("changeCmd")));
        QCOMPARE(RawClient::json(teacher->commands(QStringLiteral("changeCmd")).first()).value(QLatin1String("content")).toObject(),
                 (QJsonObject{{QStringLiteral("cmd"), QStringLiteral("server")},
                              {QStringLiteral("data"), QStringLiteral("127.0.0.2")},
                              {QStringLiteral("port"), QStringLiteral("5122")}}));
    }

    // Each row pairs bytes the server cannot decode with the prefix of the note it must record for
    // them.
    void undecodableInputIsLoggedAndSkipped_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("note");
        // Starts from a well-formed client datagram and raises its first byte by 3; the row
        // expects the server's declared-length note for it.
        QByteArray badLength = WireCodec::encodeClientDatagram(1, 2, QStringLiteral("0#{}"));
        badLength[0] = static_cast<char>(badLength.at(0) + 3);
        QTest::newRow("tcp line without prefix") << false << QByteArray("hello\n") << "bad line: missing AES prefix";
        QTest::newRow("tcp line not base64") << false << QByteArray("AES!!!\n") << "bad line: not Base64";
        // A correctly encoded line whose envelope number is "x" rather than digits.
        QTest::newRow("tcp envelope without number") << false << WireCodec::encodeClientLine(QStringLiteral("x#{}")) << "bad envelope";
        QTest::newRow("udp bad length") << true << badLength << "bad datagram: declared length";
    }
    void undecodableInputIsLoggedAndSkipped()
    {
        QFETCH(bool, udp);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, note);
        RawClient *teacher = client(udp, kTeacher);
        teacher->sendBytes(bytes);
        // Matched by prefix because the note may carry detail after it.
        QVERIFY(m_server->waitFor([&](const WireEvent &e) { return e.note.startsWith(note); }));
        teacher->enter(); // the link still works
        QVERIFY(teacher->waitFor(QStringLiteral("enterRoom")));
    }

    // --- Fault knobs -------------------------------------------------------

    void dropLinkAfterMessages()
    {
        RawClient *student = enteredClient(false, kStudent);
        RawClient *teacher = client(false, kTeacher);
        auto faults = m_server->faults();
        faults.dropLinkAfter = 2; // the enter request, then one more
        m_server->setFaults(faults);
        teacher->enter();
        QVERIFY(teacher->waitFor(QStringLiteral("enterRoom")));
        // After one counted message the link must still be up; only the second one cuts it.
        QVERIFY(teacher->isConnected());
        teacher->heartbeat();
        // The heartbeat is message 2, which reaches the limit.
        QTRY_VERIFY(!teacher->isConnected());
        QVERIFY(student->waitFor(QStringLiteral("\"command\":\"disconnect\"")));
        QCOMPARE(m_server->faults().dropLinkAfter, -1); // once per setting

        // The setting is spent, so a fresh link as the same user is served normally.
        RawClient *again = client(false, kTeacher);
        again->enter();
        again->heartbeat();
        QVERIFY(again->waitFor(QStringLiteral("heartBeat")));
        QVERIFY(again->isConnected());
    }

    // A UDP "link" has no connection to close, so a drop makes the server ignore the peer for
    // udpDropSilenceMs.
    void droppedUdpPeerIsIgnoredForAWhile()
    {
        RawClient *teacher = client(true, kTeacher);
        auto faults = m_server->faults();
        // With a limit of 1 the enter request itself triggers the drop.
        faults.dropLinkAfter = 1;
        faults.udpDropSilenceMs = 400;
        m_server->setFaults(faults);
        teacher->enter();
        QVERIFY(m_server->waitFor([](const WireEvent &e) { return e.note == QLatin1String("fault: link dropped"); }));
        teacher->heartbeat();
        QVERIFY(m_server->waitFor([](const WireEvent &e) { return e.note == QLatin1String("ignored: dropped link"); }));
        // After the silence the same peer is served again: it may enter.
        // (Its heartbeats alone go unanswered until then, so it notices.)
        const int entered = teacher->count(QStringLiteral("enterRoom"));
        // Enter is retried every 50 ms because requests during the silence are ignored; the 3 s
        // bound covers the 400 ms silence with room to spare.
        QVERIFY(QTest::qWaitFor([&] {
            teacher->enter();
            QTest::qWait(50);
            return teacher->count(QStringLiteral("enterRoom")) > entered;
        }, 3000));
        // Once entered again, heartbeats are answered as usual.
        const int beats = teacher->count(QStringLiteral("heartBeat"));
        teacher->heartbeat();
        QTRY_VERIFY(teacher->count(QStringLiteral("heartBeat")) > beats);
    }

    // With splitLines the server writes each outgoing line in 7-byte pieces, and the client must
    // reassemble them.
    void splitLinesArriveInPieces()
    {
        RawClient *teacher = client(false, kTeacher);
        auto faults = m_server->faults();
        faults.splitLines = 7;
        m_server->setFaults(faults);
        teacher->enter();
        QVERIFY(teacher->waitFor(QStringLiteral("enterRoom")));
        // The acknowledgement alone is longer than 60 bytes on the wire.
        QVERIFY2(teacher->reads >= 8, qPrintable(QString::number(teacher->reads)));
        // Reassembly must not make any piece look like a bad line, and the single acknowledgement
        // must still read as currentIndex "1".
        QCOMPARE(teacher->undecodable, 0);
        QCOMPARE(ackedSequences(teacher), QStringList{QStringLiteral("1")});
    }

    // The acknowledgement is held back 300 ms, while the answer to entering is not.
    void delayedAcknowledgement()
    {
        RawClient *teacher = client(false, kTeacher);
        auto faults = m_server->faults();
        faults.ackDelayMs = 300;
        m_server->setFaults(faults);
        teacher->enter();
        QVERIFY(teacher->waitFor(QStringLiteral("\"command\":\"response\"")));
        // The room's answer goes out at once; the acknowledgement follows after the delay.
        QCOMPARE(teacher->received.first().contains(QLatin1String("enterRoom")), true);
        // Reads the server's record and compares the time of the enter note with the time of the
        // delayed acknowledgement note.
        const auto events = m_server->events();
        const auto in = std::find_if(events.cbegin(), events.cend(), [](const WireEvent &e) { return e.note == QLatin1String("enter"); });
        const auto ack = std::find_if(events.cbegin(), events.cend(), [](const WireEvent &e) { return e.note == QLatin1String("ack (delayed)"); });
        QVERIFY(in != events.cend() && ack != events.cend());
        // Both timestamps come from the server record, so the gap measures the server's delay and
        // not delivery time.
        QVERIFY(in->at.msecsTo(ack->at) >= 300);
    }

    // With acknowledgements withheld, the heartbeat answer shows the link is alive and that any
    // acknowledgement would have arrived by now.
    void withheldAcknowledgement()
    {
        RawClient *teacher = client(false, kTeacher);
        auto faults = m_server->faults();
        faults.withholdAcks = true;
        m_server->setFaults(faults);
        teacher->enter();
        QVERIFY(teacher->waitFor(QStringLiteral("enterRoom")));
        teacher->heartbeat();
        QVERIFY(teacher->waitFor(QStringLiteral("heartBeat")));
        QCOMPARE(teacher->count(QStringLiteral("\"command\":\"response\"")), 0);
        // The server still records every acknowledgement it holds back.
        QVERIFY(m_server->waitFor([](const WireEvent &e) { return e.note.contains(QLatin1String("withheld")); }));
    }

    // Both clients are synchronised to the end, so the student's stroke reaches the teacher live.
    void duplicatedMessages()
    {
        RawClient *teacher = syncedClient(false, kTeacher);
        RawClient *student = syncedClient(false, kStudent);
        auto faults = m_server->faults();
        faults.duplicateMessages = true;
        m_server->setFaults(faults);
        student->send(QStringLiteral("2#") + kTrail);
        // Waits for the second copy; both copies must carry the same sequence, so the receiving
        // side can recognise the repeat.
        QVERIFY(teacher->waitFor(QStringLiteral("\"command\":\"trail\""), 2));
        const auto copies = teacher->commands(QStringLiteral("trail"));
        QCOMPARE(copies.at(0).sequence, copies.at(1).sequence);
        // Unnumbered messages (the acknowledgement) are not doubled.
        QCOMPARE(student->count(QStringLiteral("\"currentIndex\":\"2\"")), 1);
    }

    // Unlike dropLinkAfter, this setting stays armed: every new link is cut at its heartbeat, and
    // the counter rises by one each round.
    void dropLinkEveryRepeats()
    {
        auto faults = m_server->faults();
        faults.dropLinkEvery = 2;
        m_server->setFaults(faults);
        for (int round = 1; round <= 2; ++round) {
            RawClient *teacher = client(false, kTeacher);
            teacher->enter();
            QVERIFY(teacher->waitFor(QStringLiteral("enterRoom")));
            teacher->heartbeat();
            QTRY_VERIFY(!teacher->isConnected());
            QCOMPARE(m_server->faultCounters().linksDropped, round);
        }
    }

    // --- Per-user fault knobs --------------------------------------------------

    void userDropIsRearmable_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::newRow("tcp") << false;
        QTest::newRow("udp") << true;
    }
    // Per-user drop: only the teacher's links are cut, and each call arms the setting again for
    // the next link.
    void userDropIsRearmable()
    {
        QFETCH(bool, udp);
        RawClient *student = enteredClient(udp, kStudent);
        // Counts drop notes for the teacher alone, so the student's traffic cannot affect the
        // count.
        auto teacherDrops = [this] {
            int n = 0;
            for (const auto &e : m_server->events())
                n += e.note == QLatin1String("fault: link dropped") && e.userId == kTeacher ? 1 : 0;
            return n;
        };
        for (int round = 1; round <= 2; ++round) {
            // The enter request, `round` heartbeats, then the link goes.
            m_server->dropLinkAfter(kTeacher, round + 1);
            // dropPending shows the armed count before use and -1 once it has fired.
            QCOMPARE(m_server->dropPending(kTeacher), round + 1);
            RawClient *teacher = client(udp, kTeacher);
            teacher->enter();
            QVERIFY(teacher->waitFor(QStringLiteral("enterRoom")));
            for (int i = 0; i < round; ++i)
                teacher->heartbeat();
            QTRY_COMPARE(teacherDrops(), round);
            // Only over TCP is the cut visible as a closed socket on the client.
            if (!udp)
                QTRY_VERIFY(!teacher->isConnected());
            QCOMPARE(m_server->dropPending(kTeacher), -1);
            // One disconnect notice per round, so waiting for the round-th one.
            QVERIFY(student->waitFor(QStringLiteral("\"command\":\"disconnect\""), round));
        }
        // Other users' links are left alone.
        student->heartbeat();
        QVERIFY(student->waitFor(QStringLiteral("heartBeat")));
        // Two drops over the whole test, both the teacher's.
        QCOMPARE(m_server->faultCounters().linksDropped, 2);
    }

    // The linkDropped signal carries the user id as its first argument, which the spy checks per
    // drop.
    void userDropEveryAndBeforeHandling()
    {
        QSignalSpy dropped(m_server, &ClassroomServer::linkDropped);
        m_server->dropLinkEvery(kTeacher, 2);
        for (int round = 1; round <= 2; ++round) {
            RawClient *teacher = client(false, kTeacher);
            teacher->enter();
            teacher->heartbeat();
            QTRY_VERIFY(!teacher->isConnected());
            QCOMPARE(dropped.count(), round);
            QCOMPARE(dropped.last().first().toString(), kTeacher);
            QCOMPARE(m_server->dropPending(kTeacher), 2); // armed again
        }

        // Before handling: the message goes with the link, unapplied and unacknowledged.
        m_server->dropLinkAfter(kTeacher, 2, ClassroomServer::DropPoint::BeforeHandling);
        RawClient *teacher = client(false, kTeacher);
        teacher->enter();
        QVERIFY(teacher->waitFor(QStringLiteral("enterRoom")));
        teacher->send(QStringLiteral("2#") + kTrail);
        QTRY_VERIFY(!teacher->isConnected());
        // The lost message is recorded with its text, so the note can be tied to the trail.
        QVERIFY(m_server->waitFor([](const WireEvent &e) {
            return e.note == QLatin1String("fault: lost with the dropped link") && e.text.contains(QLatin1String("trail"));
        }));
        QVERIFY(m_server->appliedCommands(kLesson).isEmpty());
        // Only the enter request was acknowledged; the trail never was.
        QCOMPARE(ackedSequences(teacher), QStringList{QStringLiteral("1")});
        QCOMPARE(m_server->dropPending(kTeacher), -1);
        // Two drops from the repeating setting plus this single one.
        QCOMPARE(dropped.count(), 3);
    }

    // A UDP client notices a drop only when nothing comes back; until it has
    // entered again, nothing does.
    void droppedUdpPeerIsIgnoredUntilItEnters()
    {
        auto faults = m_server->faults();
        faults.udpDropSilenceMs = 0;
        faults.udpDropUntilEnter = true;
        m_server->setFaults(faults);
        RawClient *teacher = enteredClient(true, kTeacher);
        // Returns true because the teacher has a link to drop.
        QVERIFY(m_server->dropLink(kTeacher));
        teacher->heartbeat();
        teacher->send(QStringLiteral("2#") + kTrail);
        // Even ignored datagrams are recorded with the user and lesson they name.
        QVERIFY(m_server->waitFor([](const WireEvent &e) {
            return e.note == QLatin1String("ignored: dropped link") && e.text.contains(QLatin1String("trail"))
                && e.userId == kTeacher && e.lessonId == kLesson;
        }));
        teacher->enter();
        // The second enterRoom answer, the first having come before the drop.
        QVERIFY(teacher->waitFor(QStringLiteral("\"command\":\"enterRoom\""), 2));
        teacher->heartbeat();
        QVERIFY(teacher->waitFor(QStringLiteral("heartBeat")));
        // Exactly one heartbeat answer, so the one sent while ignored got nothing.
        QCOMPARE(teacher->count(QStringLiteral("heartBeat")), 1);
        QCOMPARE(m_server->members(kLesson), QStringList{kTeacher});
        // The trail sent while ignored was never applied.
        QVERIFY(m_server->appliedCommands(kLesson).isEmpty());
    }

    void userAcknowledgementFaults()
    {
        RawClient *teacher = syncedClient(false, kTeacher);
        RawClient *student = syncedClient(false, kStudent);
        // Lists the user of every record entry with the given note, in record order.
        auto notes = [this](const QString &note) {
            QStringList users;
            for (const auto &e : m_server->events())
                if (e.note == note)
                    users << e.userId;
            return users;
        };

        // Withheld for the student only: the command is applied all the same.
        m_server->withholdAcks(kStudent);
        // Both send number 2; withholding holds back only the student's acknowledgement, while
        // both strokes are relayed and applied.
        student->send(QStringLiteral("2#") + kTrail);
        teacher->send(QStringLiteral("2#") + kTrail);
        QVERIFY(teacher->waitFor(QStringLiteral("\"currentIndex\":\"2\"")));
        QVERIFY(teacher->waitFor(QStringLiteral("\"command\":\"trail\"")));
        QVERIFY(student->waitFor(QStringLiteral("\"command\":\"trail\"")));
        QCOMPARE(student->count(QStringLiteral("\"command\":\"response\"")), 1); // of the enter request only
        QCOMPARE(m_server->appliedCommands(kLesson).size(), 2);
        QCOMPARE(notes(QStringLiteral("fault: acknowledgement withheld")), QStringList{kStudent});

        // A window that has run out withholds nothing.
        m_server->withholdAcks(kStudent, 1);
        // The wait lets the short window set just before it lapse before the next send.
        QTest::qWait(20);
        student->send(QStringLiteral("3#") + kTrail);
        QVERIFY(student->waitFor(QStringLiteral("\"currentIndex\":\"3\"")));

        // Delayed for the student, until the fault is cleared.
        m_server->delayAcks(kStudent, 200);
        student->send(QStringLiteral("4#") + kTrail);
        teacher->send(QStringLiteral("3#") + kTrail);
        QVERIFY(teacher->waitFor(QStringLiteral("\"currentIndex\":\"3\"")));
        QVERIFY(student->waitFor(QStringLiteral("\"currentIndex\":\"4\"")));
        QCOMPARE(notes(QStringLiteral("ack (delayed)")), QStringList{kStudent});
        m_server->clearUserFaults(kStudent);
        student->send(QStringLiteral("5#") + kTrail);
        QVERIFY(student->waitFor(QStringLiteral("\"currentIndex\":\"5\"")));
        // After clearing, the student's next acknowledgement goes out undelayed, so the delayed
        // note stays at one.
        QCOMPARE(notes(QStringLiteral("ack (delayed)")).size(), 1);

        const auto counters = m_server->faultCounters();
        QCOMPARE(counters.acksWithheld, 1);
        QCOMPARE(counters.acksDelayed, 1);
        // The withheld one is lost once its link ends; the delayed one went out.
        QCOMPARE(counters.commandAcksLost, 0);
        // Dropping the student's link ends it with the withheld acknowledgement still owed, which
        // is what the lost counter counts.
        QVERIFY(m_server->dropLink(kStudent));
        QCOMPARE(m_server->faultCounters().commandAcksLost, 1);
    }

    // Per-user send faults: every line to the student is doubled and written in 5-byte pieces,
    // while the teacher's copy stays normal.
    void userSendFaults()
    {
        RawClient *teacher = syncedClient(false, kTeacher);
        RawClient *student = syncedClient(false, kStudent);
        m_server->duplicateSends(kStudent);
        m_server->splitLinesTo(kStudent, 5);
        const int readsBefore = student->reads;
        teacher->send(QStringLiteral("2#") + kTrail);
        QVERIFY(student->waitFor(QStringLiteral("\"command\":\"trail\""), 2));
        // pushCommand inserts a command from the server itself; it reaches both users, and the
        // student gets it twice.
        m_server->pushCommand(kLesson, CommandText::simple(QStringLiteral("page"), QStringLiteral("goto"), QStringLiteral("page"), QStringLiteral("1")));
        QVERIFY(student->waitFor(QStringLiteral("\"command\":\"goto\""), 2));
        QVERIFY(teacher->waitFor(QStringLiteral("\"command\":\"goto\"")));
        teacher->heartbeat();
        QVERIFY(teacher->waitFor(QStringLiteral("heartBeat")));
        QCOMPARE(teacher->count(QStringLiteral("\"command\":\"goto\"")), 1);
        QCOMPARE(student->undecodable, 0);
        QVERIFY(student->reads - readsBefore > 20); // lines of well over 100 bytes in pieces of 5
        // One duplicate for the trail and one for the page command.
        QCOMPARE(m_server->faultCounters().duplicatesSent, 2);

        // With no user given, the per-user faults of all users are cleared.
        m_server->clearUserFaults();
        teacher->send(QStringLiteral("3#") + kTrail);
        // The third copy in total (two from the doubled send, one now), and the heartbeat answer
        // confirms no fourth follows.
        QVERIFY(student->waitFor(QStringLiteral("\"command\":\"trail\""), 3));
        student->heartbeat();
        QVERIFY(student->waitFor(QStringLiteral("heartBeat")));
        QCOMPARE(student->count(QStringLiteral("\"command\":\"trail\"")), 3);
    }

    // A command sent again after a drop with a new number is applied again and
    // is on record twice, exactly as sent; a repeat with the same number is not.
    void appliedCommandsAsSent()
    {
        RawClient *teacher = enteredClient(false, kTeacher);
        // Keeps the first trail unacknowledged, so dropping the link counts one lost
        // acknowledgement.
        m_server->withholdAcks(kTeacher);
        teacher->send(QStringLiteral("2#") + kTrail);
        QVERIFY(m_server->waitFor([](const WireEvent &e) { return e.note == QLatin1String("fault: acknowledgement withheld"); }));
        QVERIFY(m_server->dropLink(kTeacher));
        QCOMPARE(m_server->faultCounters().commandAcksLost, 1);
        m_server->clearUserFaults();
        RawClient *again = enteredClient(false, kTeacher);
        // The same number twice on the new link: applied and recorded once, acknowledged twice.
        again->send(QStringLiteral("5#") + kTrail);
        again->send(QStringLiteral("5#") + kTrail);
        QVERIFY(again->waitFor(QStringLiteral("\"currentIndex\":\"5\""), 2));
        // The applied text is the client's command with the teacher and lesson ids added, as on
        // the enter record.
        const QString sent = WireCodec::appendIds(kTrail, kTeacher, kLesson);
        const QPair<QString, QString> entry(kTeacher, sent);
        QCOMPARE(m_server->appliedCommands(kLesson), (QList<QPair<QString, QString>>{entry, entry}));
        // Five seeded entries plus the trail from each link.
        QCOMPARE(m_server->history(kLesson).size(), 7); // the five recorded commands are no client's
        // The last history entry is marked as coming from a client; room() returns null for a
        // lesson with no room.
        QCOMPARE(m_server->room(kLesson)->history().last().origin, RoomState::Origin::Client);
        QVERIFY(!m_server->room(QStringLiteral("nowhere")));
    }

    // Not applied, so not acknowledged: the client keeps the command for later.
    void commandsOutsideARoomAreNotAcknowledged()
    {
        // A client that never entered: its command is recorded as outside a room and neither
        // applied nor acknowledged.
        RawClient *teacher = client(false, kTeacher);
        teacher->send(QStringLiteral("2#") + kTrail);
        QVERIFY(m_server->waitFor([](const WireEvent &e) { return e.note == QLatin1String("not in a room"); }));
        // The heartbeat answer shows the link works and that no acknowledgement is still on its
        // way.
        teacher->heartbeat();
        QVERIFY(teacher->waitFor(QStringLiteral("heartBeat")));
        QCOMPARE(teacher->count(QStringLiteral("\"command\":\"response\"")), 0);
        QVERIFY(m_server->appliedCommands(kLesson).isEmpty());
    }

    // Shrinks the event record to 10 entries at run time; older entries are dropped and counted.
    void eventRecordIsBounded()
    {
        auto config = m_server->config();
        config.eventCapacity = 10;
        m_server->setConfig(config);
        RawClient *teacher = enteredClient(false, kTeacher);
        for (int i = 0; i < 20; ++i)
            teacher->heartbeat();
        // Waits for the twentieth heartbeat answer so all traffic is recorded before the check.
        QVERIFY(teacher->waitFor(QStringLiteral("heartBeat"), 20));
        const auto events = m_server->events();
        QCOMPARE(events.size(), 10);
        // Record ids are consecutive, and since droppedEvents equals the first kept id minus one,
        // ids start at 1.
        QCOMPARE(events.last().id - events.first().id, qint64(9));
        QCOMPARE(m_server->droppedEvents(), events.first().id - 1);
        // Twenty heartbeats in and twenty answers out already make forty events, so at least
        // thirty fell out.
        QVERIFY(m_server->droppedEvents() >= 30);
    }

    void garbageToClients_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::newRow("tcp lines") << false;
        QTest::newRow("udp datagrams") << true;
    }
    // The server sends two undecodable items to the user's link; the client must count both as
    // undecodable.
    void garbageToClients()
    {
        QFETCH(bool, udp);
        RawClient *teacher = enteredClient(udp, kTeacher);
        const int before = teacher->received.size();
        QVERIFY(m_server->sendGarbage(kTeacher));
        QTRY_COMPARE(teacher->undecodable, 2);
        // Over UDP, neither garbage datagram is taken into the received list.
        if (udp)
            QCOMPARE(teacher->received.size(), before); // no record of either datagram is taken
    }

    void refusal_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::newRow("stop listening") << static_cast<int>(ClassroomServer::Refusal::StopListening);
        QTest::newRow("close at once") << static_cast<int>(ClassroomServer::Refusal::CloseAtOnce);
    }
    // Checks each refusal mode on listener 0, that it cuts existing links, and that clearing it
    // serves the same port again.
    void refusal()
    {
        QFETCH(int, refusal);
        RawClient *teacher = enteredClient(false, kTeacher);
        // The port is saved so the probe and the final check use the address the teacher reached.
        const quint16 port = m_server->listeners().first().tcpPort;
        m_server->setRefusal(0, static_cast<ClassroomServer::Refusal>(refusal));
        QTRY_VERIFY(!teacher->isConnected()); // existing links are cut

        // The server shares this thread, so the probe waits through the event loop.
        QTcpSocket probe;
        bool wasConnected = false;
        connect(&probe, &QTcpSocket::connected, this, [&] { wasConnected = true; });
        probe.connectToHost(QHostAddress::LocalHost, port);
        // StopListening never lets the probe connect; CloseAtOnce accepts the connection and
        // closes it, so connected fires first.
        QTRY_COMPARE(probe.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(wasConnected, refusal == static_cast<int>(ClassroomServer::Refusal::CloseAtOnce));
        if (refusal == static_cast<int>(ClassroomServer::Refusal::CloseAtOnce)) {
            // Datagrams are read and dropped unanswered.
            RawClient *udp = client(true, kStudent);
            udp->enter();
            QVERIFY(m_server->waitFor([](const WireEvent &e) { return e.transport == WireEvent::Udp && e.note == QLatin1String("refused"); }));
            QCOMPARE(udp->received.size(), 0);
        }

        // Clearing the refusal must bring back service on the same TCP port, shown by a fresh
        // enter.
        m_server->setRefusal(0, ClassroomServer::Refusal::None);
        QCOMPARE(m_server->listeners().first().tcpPort, port); // the same port serves again
        RawClient *back = client(false, kTeacher);
        back->enter();
        QVERIFY(back->waitFor(QStringLiteral("enterRoom")));
    }

    void secondLoopbackListener()
    {
        // A second listener on another loopback address gets an index above 0 and a second entry
        // in the server list.
        const int index = m_server->addListener(QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(index > 0);
        const auto list = m_server->serverList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).toObject().value(QLatin1String("ip")).toString(), QStringLiteral("127.0.0.2"));
        // A client on the second address shares the rooms of the first.
        RawClient *teacher = enteredClient(false, kTeacher);
        // Built directly because client() always uses the first listener.
        auto *moved = new RawClient(false, kStudent, kLesson, m_server->listeners().at(index).tcpPort, QHostAddress(QStringLiteral("127.0.0.2")));
        m_clients << moved;
        QVERIFY(moved->open());
        moved->enter();
        QVERIFY(teacher->waitFor(QStringLiteral("{\"userId\":\"1000101\"}")));
    }

private:
    // Uses the first listener's UDP or TCP port as the transport asks, and registers the client so
    // cleanup() deletes it. A failed open only warns, so the test fails at its own later wait.
    RawClient *client(bool udp, const QString &userId)
    {
        const auto l = m_server->listeners().first();
        auto *c = new RawClient(udp, userId, kLesson, udp ? l.udpPort : l.tcpPort);
        m_clients << c;
        if (!c->open())
            qWarning() << "TstClassroomServer::client: cannot connect";
        return c;
    }
    // A client whose enter request has been answered, so later commands are handled in the room.
    RawClient *enteredClient(bool udp, const QString &userId)
    {
        RawClient *c = client(udp, userId);
        c->enter();
        if (!c->waitFor(QStringLiteral("\"command\":\"enterRoom\"")))
            qWarning() << "TstClassroomServer::enteredClient: no answer";
        return c;
    }
    // Entered and synchronised to the end: from then on room entries reach it live.
    RawClient *syncedClient(bool udp, const QString &userId)
    {
        RawClient *c = enteredClient(udp, userId);
        if (!c->syncToEnd())
            qWarning() << "TstClassroomServer::syncedClient: no complete synchronisation";
        return c;
    }
    // The currentIndex of every acknowledgement the client has received, in arrival order.
    static QStringList ackedSequences(const RawClient *c)
    {
        QStringList list;
        for (const auto &e : c->commands(QStringLiteral("response")))
            list << RawClient::json(e).value(QLatin1String("content")).toObject().value(QLatin1String("currentIndex")).toString();
        return list;
    }

    // Recreated by init() and deleted by cleanup() for each test function.
    ClassroomServer *m_server = nullptr;
    // Every client made by the helpers or a test; cleanup() deletes them before the server.
    QList<RawClient *> m_clients;
};

// Runs the tests with a core application and no GUI; the sockets and timers of both server and
// clients run on its event loop.
QTEST_GUILESS_MAIN(TstClassroomServer)
#include "tst_classroomserver.moc"
