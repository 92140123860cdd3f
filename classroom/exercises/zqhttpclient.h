#pragma once

#include "signing.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

// The classroom's HTTP client: the API base chosen by "Dazod.dll" and one
// blocking, multipart form POST with a time limit.
class ZQHttpClient : public QObject
{
    Q_OBJECT
public:
    // environmentFile: "Dazod.dll" beside the program unless given.
    explicit ZQHttpClient(const QString &environmentFile = QString(), int timeoutMs = 15000,
                          QObject *parent = nullptr);

    static ZQHttpClient *instance();

    // Base for urlType 0 (study service) or 1 (API), without scheme. A missing
    // environment file ends the program with exit code 1 after a message.
    QString getRunUrl(int urlType);
    QString apiHost() { return getRunUrl(1); }

    // Multipart form POST, one part per parameter; empty on error or time-out.
    QByteArray postForm(const QString &url, const Signing::Params &params);

signals:
    void onRequstTimerOut();

private:
    QString m_environmentFile;
    int m_timeoutMs;
    QString m_baseUrl[2];
};
