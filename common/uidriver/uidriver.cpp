/*
 * Runs a line-based local-socket server that lets a test drive the program's Qt Quick windows.
 * startFromEnvironment picks a socket name from the environment and calls listen. Each
 * connection's complete lines go to handle, and each answer is written back as one line. handle
 * parses the verb and finds items with findItem, a breadth-first search by object name whose path
 * segments narrow the scope, or else uses topWindow. It turns the request into synthetic mouse and
 * key events sent straight to the window, while grab and pixel take their pictures from
 * windowPicture.
 */
#include "uidriver.h"

#include <QColor>
#include <QCoreApplication>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QScreen>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

namespace {

bool effectivelyVisible(const QQuickItem *item)
{
    // Walks up through every ancestor, so a child of a hidden or fully transparent parent counts
    // as hidden even when its own flags say visible.
    for (; item; item = item->parentItem())
        if (!item->isVisible() || item->opacity() <= 0.0)
            return false;
    return true;
}

QList<QQuickWindow *> visibleQuickWindows()
{
    QList<QQuickWindow *> windows;
    const auto all = QGuiApplication::topLevelWindows();
    // Only visible QQuickWindows count; widget windows and hidden ones are skipped, in the order
    // topLevelWindows reports.
    for (QWindow *window : all)
        if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isVisible())
            windows.append(quick);
    return windows;
}

void sendMouse(QQuickWindow *window, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    // The button argument is always Qt::LeftButton, even for moves and releases; buttons carries
    // the state after the event, NoButton after a release.
    QMouseEvent event(type, at, window->mapToGlobal(at.toPoint()), Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously, so the item has handled the event before the request's
    // answer is written.
    QCoreApplication::sendEvent(window, &event);
}

void sendKey(QQuickWindow *window, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &release);
}

// The window as shown. The scene graph's own grab can come back empty (the
// software renderer with partial updates, or the offscreen platform); the
// screen then gives the window's last frame from its backing store, and
// failing that the scene is rendered into an image.
QImage windowPicture(QQuickWindow *window)
{
    QImage image = window->grabWindow();
    if (image.isNull() && window->screen())
        image = window->screen()->grabWindow(window->winId()).toImage();
    if (!image.isNull())
        return image;
    const QSharedPointer<QQuickItemGrabResult> result = window->contentItem()->grabToImage();
    if (!result)
        return image;
    // grabToImage finishes asynchronously; a local event loop waits for ready, capped at 3000 ms
    // so a grab that never completes cannot hang the request, and the image is read whichever ends
    // the loop.
    QEventLoop loop;
    QObject::connect(result.data(), &QQuickItemGrabResult::ready, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    return result->image();
}

} // namespace

UiDriver::UiDriver(QObject *parent)
    : QObject(parent)
{
}

void UiDriver::startFromEnvironment(const QString &programName)
{
    // With programName "tutorlive" the variable read is QIRO_UI_DRIVER_TUTORLIVE; only when that
    // is unset or empty does QIRO_UI_DRIVER apply, and with neither set no driver is created.
    const QString own = programName.isEmpty()
        ? QString()
        : qEnvironmentVariable(("QIRO_UI_DRIVER_" + programName.toUpper()).toLatin1().constData());
    const QString name = own.isEmpty() ? qEnvironmentVariable("QIRO_UI_DRIVER") : own;
    if (name.isEmpty())
        return;
    // Parented to the application object, the driver lives until the application is destroyed;
    // after a failed listen it stays alive but accepts nothing.
    auto *driver = new UiDriver(QCoreApplication::instance());
    if (!driver->listen(name))
        qWarning().noquote() << QStringLiteral("UiDriver::startFromEnvironment:: cannot listen on %1").arg(name);
}

bool UiDriver::listen(const QString &name)
{
    m_server = new QLocalServer(this);
    // UserAccessOption limits the socket to the current user; removeServer first clears a socket
    // left by an earlier run, which would otherwise make listen fail.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &UiDriver::onNewConnection);
    return true;
}

