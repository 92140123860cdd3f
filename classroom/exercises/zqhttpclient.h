#pragma once

#include "signing.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

// The classroom's HTTP client: the service bases chosen by "Dazod.dll" and
// one blocking multipart form POST. The POST waits until the answer comes,
// the request timer runs out (the answer is then empty and onRequstTimerOut
// is emitted) or an independent guard a little longer than the timer ends
// the wait.
class ZQHttpClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRequestTimeoutMs = 15000;
    static constexpr int kGuardTimeoutMs = 16000;
    // Where "Dazod.dll" keeps the homework service base (host[:port][/path]).
    static constexpr const char *kHomeworkBaseKey = "Homework/base";
    static constexpr const char *kDefaultHomeworkBase = "homework.qiro.com";

    // environmentFile: "Dazod.dll" beside the program unless given.
    explicit ZQHttpClient(const QString &environmentFile = QString(), int timeoutMs = kRequestTimeoutMs,
                          QObject *parent = nullptr);
    ZQHttpClient(const QString &environmentFile, int timeoutMs, int guardMs, QObject *parent = nullptr);

    static ZQHttpClient *instance();

    // Base for urlType 0 (study service) or 1 (API), without scheme; the
    // production API base when the file names none. A missing environment
    // file ends the program with exit code 1 after a message.
    QString getRunUrl(int urlType);
    QString apiHost() { return getRunUrl(1); }
    // The homework service base with "http://" in front (the setting may
    // carry its own scheme).
    QString homeworkBase() const;

    // Multipart form POST, one part per parameter (values as UTF-8); empty
    // on error or time-out.
    QByteArray postForm(const QString &url, const Signing::Params &params);

    int timeoutMs() const { return m_timeoutMs; }

signals:
    void onRequstTimerOut();

private:
    QString m_environmentFile;
    int m_timeoutMs;
    int m_guardMs;
    QString m_baseUrl[2];
    QNetworkAccessManager *m_manager;
};
