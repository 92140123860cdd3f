#pragma once

#include "linequality.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class PingRunner;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class SettingFile;
class StudentData;
class TemporaryParameter;

// The network panel's view of the classroom server lines: measures every line
// the web service offers and the line in use with the ping runner, keeps the
// results in "stuconfig.ini", rates them for the toolbar icon and the line
// list, reports them to the classroom server ("serverDelay", "currentDelay")
// and to the web service, and records the student's choice of line.
class HandlPingInfor : public QObject
{
    Q_OBJECT
public:
    // Everything the handler works with; the defaults are the process-wide
    // objects and the API host of the classroom's HTTP client.
    struct Context
    {
        QString apiHost;                       // host and base path, no scheme
        StudentData *data = nullptr;
        TemporaryParameter *params = nullptr;
        SettingFile *settings = nullptr;
        PingRunner *runner = nullptr;
    };

    explicit HandlPingInfor(QObject *parent = nullptr);
    explicit HandlPingInfor(const Context &context, QObject *parent = nullptr);
    ~HandlPingInfor() override;

    Q_INVOKABLE void requestSeverAddress();
    Q_INVOKABLE void uploadSeverAddress();
    Q_INVOKABLE void handlPingInforThread(QList<QString> ipList);
    Q_INVOKABLE void requestSeverPing();
    Q_INVOKABLE void setSelectItemIp(QString ips);
    Q_INVOKABLE void getAllItemInfor();
    Q_INVOKABLE void getCurrentConnectServerDelay();
    // What the window does once it is loaded: shows the stored lines (the
    // first sweep when there are none) and measures the line in use, then
    // re-measures all lines every sweepIntervalMs and the line in use every
    // currentIntervalMs.
    Q_INVOKABLE void startMonitoring(int sweepIntervalMs = 300000, int currentIntervalMs = 60000);

    QStringList addressList() const { return m_addressList; }
    LineQuality::ResultMap addressResults() const { return m_addressResults; }
    QString macAddress() const { return m_macAddress; }
    QString localIp() const { return m_localIp; }
    int lastReportedDelay() const { return m_lastDelay; }
    int lastReportedLost() const { return m_lastLost; }

signals:
    void sigSendAddressLostDelay(QMap<QString, QPair<QString, QString>> addressLostDelay);
    void sigSendIpLostDelay(QString strList);
    void sigSendAddressLostDelayInfro(QList<QString> list);
    void sigSendAddressLostDelayStatues(QList<QString> list);
    void sigSendCurrentNetwork(QString status);
    void sigChangeOldIpToNew();

public slots:
    void getAllWebAddressList(QNetworkReply *reply);
    void onUploadAllWebAddressList(QNetworkReply *reply);
    void onSigSendPingInfor(QString address, QString lost, QString delay);
    void onSigTimeSendPingInfor(QString address, QString lost, QString delay);
    void onSendAddressLostDelay(QMap<QString, QPair<QString, QString>> addressLostDelay);
    void onSigSendAddressLostDelayInfro(QMap<QString, QPair<QString, QString>> addressLostDelay);
    void onCurrentConnectServerDelay(QString address, QString lost, QString delay);

private:
    using PingSlot = void (HandlPingInfor::*)(QString, QString, QString);
    void startPing(const QString &address, PingSlot slot);
    void startWaitingPings();
    QString userId() const;
    // The line the student is on: the chosen line, else the server in use.
    QString selectedLine() const;

    Context m_context;
    QNetworkAccessManager *m_listManager = nullptr;
    QNetworkAccessManager *m_uploadManager = nullptr;
    QStringList m_addressList;
    LineQuality::ResultMap m_addressResults;
    QString m_macAddress;
    QString m_localIp;
    QStringList m_timedList;
    LineQuality::ResultMap m_timedResults;
    LineQuality::ResultMap m_lastShown;
    int m_lastDelay = -100;
    int m_lastLost = -100;
    static constexpr int kMaxRunningPings = 32;
    QList<QPair<QString, PingSlot>> m_waitingPings;
    int m_runningPings = 0;
    QTimer *m_sweepTimer = nullptr;
    QTimer *m_currentTimer = nullptr;
};
