/*
 * Checks SandboxControl, which takes a text order and returns a text answer, by running orders
 * against a Sandbox and then reading the sandbox's own state. One test starts the sandbox with the
 * media relay on, reads the room history as JSON, and starts and finishes the class; with no
 * client joined, it checks the fixed answers of the room orders. A data-driven test expects an
 * answer starting with "error" for each unknown or incomplete order.
 */
#include "sandbox.h"
#include "sandboxcontrol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The orders an end-to-end test gives a running sandbox, carried out on the
// sandbox itself.
class TstSandboxControl : public QObject
{
    Q_OBJECT
private slots:
    void ordersActOnTheRoom()
    {
        Sandbox sandbox;
        Sandbox::Options options;
        // Options are read by start(), so the relay must be switched on before it is called.
        options.mediaRelay = true;
        QVERIFY(sandbox.start(options));
        SandboxControl control(&sandbox);
        // The class orders below are checked against this lesson, the demo lesson of the sandbox's
        // own data.
        const QString lesson = sandbox.data()->demoLesson().lessonId;

        // The demo room holds the recorded trail, from the demo teacher.
        const QJsonArray history = QJsonDocument::fromJson(control.execute(QStringLiteral("history")).toUtf8()).array();
        QVERIFY(!history.isEmpty());
        QCOMPARE(history.first().toObject().value(QLatin1String("sender")).toString(), sandbox.data()->teacher().teacherId);

        // The class must not be started yet, so that the "ok" answer and the check after it prove
        // that the order changed it.
        QVERIFY(!sandbox.classroom()->classStarted(lesson));
        QCOMPARE(control.execute(QStringLiteral("start-class")), QStringLiteral("ok"));
        QVERIFY(sandbox.classroom()->classStarted(lesson));
        // The history is read again after each order, and the new entry's name shows up in the
        // JSON text.
        QVERIFY(control.execute(QStringLiteral("history")).contains(QLatin1String("startClass")));
        QCOMPARE(control.execute(QStringLiteral("finish-class")), QStringLiteral("ok"));
        QVERIFY(control.execute(QStringLiteral("history")).contains(QLatin1String("finishClass")));

        // No client has joined the room, so the member list is an empty JSON array.
        QCOMPARE(control.execute(QStringLiteral("members")), QStringLiteral("[]"));
        QCOMPARE(control.execute(QStringLiteral("supplier 2")), QStringLiteral("0")); // nobody to tell
        QCOMPARE(control.execute(QStringLiteral("relay")), QStringLiteral("{}"));
        QCOMPARE(control.execute(QStringLiteral("move 1 127.0.0.2 5122")), QStringLiteral("error no link"));
    }

    void unknownOrdersAreRefused_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("unknown") << "explode";
        QTest::newRow("supplier without a value") << "supplier";
        QTest::newRow("move without a port") << "move 1 127.0.0.2";
    }
    void unknownOrdersAreRefused()
    {
        QFETCH(QString, order);
        // This sandbox is never started, so each row only checks that the order is refused.
        Sandbox sandbox;
        SandboxControl control(&sandbox);
        QVERIFY(control.execute(order).startsWith(QLatin1String("error")));
    }
};

QTEST_GUILESS_MAIN(TstSandboxControl)
#include "tst_sandboxcontrol.moc"
