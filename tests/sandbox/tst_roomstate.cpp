/*
 * Tests the in-memory room model, driven directly through append, enter and synchronize. A history
 * holds numbered entries starting at 1. Each member synchronises through it in numbered batches
 * with a cursor, and its later live entries continue that numbering, so a reconnecting client can
 * say where it stopped. Own commands can be held back until acknowledged. The room also keeps the
 * last received message per member for duplicate checks, plus membership and class start. The last
 * test covers the bounded WireRecord event log.
 */
#include "roomstate.h"
#include "wirerecord.h"

#include <QtTest>

namespace {
const QString kTeacher = QStringLiteral("20001");
const QString kStudent = QStringLiteral("1000101");

// Reduces a batch to its entry indices so whole rounds compare as plain lists.
QList<int> indices(const RoomState::SyncBatch &batch)
{
    QList<int> list;
    for (const auto &e : batch.entries)
        list << e.index;
    return list;
}

// Every batch of one synchronisation, until "complete" (or a safety limit).
QList<QList<int>> rounds(RoomState &room, const QString &userId, const QString &from, const QString &includeSelf, int batchSize)
{
    QList<QList<int>> result;
    // The 100-call cap turns a batch that never reports complete into a mismatch instead of a
    // hang.
    for (int i = 0; i < 100; ++i) {
        const auto batch = room.synchronize(userId, from, includeSelf, batchSize);
        result << indices(batch);
        if (batch.complete)
            break;
    }
    return result;
}
} // namespace

class TstRoomState : public QObject
{
    Q_OBJECT
private slots:
    // Trace for "batches of two": five entries at size 2 give {1,2}, {3,4}, {5}. An exact multiple
    // ends without an extra empty batch. An empty history yields one empty, complete batch. With
    // "0" for includeSelf and batch size 1, the senders s,t,s,s,t,s yield only the teacher's
    // entries 2 and 5, one per batch.
    void synchronisationWalksTheHistoryOnce_data()
    {
        QTest::addColumn<QStringList>("senders"); // of entries 1, 2, ...
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("includeSelf");
        QTest::addColumn<int>("batchSize");
        QTest::addColumn<QList<QList<int>>>("expected");
        const QString t = kTeacher;
        const QString s = kStudent;
        QTest::newRow("empty history") << QStringList() << "0" << "1" << 2 << QList<QList<int>>{{}};
        QTest::newRow("batches of two") << QStringList{t, t, t, t, t} << "0" << "1" << 2
                                        << QList<QList<int>>{{1, 2}, {3, 4}, {5}};
        QTest::newRow("exact multiple") << QStringList{t, t, t, t} << "0" << "1" << 2 << QList<QList<int>>{{1, 2}, {3, 4}};
        // The user was never given a number: everything.
        QTest::newRow("unknown number reads as 0") << QStringList{t, t, t} << "9" << "1" << 2
                                                    << QList<QList<int>>{{1, 2}, {3}};
        QTest::newRow("not a number reads as 0") << QStringList{t, t} << "x" << "1" << 5 << QList<QList<int>>{{1, 2}};
        QTest::newRow("own entries left out") << QStringList{s, t, s, s, t, s} << "0" << "0" << 1
                                              << QList<QList<int>>{{2}, {5}};
        QTest::newRow("own entries kept") << QStringList{s, t, s} << "0" << "1" << 2 << QList<QList<int>>{{1, 2}, {3}};
        QTest::newRow("only own entries") << QStringList{s, s, s} << "0" << "0" << 2 << QList<QList<int>>{{}};
        QTest::newRow("batch size below one sends one") << QStringList{t, t} << "0" << "1" << 0
                                                        << QList<QList<int>>{{1}, {2}};
    }
    void synchronisationWalksTheHistoryOnce()
    {
        QFETCH(QStringList, senders);
        QFETCH(QString, from);
        QFETCH(QString, includeSelf);
        QFETCH(int, batchSize);
        QFETCH(QList<QList<int>>, expected);
        // The room takes an id here, while the other tests use the default constructor.
        RoomState room(QStringLiteral("300104"));
        for (const QString &sender : senders)
            room.append(sender, 0, QStringLiteral("{}"), RoomState::Origin::Client);
        // Entering first gives the student no numbers, which is why "9" counts as 0.
        room.enter(kStudent);
        QCOMPARE(rounds(room, kStudent, from, includeSelf, batchSize), expected);
        // Once a batch is complete the member no longer has a synchronisation running.
        QVERIFY(!room.isSynchronising(kStudent));
    }

