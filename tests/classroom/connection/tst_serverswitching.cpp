/*
 * Checks the helpers that order the server list and the state that counts dropped links and
 * connect attempts. normaliseServerList gets short lists of ip entries and must return them with
 * the launch address appended exactly once, carrying the launch ports. nextServerIndex is checked
 * for stepping forward, wrapping past the end and rejecting unknown addresses. AddressSwitchState
 * is driven through repeated linkLost, finish and nextAttempt calls, whose return values show when
 * a switch begins and when attempts run out. Every slot builds its own inputs and state, so the
 * slots can run in any order.
 */
#include "connection/serverswitching.h"

#include <QtTest>

namespace {
// Builds one entry in the shape the helpers read. port and udpPort share one value, "1" unless
// given, so the launch entry's distinct 4000 and 5120 stand out against it.
QVariantMap entry(const QString &ip, const QString &port = QStringLiteral("1"))
{
    return {{QStringLiteral("ip"), ip}, {QStringLiteral("port"), port}, {QStringLiteral("udpPort"), port}};
}
// Reduces a list to its ip strings in order, so a whole result can be compared with one
// QStringList.
QStringList ips(const QList<QVariantMap> &list)
{
    QStringList result;
    for (const QVariantMap &e : list)
        result << e.value(QStringLiteral("ip")).toString();
    return result;
}
} // namespace

// Order of the server list and counting of drops and attempts.
class TstServerSwitching : public QObject
{
    Q_OBJECT

private slots:
    void normalise_data();
    void normalise();
    void nextServer_data();
    void nextServer();
    void thirdDropStartsSwitch();
    void attemptsFlipThenFail();
};

void TstServerSwitching::normalise_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty list gets the launch address") << QStringList{} << QStringList{"127.0.0.1"};
    QTest::newRow("launch address goes last") << QStringList{"127.0.0.2", "127.0.0.3"}
                                              << QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.1"};
    // Keeping a second entry for the launch address would make every walk
    // from it land on itself again.
    QTest::newRow("launch address listed: only once, last")
        << QStringList{"127.0.0.2", "127.0.0.1", "127.0.0.3"} << QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.1"};
}

void TstServerSwitching::normalise()
{
    QFETCH(QStringList, input);
    QList<QVariantMap> list;
    for (const QString &ip : input)
        list << entry(ip);
    const QList<QVariantMap> result = ServerSwitching::normaliseServerList(list, QStringLiteral("127.0.0.1"), 4000, 5120);
    QTEST(ips(result), "expected");
    QCOMPARE(result.last().value(QStringLiteral("port")).toString(), QStringLiteral("4000"));
    QCOMPARE(result.last().value(QStringLiteral("udpPort")).toString(), QStringLiteral("5120"));
}

void TstServerSwitching::nextServer_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("next");
    QTest::newRow("second moves to third") << "127.0.0.2" << 2;
    QTest::newRow("last wraps to first") << "127.0.0.3" << 0;
    QTest::newRow("unknown stays") << "127.0.0.9" << -1;
}

void TstServerSwitching::nextServer()
{
    QFETCH(QString, current);
    const QList<QVariantMap> list{entry("127.0.0.1"), entry("127.0.0.2"), entry("127.0.0.3")};
    QTEST(ServerSwitching::nextServerIndex(list, current), "next");
    // Against an empty list every address gives -1.
    QCOMPARE(ServerSwitching::nextServerIndex({}, current), -1);
}

void TstServerSwitching::thirdDropStartsSwitch()
{
    AddressSwitchState state;
    QVERIFY(!state.linkLost());
    QVERIFY(!state.linkLost());
    // The third drop in a row returns true, enters the switching state and resets the drop count
    // to zero.
    QVERIFY(state.linkLost());
    QVERIFY(state.switching());
    QCOMPARE(state.lostLinkCount(), 0);
    QVERIFY(!state.linkLost());   // drops during a switch are not counted
    // finish reports true only while a switch is running; a second call finds none and reports
    // false.
    QVERIFY(state.finish());
    QVERIFY(!state.finish());
}

void TstServerSwitching::attemptsFlipThenFail()
{
    using A = AddressSwitchState::Attempt;
    AddressSwitchState state;
    // With a limit of 2 the pattern is two plain connects, one with the other protocol and one
    // more connect, then Fail from then on. attempts() stays at 4 after the two Fail results.
    QCOMPARE(state.nextAttempt(2), A::Connect);
    QCOMPARE(state.nextAttempt(2), A::Connect);
    QCOMPARE(state.nextAttempt(2), A::ConnectWithOtherProtocol);
    QCOMPARE(state.nextAttempt(2), A::Connect);
    QCOMPARE(state.nextAttempt(2), A::Fail);
    QCOMPARE(state.nextAttempt(2), A::Fail);
    QCOMPARE(state.attempts(), 4);
}

// The helpers need no application object, so no QApplication is created.
QTEST_APPLESS_MAIN(TstServerSwitching)
#include "tst_serverswitching.moc"
