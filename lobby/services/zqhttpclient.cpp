/*
 * Resolves the service base addresses from the environment file once per kind and caches them,
 * then runs the lobby's requests. Blocking ones go through FormPost and BlockingGet, guarded by a
 * wait counter that refuses a second request while one waits. Asynchronous GETs use a shared
 * manager whose finished signal routes each reply to the ZQHttpResponse kept for it in
 * m_responses. The signed POST instead gets a manager of its own that the caller releases. The
 * static helpers build the common parameters, parameter text and signatures these requests carry.
 */
#include "zqhttpclient.h"

#include "blockingget.h"
#include "formpost.h"
#include "descipher.h"
#include "lobbyglobals.h"
#include "programfiles.h"
#include "zqfiletransportresponse.h"
#include "zqhttpresponse.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStringList>
#include <QUrl>

namespace {

// Public production hosts of the outside services.
constexpr const char *kHttpDnsBase = "http://httpdns.qiro.com";
constexpr const char *kIpLocationBase = "https://restapi.amap.com";
constexpr const char *kFallbackClassroom = "classroom.qiro.com";

// TolerantMode lets QUrl accept and correct common slips such as unescaped spaces instead of
// rejecting the text.
QUrl toUrl(const QString &text)
{
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace

// An empty environmentFile falls back to ProgramFiles::environmentFile(). Every reply of
// m_manager, the manager getAsync uses, comes back through onFinished.
ZQHttpClient::ZQHttpClient(const QString &environmentFile, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_environmentFile(environmentFile.isEmpty() ? ProgramFiles::environmentFile()
                                                  : environmentFile)
    , m_timeoutMs(timeoutMs)
    , m_manager(new QNetworkAccessManager(this))
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &ZQHttpClient::onFinished);
}

// Created on first use and never destroyed; it has no parent, so it lives until the process ends.
ZQHttpClient *ZQHttpClient::instance()
{
    static ZQHttpClient *const client = new ZQHttpClient;
    return client;
}

QString ZQHttpClient::getRunUrl(int urlType)
{
    // Two cache slots: StudyBase uses slot 0 and every other urlType shares slot 1, so the
    // environment file is read at most once per slot while the selection gives a non-empty base.
    QString &base = m_baseUrl[urlType == Environment::StudyBase ? 0 : 1];
    if (!base.isEmpty())
        return base;
    // On a cache miss the selection also refreshes the shared globals and the outside-service
    // hosts, so callers that need those values, such as the fallback classroom address, call this
    // first.
    m_selection = Environment::selectRequired(m_environmentFile, urlType);
    LobbyGlobals &globals = LobbyGlobals::instance();
    globals.isStageEnvironment = m_selection.isStageEnvironment;
    globals.isPublicTest = m_selection.isPublicTest;
    globals.environmentTag = m_selection.tag;
    readOutsideServices();
    base = m_selection.base;
    return base;
}

void ZQHttpClient::readOutsideServices()
{
    // Each key of group Outside that the file lacks keeps its compiled-in default.
    QSettings ini(m_environmentFile, QSettings::IniFormat);
    m_httpDnsBase = ini.value(QStringLiteral("Outside/httpDns"), QLatin1String(kHttpDnsBase)).toString();
    m_ipLocationBase = ini.value(QStringLiteral("Outside/ipLocation"), QLatin1String(kIpLocationBase)).toString();
    m_fallbackClassroom = ini.value(QStringLiteral("Outside/classroomServer"), QLatin1String(kFallbackClassroom)).toString();
}

QString ZQHttpClient::baseUrl()
{
    return QStringLiteral("http://") + getRunUrl(Environment::ApiBase);
}

// Only checks; the count itself is raised by WaitScope in the caller, right after this returns
// true.
bool ZQHttpClient::enterWait(const QString &what)
{
    if (m_waiting > 0) {
        qDebug().noquote() << "ZQHttpClient: another request is still waiting; refused" << what;
        return false;
    }
    return true;
}

namespace {

// Counts a running wait for the length of a scope.
struct WaitScope
{
    // The destructor lowers the count on every return, so an early exit cannot leave later
    // requests refused for good.
    explicit WaitScope(int &count) : m_count(count) { ++m_count; }
    ~WaitScope() { --m_count; }
    int &m_count;
};

} // namespace

QByteArray ZQHttpClient::postForm(const QString &path, const Signing::Params &params)
{
    const QString url = path.startsWith(QLatin1String("http")) ? path : baseUrl() + path;
    if (!enterWait(toUrl(url).path()))
        return {};
    const WaitScope scope(m_waiting);
    const BlockingResult result = FormPost::post(toUrl(url), params, m_timeoutMs, m_limits.answerBytes);
    // Only a time-out raises onTimerOut, which the lesson manager forwards to its screen; other
    // failures are only logged.
    if (result.timedOut) {
        qDebug() << "ZQHttpClient::postForm: time-out" << toUrl(url).path();
        emit onTimerOut();
    } else if (!result.ok()) {
        qDebug().noquote() << "ZQHttpClient::postForm:" << toUrl(url).path() << result.failure();
    }
    return result.body;
}

QByteArray ZQHttpClient::get(const QString &url, const QMap<QByteArray, QByteArray> &headers, int timeoutMs,
                             qint64 maxBytes, bool followRedirect, bool bodyOnError, bool *complete)
{
    // Cleared first so a request refused by enterWait also reports an incomplete answer.
    if (complete)
        *complete = false;
    if (!enterWait(toUrl(url).path()))
        return {};
    const WaitScope scope(m_waiting);
    BlockingGet::Options options;
    options.headers = headers;
    options.siteHeaders = {QByteArrayLiteral("X-AUTH-TOKEN")};
    options.timeoutMs = timeoutMs;
    options.idleMs = m_limits.idleMs;
    options.maxBytes = maxBytes;
    options.followOneRedirect = followRedirect;
    options.bodyOnError = bodyOnError;
    const BlockingResult result = BlockingGet::get(toUrl(url), options);
    if (complete)
        *complete = result.ok();
    return result.body;
}

// Answer, and any value the switch does not list, get answerBytes.
qint64 ZQHttpClient::capOf(Fetch fetch) const
{
    switch (fetch) {
    case Fetch::Voice:
        return m_limits.voiceBytes;
    case Fetch::Trail:
        return m_limits.trailBytes;
    case Fetch::Answer:
        break;
    }
    return m_limits.answerBytes;
}

// Trail and Voice share the longer downloadMs; only Answer uses answerMs.
int ZQHttpClient::limitOf(Fetch fetch) const
{
    return fetch == Fetch::Answer ? m_limits.answerMs : m_limits.downloadMs;
}

QByteArray ZQHttpClient::queryGet(const QString &url, Fetch fetch, bool *complete)
{
    return get(url, {{"Content-Type", "application/x-www-form-urlencoded"}}, limitOf(fetch), capOf(fetch), true, false,
               complete);
}

QByteArray ZQHttpClient::tokenGet(const QString &url, Fetch fetch, bool *complete)
{
    return get(url,
               {{"Content-Type", "application/x-www-form-urlencoded"},
                {"X-AUTH-TOKEN", LobbyGlobals::instance().token.toUtf8()}},
               limitOf(fetch), capOf(fetch), true, false, complete);
}

QMap<QByteArray, QByteArray> ZQHttpClient::jsonHeaders(const Signing::Params &params) const
{
    return {{"Content-Type", "application/json;charset=UTF-8"},
            {"X-AUTH-TOKEN", LobbyGlobals::instance().token.toUtf8()},
            {"Common-Params", paramString(params).toUtf8()}};
}

// Uses the client's own timeoutMs (15000 ms by default) rather than a per-fetch limit, with the
// answer byte cap.
QByteArray ZQHttpClient::jsonGet(const QString &url, const Signing::Params &params)
{
    return get(url, jsonHeaders(params), m_timeoutMs, m_limits.answerBytes, true, false);
}

void ZQHttpClient::jsonGetAsync(const QString &url, const Signing::Params &params, ZQHttpResponseHandler *handler,
                                int requestId)
{
    // Passing the JSON headers makes getAsync use timeoutMs rather than answerMs.
    getAsync(url, handler, requestId, jsonHeaders(params));
}

void ZQHttpClient::forgetHandler(ZQHttpResponseHandler *handler)
{
    // Responses stay queued; only their handler pointer is cleared, so the reply still finishes
    // and is released in onFinished.
    for (ZQHttpResponse *response : qAsConst(m_responses)) {
        if (response->handler() == handler)
            response->forgetHandler();
    }
}

// No redirect is followed and bodyOnError is set, unlike the query GETs.
QByteArray ZQHttpClient::plainGet(const QString &url)
{
    // The resolver and the location service answer a few bytes.
    return get(url, {}, m_timeoutMs, m_limits.answerBytes, false, true);
}

QNetworkAccessManager *ZQHttpClient::postSignedAsync(const QString &path, const Signing::Params &params)
{
    // path is expected to end in "?", as "/lesson/enterClass?" does, since the query is appended
    // directly; the signature covers the same parameters as the query.
    const QString query = paramString(params);
    const QString url = baseUrl() + path + query + QStringLiteral("&sign=")
                        + Signing::signature(params, Signing::Digest::Upper, Signing::TextBytes::Latin1);
    QNetworkRequest request(toUrl(url));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    askUncompressed(request);
    // A fresh manager per call, parented to the client: its finished signal reaches only the
    // caller that connected to it.
    auto *manager = new QNetworkAccessManager(this);
    limitReply(manager->post(request, QByteArray()),
               TransferLimits::within(m_limits.answerMs, m_limits.answerBytes, m_limits.idleMs));
    return manager;
}

void ZQHttpClient::getAsync(const QString &url, ZQHttpResponseHandler *handler, int requestId,
                            const QMap<QByteArray, QByteArray> &headers)
{
    QNetworkRequest request(toUrl(url));
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    askUncompressed(request);
    QNetworkReply *reply = m_manager->get(request);
    // A GET without headers gets answerMs (60000 ms by default); one with headers, such as
    // jsonGetAsync's, gets timeoutMs (15000 ms by default).
    limitReply(reply, TransferLimits::within(headers.isEmpty() ? m_limits.answerMs : m_timeoutMs, m_limits.answerBytes,
                                             m_limits.idleMs));
    auto *response = new ZQHttpResponse(reply, handler, requestId, this);
    // Bytes are drained on each readyRead, so the response holds the body by the time onFinished
    // delivers.
    connect(reply, &QNetworkReply::readyRead, response, &ZQHttpResponse::onDownloadDataReady);
    m_responses.insert(reply, response);
}

void ZQHttpClient::onUploadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    qDebug() << "ZQHttpClient::onUploadProgress" << bytesReceived << bytesTotal;
}

