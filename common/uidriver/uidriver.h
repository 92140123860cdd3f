#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QQuickItem;
class QQuickWindow;

// Lets an end-to-end test drive a running program through its windows, the way
// a student would: find an item by object name, click it, drag across it, type,
// read a property, save a picture of the window. It listens on a local socket
// only when the environment variable QIRO_UI_DRIVER names one, so a normal run
// opens nothing. Every input goes through the window's own event handling; the
// driver never calls into the program's logic.
//
// One request per line, one answer per line ("ok …" or "error …"):
//   windows                         titles of the visible windows
//   find <name>                     "ok <x> <y> <w> <h> <visible>" in window coordinates
//   click <name> [dx dy]            press and release at the centre (or the offset)
//   clickat <x> <y>                 at window coordinates of the top visible window
//   drag <x1> <y1> <x2> <y2> <n>    press, n moves, release
//   type <text>                     key presses for each character
//   key <name>                      Return, Escape, Tab, Space, Left, Right, PageUp, PageDown, Backspace
//   prop <name> <property>          the property's value as text
//   grab <file> [name]              the window (holding the item) saved as PNG
//   pixel <x> <y>                   "ok #aarrggbb" of the top visible window
// A <name> may be a path "outer/inner" (any depth): the item named inner
// below the one named outer, for names that list delegates repeat.
class UiDriver final : public QObject
{
    Q_OBJECT
public:
    explicit UiDriver(QObject *parent = nullptr);

    // Starts a driver when QIRO_UI_DRIVER is set; the driver lives as long as the application.
    // programName: a program started by another driven program (the lobby
    // starts tutorlive with the lobby's environment) listens on the socket
    // that QIRO_UI_DRIVER_<PROGRAM NAME IN CAPITALS> names when that is set,
    // so that it does not take over its parent's socket.
    static void startFromEnvironment(const QString &programName = QString());

    bool listen(const QString &name);

    // The answer line for one request; public so the request grammar is testable in process.
    QString handle(const QString &request);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    QQuickItem *findItem(const QString &name, QQuickWindow **window) const;
    QQuickWindow *topWindow() const;
    QString click(QQuickWindow *window, QPointF at);
    QString drag(QQuickWindow *window, QPointF from, QPointF to, int steps);
    QString typeText(QQuickWindow *window, const QString &text);
    QString pressKey(QQuickWindow *window, const QString &name);

    QLocalServer *m_server = nullptr;
};
