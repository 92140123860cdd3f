#pragma once

#include <QObject>
#include <QString>
#include <functional>

class PingRunner;
class PingThreadManager;
class QTimer;

// The lobby's network checks for the interface: the delay to the service
// every 5 s, the connection type every minute, and on demand a scan of the
// local network (devices that answer a ping) followed by the router delay.
// Delays are graded 3 good (0-60 ms), 2 fair (61-150), 1 poor (151-999),
// 0 no answer.
class PingThreadManagerAdapter : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QString serviceHost;              // empty: the "Dazod.dll" value (none: no delay check)
        QString fixedGateway;             // used instead of the machine's gateway
        bool readEnvironmentFile = true;  // take host and gateway from "Dazod.dll" when unset
        QString environmentFile;          // beside the program when empty
        std::function<QString()> gatewayLookup; // the platform's default gateway when empty
        std::function<QString()> interfaceNameLookup; // the first running interface's name when empty
        PingRunner *runner = nullptr;     // the shared runner when null
        int delayIntervalMs = 5000;
        int statusIntervalMs = 60000;
    };

    explicit PingThreadManagerAdapter(QObject *parent = nullptr);
    explicit PingThreadManagerAdapter(const Settings &settings, QObject *parent = nullptr);
    ~PingThreadManagerAdapter() override;

    // False when the installation names no network test host: the delay is never measured.
    Q_PROPERTY(bool delayCheckSetUp READ delayCheckSetUp CONSTANT)

    Q_INVOKABLE void getCurrentInternetStatus();
    Q_INVOKABLE void getRoutingDeviceNumber();

    QString gateway() const { return m_gateway; }
    QString serviceHost() const { return m_settings.serviceHost; }
    bool delayCheckSetUp() const { return !m_settings.serviceHost.isEmpty(); }
    int deviceCount() const { return m_deviceCount; }
    bool isScanning() const { return m_scanning; }

    // Grade of a delay text: false when nothing is to be reported (1000 ms
    // or more); texts holding "%" or "-1", and non-numbers, grade (0, 0).
    static bool gradeDelay(const QString &delay, int *status, int *value);

signals:
    void sigCurrentNetworkStatus(int netStatus, int netValue);
    void sigCurrentInternetStatus(int internetStatus);
    void sigWifiDeviceCount(int count);
    void sigCurrentRoutingValue(int netStatus, int routingValue);

public slots:
    void getPingIpNet();
    void getCurrentIpNetValue(QString delay);
    void getRoutingValue(QString delay);
    void getDeviceCount();
    void getDeviceComplete();
    void getInternetStatus();
    void getRoutingTowDeviceNumber(int startNumber, int endNumber);

private:
    QString findGateway() const;
    PingThreadManager *newWorker();
    void startRouterCheck();
    void finishScanIfDone();

    Settings m_settings;
    QTimer *m_delayTimer;
    QTimer *m_statusTimer;
    QString m_gateway;
    int m_deviceCount = 1;
    bool m_scanning = false;
    bool m_lastBlockDone = false;
    int m_scanPending = 0;        // scan workers still running
    PingThreadManager *m_serviceWorker = nullptr;
};
