#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class PingRunner;

// One ping of the lobby's network checks, on its own thread: the service
// delay (mode 1), one address of the device scan (mode 2) or the router delay
// (mode 3). Each request waits 300 ms for its echo.
class PingThreadManager : public QThread
{
    Q_OBJECT
public:
    enum Mode { ServiceDelay = 1, DeviceScan = 2, RouterDelay = 3 };
    static constexpr int kWaitMs = 300;

    // runner: the shared runner unless given.
    explicit PingThreadManager(QObject *parent = nullptr, PingRunner *runner = nullptr);
    ~PingThreadManager() override;

    // Stores the values and starts the thread with inherited priority.
    void startPing(const QString &target, int mode, const QString &count);
    // Asks a running ping to give up; the thread then ends without reporting.
    void cancel() { m_cancelled = true; }
    QString target() const { return m_target; }
    int mode() const { return m_mode; }

    // The kept characters of text split at "=", or an empty list when there
    // are fewer than four parts (no usable output).
    static QStringList summaryParts(const QString &text);
    // The fourth number of a dotted address, -1 when there is none.
    static int lastNumber(const QString &address);

signals:
    void sigPingInfo(QString delay);
    void sigPingRouting(QString delay);
    void sigDeviceCount();
    void sigPingComplete();
    void sigPingTowRouting(int startNumber, int endNumber);

protected:
    void run() override;

private:
    void continueScan();

    PingRunner *m_runner;
    QString m_target;
    QString m_count;
    int m_mode = ServiceDelay;
    std::atomic_bool m_cancelled{false};
};
