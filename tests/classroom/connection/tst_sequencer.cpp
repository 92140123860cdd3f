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

    void reLoginRequeuesOnlyAnUnacknowledgedCommand()
    {
        Sequencer s;
        s.setReady(true);
        s.enqueue(QStringLiteral("{a}"));
        s.enqueue(QStringLiteral("{b}"));
        QCOMPARE(s.takeNext(), QStringLiteral("2#{a}"));
        // The link drops before the acknowledgement: {a} goes first again,
        // with a new number, and only once however often the link drops.
        s.requeueUnacknowledged();
        s.requeueUnacknowledged();
        QCOMPARE(s.pending(), (QStringList{QStringLiteral("{a}"), QStringLiteral("{b}")}));
        s.sentDirect(QStringLiteral("1#enter"));
        s.requeueUnacknowledged();   // a request of the enter sequence is not kept
        QCOMPARE(s.pending().size(), 2);
        s.acknowledge();
        QCOMPARE(s.takeNext(), QStringLiteral("3#{a}"));

        // An acknowledged command is not sent again.
        s.acknowledge();
        s.requeueUnacknowledged();
        QCOMPARE(s.pending(), QStringList{QStringLiteral("{b}")});
    }
};

QTEST_APPLESS_MAIN(TstSequencer)
#include "tst_sequencer.moc"
