#pragma once

#include <QString>
#include <QThread>

class PingRunner;

// Pings one address once (ten requests, 1000 ms wait each) on its own thread
// and reports packets lost and average delay. Deletes itself when it has
// finished; its destructor waits for the thread to end.
class PingThread : public QThread
{
    Q_OBJECT
public:
    // runner: the shared runner unless given.
    explicit PingThread(QObject *parent = nullptr, PingRunner *runner = nullptr);
    ~PingThread() override;

    // Stores the address, then starts the thread with inherited priority.
    void startPing(const QString &address);
    QString address() const { return m_address; }

    static constexpr int kCount = 10;
    static constexpr int kWaitMs = 1000;

signals:
    void sigSendPingInfor(QString address, QString lost, QString delay);

protected:
    void run() override;

private:
    QString m_address;
    PingRunner *m_runner;
};
