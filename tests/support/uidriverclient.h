#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>
#include <QUuid>

// The test's end of a program's window driver (common/uidriver): starts with a
// fresh socket name to put into the program's environment, then sends one
// request line at a time and waits for its answer line.
class UiDriverClient
{
public:
    UiDriverClient()
        : m_name(QStringLiteral("qiro-ui-") + QUuid::createUuid().toString(QUuid::Id128))
    {
    }
    // Another connection to a known name (a program started by the one driven).
    explicit UiDriverClient(const QString &name)
        : m_name(name)
    {
    }

    QString name() const { return m_name; }

    void addTo(QProcessEnvironment &env) const { env.insert(QStringLiteral("QIRO_UI_DRIVER"), m_name); }
    // For a program that another driven program starts (tutorlive, started by
    // the lobby): its own variable, with the socket's full path.
    void addTo(QProcessEnvironment &env, const QString &programName) const
    {
        env.insert(QStringLiteral("QIRO_UI_DRIVER_") + programName.toUpper(), QDir::tempPath() + QLatin1Char('/') + m_name);
    }

    // Connects once the program has started its driver; false after the limit.
    bool connectWithin(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            m_socket.abort();
            m_socket.connectToServer(m_name);
            if (m_socket.waitForConnected(200))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // The answer line, or "error …" when the program does not answer in time.
    QString call(const QString &request, int ms = 5000)
    {
        if (m_socket.state() != QLocalSocket::ConnectedState)
            return QStringLiteral("error not connected");
        m_socket.write(request.toUtf8() + '\n');
        m_socket.flush();
        QElapsedTimer timer;
        timer.start();
        while (!m_socket.canReadLine()) {
            if (timer.elapsed() > ms || m_socket.state() != QLocalSocket::ConnectedState)
                return QStringLiteral("error no answer");
            // Spins the event loop, so an in-process driver answers too.
            QTest::qWait(5);
        }
        return QString::fromUtf8(m_socket.readLine()).trimmed();
    }

    bool ok(const QString &request) { return call(request).startsWith(QLatin1String("ok")); }

    // The answer's text after "ok ", or a null string on an error.
    QString value(const QString &request)
    {
        const QString answer = call(request);
        return answer.startsWith(QLatin1String("ok")) ? answer.mid(3) : QString();
    }

    // Waits until the named item is visible on screen.
    bool waitVisible(const QString &item, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            const QStringList parts = value(QStringLiteral("find ") + item).split(QLatin1Char(' '));
            if (parts.size() == 5 && parts.at(4) == QLatin1String("1"))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // Waits until the item is visible, then clicks it.
    bool clickWhenVisible(const QString &item, int ms = 10000)
    {
        return waitVisible(item, ms) && ok(QStringLiteral("click ") + item);
    }

private:
    QString m_name;
    QLocalSocket m_socket;
};