void ZQHttpClient::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    qDebug() << "ZQHttpClient::onDownloadProgress" << bytesReceived << bytesTotal;
}

void ZQHttpClient::onDownloadDataReady()
{
}

void ZQHttpClient::onFinished(QNetworkReply *reply)
{
    // take() removes the entry so each reply is delivered once; the reply is disconnected first so
    // no late readyRead reaches the response being deleted, and deleteLater is used because the
    // reply is still emitting finished. Replies in neither map are left untouched.
    if (ZQHttpResponse *response = m_responses.take(reply)) {
        reply->disconnect(response);
        response->deliver();
        delete response;
        reply->deleteLater();
    } else if (ZQFileTransportResponse *transfer = m_transfers.take(reply)) {
        reply->disconnect(transfer);
        transfer->deliver();
        delete transfer;
        reply->deleteLater();
    }
}

QString ZQHttpClient::md5Hex(const QString &text)
{
    return Signing::md5Hex(text.toUtf8());
}

QString ZQHttpClient::paramString(const QMap<QString, QVariant> &params)
{
    // Keys come in QMap's sorted order and values are not percent-encoded: {a: 1, b: "x"} gives
    // "a=1&b=x".
    QStringList pairs;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + QString::fromUtf8(it.value().toByteArray());
    return pairs.join(QLatin1Char('&'));
}

QString ZQHttpClient::paramString(const Signing::Params &params)
{
    return Signing::paramText(params);
}

QString ZQHttpClient::desEncryptHex(const QString &text)
{
    return DesCipher::encryptHex(text);
}

QString ZQHttpClient::desDecryptHex(const QByteArray &bytes)
{
    return DesCipher::decrypt(bytes);
}

Signing::Params ZQHttpClient::commonParams(const QString &apiVersion)
{
    const LobbyGlobals &globals = LobbyGlobals::instance();
    return {{QStringLiteral("appVersion"), globals.appVersion},
            {QStringLiteral("apiVersion"), apiVersion.isEmpty() ? globals.apiVersion : apiVersion},
            {QStringLiteral("token"), globals.token},
            {QStringLiteral("timestamp"), Signing::timestamp()}};
}

void ZQHttpClient::addSign(Signing::Params &params, Signing::Digest digest)
{
    // The signature is computed before "sign" is inserted, so it never covers itself.
    params.insert(QStringLiteral("sign"), Signing::signature(params, digest));
}
