#pragma once

#include "environment.h"
#include "signing.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class QNetworkAccessManager;
class QNetworkReply;
class ZQHttpResponse;
class ZQFileTransportResponse;
class ZQHttpResponseHandler;

// The lobby's HTTP client: the environment selection ("Dazod.dll"), the
// blocking requests every lobby service uses, the asynchronous signed POST of
// the lesson manager, and the request signing and ciphers.
//
// Blocking requests wait in a nested event loop (common/blockingrequest), each
// with its own time limit, so a request started while another waits cannot cut
// the other's limit short.
class ZQHttpClient : public QObject
{
    Q_OBJECT
public:
    // environmentFile: "Dazod.dll" beside the program unless given.
    explicit ZQHttpClient(const QString &environmentFile = QString(), int timeoutMs = 15000,
                          QObject *parent = nullptr);

    static ZQHttpClient *instance();

    // urlType 0: study service, 1: API. Fills the environment values as a
    // side effect. A missing environment file ends the program (exit code 1).
    Q_INVOKABLE QString getRunUrl(int urlType);
    // "http://" + the API base.
    QString baseUrl();

    QString webPageUrl(const QString &key) const { return m_selection.webPages.value(key); }
    QString miniUrl() const { return m_selection.miniUrl; }
    QString miniH5() const { return m_selection.miniH5; }
    int environmentType() const { return m_selection.type; }
    QString environmentTag() const { return m_selection.tag; }
    QString environmentFile() const { return m_environmentFile; }
    // Outside services of the installation (group "Outside" of the environment
    // file): the HTTP-DNS resolver, the IP-location service and the fallback
    // classroom server. Each defaults to the public production host.
    QString httpDnsBase() const { return m_httpDnsBase; }
    QString ipLocationBase() const { return m_ipLocationBase; }
    QString fallbackClassroomAddress() const { return m_fallbackClassroom; }
    int timeoutMs() const { return m_timeoutMs; }

    // What the GETs fetch decides their byte cap and overall limit.
    enum class Fetch { Answer, Trail, Voice };
    // Limits of every transfer; the defaults suit the service and the files it hands out.
    struct Limits
    {
        qint64 answerBytes = 4 * 1024 * 1024;    // a JSON answer or a short text
        qint64 trailBytes = 64 * 1024 * 1024;    // a lesson's trail text
        qint64 voiceBytes = 256 * 1024 * 1024;   // a lesson's voice recording
        int idleMs = 30000;                      // longest silence of any transfer
        int downloadMs = 600000;                 // overall limit of a trail or voice download
        int answerMs = 60000;                    // overall limit of the GETs that have none of their own
    };
    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }
    // True while a blocking request waits: another one started meanwhile (a
    // click or a timer delivered during the wait) is refused with an empty
    // answer, so that no wait outlives its limits.
    bool isWaiting() const { return m_waiting > 0; }

    // --- Blocking requests: the body, empty on failure --------------------
    // Multipart form POST to the API base + path (or to path when it is a
    // whole URL). On time-out onTimerOut() is emitted.
    QByteArray postForm(const QString &path, const Signing::Params &params);
    // GET with a form content type, one 302 followed; the limits of what it
    // fetches. A cut-off, oversized or silent answer gives an empty body.
    // *complete (when given) tells a whole answer from a failed transfer.
    QByteArray queryGet(const QString &url, Fetch fetch = Fetch::Answer, bool *complete = nullptr);
    // queryGet with the token in "X-AUTH-TOKEN" (kept off a redirect that leaves the site).
    QByteArray tokenGet(const QString &url, Fetch fetch = Fetch::Answer, bool *complete = nullptr);
    // GET with a JSON content type, the token in "X-AUTH-TOKEN" and params as
    // the "Common-Params" header; time limit without a signal; one 302 followed.
    QByteArray jsonGet(const QString &url, const Signing::Params &params);
    // GET of the URL and nothing else (HTTP-DNS, IP location); time limit without a signal.
    QByteArray plainGet(const QString &url);

    // Asynchronous signed POST: base + path + the parameters as a query +
    // "&sign=" + the upper-case signature over the query's Latin-1 bytes, empty
    // body. The returned manager (a child of the client) emits finished(reply);
    // the receiver releases both with deleteLater.
    QNetworkAccessManager *postSignedAsync(const QString &path, const Signing::Params &params);
    // An asynchronous GET whose answer reaches handler->onHttpResponse(requestId, ...),
    // with the limits of an answer; an empty text on failure.
    void getAsync(const QString &url, ZQHttpResponseHandler *handler, int requestId,
                  const QMap<QByteArray, QByteArray> &headers = {});
    // The JSON GET's request (headers as jsonGet) sent asynchronously: the window
    // never waits for it.
    void jsonGetAsync(const QString &url, const Signing::Params &params, ZQHttpResponseHandler *handler, int requestId);
    // Drops every pending answer for handler (call before it is destroyed).
    void forgetHandler(ZQHttpResponseHandler *handler);

    // --- Helpers ----------------------------------------------------------
    static QString md5Hex(const QString &text);                 // lower-case, of the UTF-8 bytes
    static QString paramString(const QMap<QString, QVariant> &params);
    static QString paramString(const Signing::Params &params);
    static QString desEncryptHex(const QString &text);
    static QString desDecryptHex(const QByteArray &bytes);
    // "appVersion", "apiVersion" (apiVersion unless given), "token", "timestamp".
    static Signing::Params commonParams(const QString &apiVersion = QString());
    // Adds "sign" computed over every other parameter.
    static void addSign(Signing::Params &params, Signing::Digest digest = Signing::Digest::Upper);

signals:
    void onTimerOut();

public slots:
    void onUploadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onDownloadDataReady();
    void onFinished(QNetworkReply *reply);

private:
    QByteArray get(const QString &url, const QMap<QByteArray, QByteArray> &headers, int timeoutMs, qint64 maxBytes,
                   bool followRedirect, bool bodyOnError, bool *complete = nullptr);
    QMap<QByteArray, QByteArray> jsonHeaders(const Signing::Params &params) const;
    qint64 capOf(Fetch fetch) const;
    int limitOf(Fetch fetch) const;
    // False (logged) when another blocking request already waits.
    bool enterWait(const QString &what);
    void readOutsideServices();

    QString m_environmentFile;
    int m_timeoutMs;
    Environment::Selection m_selection;
    QString m_baseUrl[2];
    QString m_httpDnsBase;
    QString m_ipLocationBase;
    QString m_fallbackClassroom;
    Limits m_limits;
    int m_waiting = 0;
    QNetworkAccessManager *m_manager = nullptr;
    QMap<QNetworkReply *, ZQHttpResponse *> m_responses;
    QMap<QNetworkReply *, ZQFileTransportResponse *> m_transfers;
};
