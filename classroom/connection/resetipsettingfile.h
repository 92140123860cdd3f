#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Fetches, once at start-up, the list of classroom server addresses for the
// user ("ip", "port", "udpPort") and resets "stuconfig.ini" for this run.
class ResetIpSettingFile : public QObject
{
    Q_OBJECT
public:
    // apiHost: host (and base path) of the web service; the HTTP client's
    // API base unless given.
    explicit ResetIpSettingFile(const QString &apiHost = QString(), int timeoutMs = 5000,
                                QObject *parent = nullptr);

    // Deletes "stuconfig.ini", asks the service for the server list (waiting
    // at most the time limit) and stores it in the live lesson values.
    QList<QVariantMap> fetchServerList(const QString &launchText);

    // The server entries of a reply body; empty for anything unparsable.
    static QList<QVariantMap> parseServerList(const QByteArray &body);

private:
    QString m_apiHost;
    int m_timeoutMs;
};