void UiDriver::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Each socket deletes itself when it disconnects; the lambda's connection has this as
        // context, so it goes away with either the socket or the driver.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void UiDriver::onReadyRead(QLocalSocket *socket)
{
    // Only complete lines are handled; a partial line stays buffered until its newline arrives,
    // and several queued lines are answered in order.
    while (socket->canReadLine()) {
        const QString request = QString::fromUtf8(socket->readLine()).trimmed();
        socket->write(handle(request).toUtf8() + '\n');
        socket->flush();
    }
}

QQuickItem *UiDriver::findItem(const QString &path, QQuickWindow **window) const
{
    // "outer/inner": inner below outer, for names that delegates repeat
    // ("lessonCard_300101/mainLessonButton").
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return nullptr;
    const QString name = names.constLast();
    QQuickItem *scope = nullptr;
    QQuickWindow *scopeWindow = nullptr;
    if (names.size() > 1) {
        // The outer part of the path is resolved recursively; the last name is then searched only
        // below that scope item and only in its window.
        scope = findItem(QStringList(names.mid(0, names.size() - 1)).join(QLatin1Char('/')), &scopeWindow);
        if (!scope)
            return nullptr;
    }
    // A visible match wins over a hidden one of the same name (pop-overs and
    // delegates reuse names).
    QQuickItem *hidden = nullptr;
    QQuickWindow *hiddenWindow = nullptr;
    const auto windows = scope ? QList<QQuickWindow *>{scopeWindow} : visibleQuickWindows();
    for (QQuickWindow *candidate : windows) {
        // Breadth-first: taking from the front while appending children visits shallower items
        // first, so the visible match nearest the root wins, and the scope item itself is tested
        // too.
        QList<QQuickItem *> pending{scope ? scope : candidate->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == name) {
                if (effectivelyVisible(item)) {
                    *window = candidate;
                    return item;
                }
                // Only the first hidden match is kept, as the answer when no window holds a
                // visible one.
                if (!hidden) {
                    hidden = item;
                    hiddenWindow = candidate;
                }
            }
            pending.append(item->childItems());
        }
    }
    *window = hiddenWindow;
    // With no match at all, both the item and *window are null.
    return hidden;
}

QQuickWindow *UiDriver::topWindow() const
{
    const auto windows = visibleQuickWindows();
    if (windows.isEmpty())
        return nullptr;
    // An active window wins; otherwise the last visible window in topLevelWindows order.
    for (QQuickWindow *window : windows)
        if (window->isActive())
            return window;
    return windows.constLast();
}

QString UiDriver::click(QQuickWindow *window, QPointF at)
{
    // The pointer moves onto the point before pressing, as a real mouse would, then presses and
    // releases there.
    sendMouse(window, QEvent::MouseMove, at, Qt::NoButton);
    sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
    return QStringLiteral("ok");
}

QString UiDriver::drag(QQuickWindow *window, QPointF from, QPointF to, int steps)
{
    // A missing or zero count becomes one move. Move i lands at from + (to - from) * i / steps, so
    // 4 steps from (0,0) to (100,0) move to x 25, 50, 75 and 100.
    steps = qBound(1, steps, 1000);
    sendMouse(window, QEvent::MouseMove, from, Qt::NoButton);
    sendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        sendMouse(window, QEvent::MouseMove, from + (to - from) * t, Qt::LeftButton);
    }
    sendMouse(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
    return QStringLiteral("ok");
}

QString UiDriver::typeText(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        sendKey(window, c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0, QString(c));
    return QStringLiteral("ok");
}

QString UiDriver::pressKey(QQuickWindow *window, const QString &name)
{
    static const QHash<QString, int> keys{
        {QStringLiteral("Return"), Qt::Key_Return},   {QStringLiteral("Escape"), Qt::Key_Escape},
        {QStringLiteral("Tab"), Qt::Key_Tab},         {QStringLiteral("Space"), Qt::Key_Space},
        {QStringLiteral("Left"), Qt::Key_Left},       {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("PageUp"), Qt::Key_PageUp},   {QStringLiteral("PageDown"), Qt::Key_PageDown},
        {QStringLiteral("Backspace"), Qt::Key_Backspace},
    };
    const auto it = keys.constFind(name);
    if (it == keys.constEnd())
        return QStringLiteral("error unknown key %1").arg(name);
    // Space also carries the text " " so text fields insert it; the other named keys carry no
    // text.
    sendKey(window, *it, *it == Qt::Key_Space ? QStringLiteral(" ") : QString());
    return QStringLiteral("ok");
}