    void entriesAddedDuringASynchronisationComeWithIt()
    {
        RoomState room;
        for (int i = 0; i < 3; ++i)
            room.append(kTeacher, 0, QStringLiteral("{}"), RoomState::Origin::Client);
        room.enter(kStudent);
        // Entry 4 is appended after the first batch {1,2}. The next batch still takes it, giving
        // {3,4}, and covered reports 4, the highest index reached.
        QCOMPARE(indices(room.synchronize(kStudent, QStringLiteral("0"), QStringLiteral("1"), 2)), (QList<int>{1, 2}));
        QVERIFY(!room.receivesLive(kStudent));
        room.append(kTeacher, 0, QStringLiteral("{}"), RoomState::Origin::Client);
        const auto last = room.synchronize(kStudent, QStringLiteral("0"), QStringLiteral("1"), 2);
        QCOMPARE(indices(last), (QList<int>{3, 4}));
        QVERIFY(last.complete);
        QCOMPARE(last.covered, 4);
        // From now on entries go to the member live.
        QVERIFY(room.receivesLive(kStudent));
    }

    // Batch numbers start at 1 for each member. From "1" means "after batch 1", which covered
    // entries 1 and 2, so delivery starts at 3.
    void anotherRequestStartsAfresh()
    {
        RoomState room;
        for (int i = 0; i < 5; ++i)
            room.append(kTeacher, 0, QStringLiteral("{}"), RoomState::Origin::Client);
        room.enter(kStudent);
        const auto first = room.synchronize(kStudent, QStringLiteral("0"), QStringLiteral("1"), 2);
        QCOMPARE(first.number, 1);
        QVERIFY(room.isSynchronising(kStudent));
        // A different starting number, or entering again, drops the cursor.
        QCOMPARE(indices(room.synchronize(kStudent, QStringLiteral("1"), QStringLiteral("1"), 2)), (QList<int>{3, 4}));
        room.enter(kStudent);
        QVERIFY(!room.isSynchronising(kStudent));
        // Entering again resets the cursor but not the numbering: batch 1 still ends at entry 2.
        QCOMPARE(indices(room.synchronize(kStudent, QStringLiteral("1"), QStringLiteral("1"), 2)), (QList<int>{3, 4}));
        // Cursors and numbers are per member.
        room.enter(kTeacher);
        const auto teacher = room.synchronize(kTeacher, QStringLiteral("0"), QStringLiteral("1"), 2);
        QCOMPARE(indices(teacher), (QList<int>{1, 2}));
        QCOMPARE(teacher.number, 1);
        // Repeating the same starting number keeps the student's cursor, so only entry 5 is left.
        QCOMPARE(indices(room.synchronize(kStudent, QStringLiteral("1"), QStringLiteral("1"), 2)), QList<int>{5});
    }

    void numbersResumeWhereTheUserStopped()
    {
        RoomState room;
        const auto add = [&room](const QString &sender) {
            return room.append(sender, 0, QStringLiteral("{}"), RoomState::Origin::Client).index;
        };
        for (int i = 0; i < 5; ++i)
            add(kTeacher);
        room.enter(kStudent);
        QCOMPARE(rounds(room, kStudent, QStringLiteral("0"), QStringLiteral("1"), 2),
                 (QList<QList<int>>{{1, 2}, {3, 4}, {5}}));   // numbers 1, 2, 3
        // Three batches used numbers 1 to 3, so the live entry 6 gets number 4.
        QCOMPARE(room.numberLive(kStudent, add(kTeacher)), 4);  // entry 6

        // The link goes; two more entries while the student is away.
        room.enter(kStudent);
        QVERIFY(!room.receivesLive(kStudent));
        add(kTeacher);
        add(kTeacher);
        // From "4" the student has entry 6; with own entries excluded, only 7 and 8 remain.
        QCOMPARE(rounds(room, kStudent, QStringLiteral("4"), QStringLiteral("0"), 10), (QList<QList<int>>{{7, 8}}));
        // A client that never got number 4 gets entry 6 again.
        room.enter(kStudent);
        // From "3" entry 6 was never confirmed, so it comes again.
        QCOMPARE(rounds(room, kStudent, QStringLiteral("3"), QStringLiteral("0"), 10), (QList<QList<int>>{{6, 7, 8}}));

        // An own command whose acknowledgement did not go out: a
        // synchronisation that includes own entries shows it again, but not
        // what others wrote after it and the user has.
        const int own = add(kStudent);
        // Holds the student's own entry under its sequence "7" until acknowledged. resumePoint
        // then splits the start point: others resume after the teacher entry the student already
        // has (own + 1), while own entries resume just before the held one (own - 1).
        room.holdOwn(kStudent, QStringLiteral("7"), own);
        const int after = room.numberLive(kStudent, add(kTeacher));
        QCOMPARE(room.resumePoint(kStudent, QString::number(after)).others, own + 1);
        QCOMPARE(room.resumePoint(kStudent, QString::number(after)).own, own - 1);
        room.enter(kStudent);
        const int later = add(kTeacher);
        // The held entry comes back, and so does the new teacher entry, but not the teacher entry
        // just after the held one.
        QCOMPARE(rounds(room, kStudent, QString::number(after), QStringLiteral("1"), 10),
                 (QList<QList<int>>{{own, later}}));
        // Without own entries it is not brought.
        room.enter(kStudent);
        QCOMPARE(rounds(room, kStudent, QString::number(after), QStringLiteral("0"), 10), (QList<QList<int>>{{later}}));
        // Shown once, it holds nothing back any more; nor does an acknowledged one.
        const int next = add(kTeacher);
        // After being shown, the held entry no longer moves the own resume point: it equals the
        // newest entry.
        QCOMPARE(room.resumePoint(kStudent, QString::number(room.numberLive(kStudent, next))).own, next);
        room.holdOwn(kStudent, QStringLiteral("8"), add(kStudent));
        // Releasing by the same sequence drops the hold, so the own point again equals the newest
        // entry.
        room.releaseOwn(kStudent, QStringLiteral("8"));
        const int last = add(kTeacher);
        QCOMPARE(room.resumePoint(kStudent, QString::number(room.numberLive(kStudent, last))).own, last);
    }

