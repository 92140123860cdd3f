#include "connection/sequencer.h"

#include <QtTest>

// The numbering and the one-at-a-time queue, without any link.
class TstSequencer : public QObject
{
    Q_OBJECT

private slots:
    void oneUnacknowledgedAtATime()
    {
        Sequencer s;
        s.sentDirect(QStringLiteral("1#enter"));
        s.enqueue(QStringLiteral("{a}"));
        s.enqueue(QStringLiteral("{b}"));
        QVERIFY(s.takeNext().isEmpty());   // the enter request is not acknowledged yet
        s.acknowledge();
        QCOMPARE(s.takeNext(), QStringLiteral("2#{a}"));
        QVERIFY(s.takeNext().isEmpty());
        s.acknowledge();
        QCOMPARE(s.takeNext(), QStringLiteral("3#{b}"));
        QCOMPARE(s.counter(), 3);
    }

    void onlyTheWaitingMessageIsAcknowledged()
    {
        // A repeated acknowledgement of 2 must not confirm 3, which may have
        // been lost: the queue would go on without it for good.
        Sequencer s;
        s.setReady(true);
        s.enqueue(QStringLiteral("{a}"));
        s.enqueue(QStringLiteral("{b}"));
        QCOMPARE(s.takeNext(), QStringLiteral("2#{a}"));
        QVERIFY(s.acknowledge(QStringLiteral("2")));
        QCOMPARE(s.takeNext(), QStringLiteral("3#{b}"));
        QVERIFY(!s.acknowledge(QStringLiteral("2")));
        QVERIFY(!s.isReady());
        QCOMPARE(s.unacknowledged(), QStringLiteral("3#{b}"));
        QVERIFY(s.acknowledge(QStringLiteral("3")));
    }

    void reLoginHandsOutOnlyAnUnacknowledgedCommand()
    {
        Sequencer s;
        s.setReady(true);
        s.enqueue(QStringLiteral("{a}"));
        s.enqueue(QStringLiteral("{b}"));
        QCOMPARE(s.takeNext(), QStringLiteral("2#{a}"));
        // The link drops before the acknowledgement: {a} is handed out once,
        // however often the link drops.
        QCOMPARE(s.takeUnacknowledged(), QStringLiteral("{a}"));
        QVERIFY(s.takeUnacknowledged().isEmpty());
        QCOMPARE(s.pending(), QStringList{QStringLiteral("{b}")});
        // The room did not have it: it goes first, with a new number.
        s.putBackFirst(QStringLiteral("{a}"));
        QCOMPARE(s.pending(), (QStringList{QStringLiteral("{a}"), QStringLiteral("{b}")}));
        QCOMPARE(s.requeued(), QStringList{QStringLiteral("{a}")});
        s.sentDirect(QStringLiteral("1#enter"));
        QVERIFY(s.takeUnacknowledged().isEmpty());   // a request of the enter sequence is not kept
        s.acknowledge();
        QCOMPARE(s.takeNext(), QStringLiteral("3#{a}"));

        // An acknowledged command is not handed out.
        s.acknowledge();
        QVERIFY(s.takeUnacknowledged().isEmpty());
    }
};

QTEST_APPLESS_MAIN(TstSequencer)
#include "tst_sequencer.moc"
