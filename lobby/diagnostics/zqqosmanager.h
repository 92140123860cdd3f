#pragma once

#include "qosmessage.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Quality-of-service reports: each event becomes one JSON message with the
// common envelope, waits in a queue and is posted to the collector one at a
// time, at most one every 200 ms. A message that fails goes to the back of
// the queue. Messages written to "crash.dll" survive the program and are
// queued at the next start.
//
// The queue is bounded: when it is full the message that has waited longest
// (failed ones count from their first try) is dropped with a log line, and a
// message the collector keeps refusing is dropped after a number of tries,
// so that it cannot crowd out the others.
class ZQQosManager : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QString environmentFile;   // "Dazod.dll" beside the program when empty
        QString bufferFile;        // "crash.dll" beside the program when empty
        QString pushUrl;           // overrides the collector of the environment file
        int sendIntervalMs = 200;
        int guardMs = 10000;       // a send without an answer by then is abandoned and retried
        int maxQueue = 1000;
        int maxAttempts = 20;
    };

    explicit ZQQosManager(QObject *parent = nullptr);
    explicit ZQQosManager(const Config &config, QObject *parent = nullptr);
    ~ZQQosManager() override;

    static ZQQosManager *instance();

    QString pushUrl() const { return m_pushUrl; }
    QStringList queue() const;
    QString currentMessage() const { return m_currentMessage; }
    QosMessage::Machine machine() const { return m_machine; }
    // The message text an event becomes now.
    QString buildMessage(const QString &msgHeaderType, const QJsonObject &msgData) const;

public slots:
    void initQosManager(QString initData, QString userType);
    void addBePushedMsg(QString msgHeaderType, QJsonObject msgData);
    void checkPushMsgToServe();
    void onPushMsgToServerReply(QNetworkReply *reply);
    void writeMsgToLocalBuffer(QString msgHeaderType, QJsonObject msgData);

private:
    struct Entry
    {
        QString text;
        int attempts = 0;
        qint64 firstQueued = 0;   // order of arrival, kept across retries
    };
    void enqueue(const Entry &entry);
    void requeueCurrent();
    QString getMacString() const;

    Config m_config;
    QString m_pushUrl;
    QJsonObject m_lessonBaseInfo;
    QString m_userType;
    QosMessage::Machine m_machine;
    QList<Entry> m_queue;
    Entry m_current;
    QString m_currentMessage;
    qint64 m_arrivals = 0;
    bool m_guardLogged = false;
    QNetworkAccessManager *m_manager;
    QNetworkReply *m_pending = nullptr;
    QTimer *m_sendTimer;
    QTimer *m_guardTimer;
};