QString UiDriver::handle(const QString &request)
{
    const QStringList words = request.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("error empty request");
    const QString verb = words.constFirst();
    // Missing or non-numeric words read as 0.
    auto number = [&](int index) { return index < words.size() ? words.at(index).toDouble() : 0.0; };

    if (verb == QLatin1String("windows")) {
        QStringList titles;
        const auto windows = visibleQuickWindows();
        for (QQuickWindow *window : windows)
            titles << window->title();
        return QStringLiteral("ok ") + titles.join(QLatin1Char('|'));
    }
    if (verb == QLatin1String("find") || verb == QLatin1String("click") || verb == QLatin1String("prop")) {
        if (words.size() < 2)
            return QStringLiteral("error missing name");
        QQuickWindow *window = nullptr;
        QQuickItem *item = findItem(words.at(1), &window);
        if (!item)
            return QStringLiteral("error no item %1").arg(words.at(1));
        if (verb == QLatin1String("prop")) {
            if (words.size() < 3)
                return QStringLiteral("error missing property");
            // Reads the property by name through QObject::property; an unknown property gives an
            // invalid QVariant, whose text is empty, so the answer is "ok " alone.
            return QStringLiteral("ok ") + item->property(words.at(2).toUtf8().constData()).toString();
        }
        // Scene coordinates of the content item are window coordinates, the ones find reports and
        // clickat takes.
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool visible = effectivelyVisible(item);
        if (verb == QLatin1String("find"))
            return QStringLiteral("ok %1 %2 %3 %4 %5").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).arg(visible ? 1 : 0);
        if (!visible)
            return QStringLiteral("error hidden %1").arg(words.at(1));
        // With dx dy the click lands at that offset from the item's top-left; otherwise at the
        // centre, so a rect (10, 20, 100, 40) is clicked at (60, 40).
        const QPointF at = words.size() >= 4 ? rect.topLeft() + QPointF(number(2), number(3)) : rect.center();
        return click(window, at);
    }
    // Every remaining verb acts on topWindow; with no visible window they all answer "error no
    // window", even an unknown verb.
    QQuickWindow *window = topWindow();
    if (!window)
        return QStringLiteral("error no window");
    if (verb == QLatin1String("clickat"))
        return click(window, QPointF(number(1), number(2)));
    if (verb == QLatin1String("drag"))
        return drag(window, QPointF(number(1), number(2)), QPointF(number(3), number(4)), int(number(5)));
    if (verb == QLatin1String("type"))
        return typeText(window, request.mid(request.indexOf(QLatin1Char(' ')) + 1));
    if (verb == QLatin1String("key"))
        return words.size() < 2 ? QStringLiteral("error missing key") : pressKey(window, words.at(1));
    if (verb == QLatin1String("grab")) {
        if (words.size() < 2)
            return QStringLiteral("error missing file");
        if (words.size() >= 3) {
            QQuickWindow *holder = nullptr;
            // The optional item only picks which window is captured; when it is not found the top
            // window is used.
            if (findItem(words.at(2), &holder) && holder)
                window = holder;
        }
        return windowPicture(window).save(words.at(1), "PNG") ? QStringLiteral("ok") : QStringLiteral("error cannot save");
    }
    if (verb == QLatin1String("pixel")) {
        const QImage image = windowPicture(window);
        const QPoint at(int(number(1)), int(number(2)));
        // Coordinates are truncated to integers and must lie inside the captured picture; the
        // error names its size.
        if (!image.rect().contains(at))
            return QStringLiteral("error outside %1x%2").arg(image.width()).arg(image.height());
        // HexArgb puts alpha first, as "#aarrggbb".
        return QStringLiteral("ok ") + QColor::fromRgba(image.pixel(at)).name(QColor::HexArgb);
    }
    return QStringLiteral("error unknown request %1").arg(verb);
}
