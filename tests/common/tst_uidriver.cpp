/*
 * Tests UiDriver against a real QML window. The window is loaded from inline source and holds a
 * red button that counts its clicks, a hidden rectangle and a focused text field. The driver
 * listens on the name chosen by a UiDriverClient, and the client sends text commands and checks
 * the replies. A reply starts with "ok" on success and with "error" plus a reason on failure.
 */
#include "uidriver/uidriver.h"
#include "uidriverclient.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtTest>

// The driver's requests reach a real window the way input would: a click on a
// named button runs its handler, typing fills the focused field.
class TestUiDriver : public QObject
{
    Q_OBJECT

private slots:
    void drivesAWindowOverItsSocket()
    {
        QQmlApplicationEngine engine;
        engine.loadData(R"(
            import QtQuick 2.15
            import QtQuick.Window 2.15
            Window {
                id: root; visible: true; width: 200; height: 120; title: "driven"
                property int clicks: 0
                Rectangle { objectName: "button"; x: 10; y: 10; width: 50; height: 30; color: "red"
                    MouseArea { anchors.fill: parent; onClicked: root.clicks++ } }
                Rectangle { objectName: "hiddenButton"; visible: false; width: 10; height: 10 }
                TextInput { objectName: "field"; focus: true; x: 10; y: 60; width: 100; height: 20 }
            })");
        // The first root object is the Window from the inline source; the cast fails if loading
        // failed.
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        QVERIFY(window);
        // Clicks and pixel reads need a window that has actually been shown.
        QVERIFY(QTest::qWaitForWindowExposed(window));

        UiDriverClient client;
        UiDriver driver;
        // The driver must listen before the client tries to connect, within 2000 ms.
        QVERIFY(driver.listen(client.name()));
        QVERIFY(client.connectWithin(2000));

        QCOMPARE(client.value(QStringLiteral("windows")), QStringLiteral("driven"));
        // The first four numbers match the rectangle's x, y, width and height in the inline
        // source.
        QCOMPARE(client.value(QStringLiteral("find button")), QStringLiteral("10 10 50 30 1"));
        QVERIFY(client.ok(QStringLiteral("click button")));
        // The click went through the MouseArea handler, which raised the root's counter from 0 to
        // 1.
        QCOMPARE(window->property("clicks").toInt(), 1);
        QVERIFY(client.call(QStringLiteral("click hiddenButton")).startsWith(QLatin1String("error hidden")));
        QVERIFY(client.call(QStringLiteral("click nothing")).startsWith(QLatin1String("error no item")));
        // The typed text, space included, goes to the TextInput that has focus.
        QVERIFY(client.ok(QStringLiteral("type ab 1")));
        QCOMPARE(client.value(QStringLiteral("prop field text")), QStringLiteral("ab 1"));
        // Point 20,20 lies inside the red rectangle; the colour comes back as ARGB hex, opaque
        // red.
        QCOMPARE(client.call(QStringLiteral("pixel 20 20")), QStringLiteral("ok #ffff0000"));
        QVERIFY(client.call(QStringLiteral("jump")).startsWith(QLatin1String("error unknown")));
    }
};

QTEST_MAIN(TestUiDriver)
#include "tst_uidriver.moc"