    // A duplicate needs the same member, the same sequence and the same text. Changing any one of
    // the three is not a duplicate, and entering again clears the record.
    void enteringForgetsTheLastMessage()
    {
        RoomState room;
        room.enter(kStudent);
        room.noteReceived(kStudent, QStringLiteral("2"), QStringLiteral("{\"a\":1}"));
        QVERIFY(room.isDuplicate(kStudent, QStringLiteral("2"), QStringLiteral("{\"a\":1}")));
        QVERIFY(!room.isDuplicate(kStudent, QStringLiteral("2"), QStringLiteral("{\"a\":2}")));
        QVERIFY(!room.isDuplicate(kStudent, QStringLiteral("3"), QStringLiteral("{\"a\":1}")));
        QVERIFY(!room.isDuplicate(kTeacher, QStringLiteral("2"), QStringLiteral("{\"a\":1}")));
        room.enter(kStudent);
        QVERIFY(!room.isDuplicate(kStudent, QStringLiteral("2"), QStringLiteral("{\"a\":1}")));
    }

    // startClass succeeds once; a later call fails and keeps the first time, 1000. The entry index
    // comes from the history, not from append's second argument.
    void membersAndClass()
    {
        RoomState room;
        room.enter(kTeacher);
        room.enter(kStudent);
        room.enter(kTeacher); // entering again keeps the place
        QCOMPARE(room.members(), (QStringList{kTeacher, kStudent}));
        room.leave(kTeacher);
        QCOMPARE(room.members(), QStringList{kStudent});
        QVERIFY(!room.classStarted());
        QVERIFY(room.startClass(1000));
        QVERIFY(!room.startClass(2000));
        QCOMPARE(room.startedAt(), qint64(1000));
        QCOMPARE(room.append(kStudent, 5, QStringLiteral("{}"), RoomState::Origin::Client).index, 1);
        QCOMPARE(room.lastIndex(), 1);
    }

    // Ids run 1 to 5 whatever is dropped. A capacity of 3 keeps "3" to "5" with 2 dropped.
    // Shrinking to 1 drops 2 more, for 4 in all. clear empties the record without adding to that
    // count.
    void wireRecordIsBounded()
    {
        WireRecord record(3);
        for (int i = 1; i <= 5; ++i) {
            WireEvent e;
            e.text = QString::number(i);
            QCOMPARE(record.add(e).id, qint64(i));
        }
        QCOMPARE(record.size(), 3);
        QCOMPARE(record.dropped(), qint64(2));
        QCOMPARE(record.events().first().text, QStringLiteral("3"));
        QVERIFY(record.events().first().at.isValid());
        record.setCapacity(1);
        QCOMPARE(record.events().first().text, QStringLiteral("5"));
        QCOMPARE(record.dropped(), qint64(4));
        record.clear();
        QCOMPARE(record.size(), 0);
        QCOMPARE(record.dropped(), qint64(4));
    }
};

QTEST_GUILESS_MAIN(TstRoomState)
#include "tst_roomstate.moc"
