/*
 * Runs an embedded HTTP server on its own thread and sends every GET, POST, PUT and DELETE to
 * handle(). handle() turns the request into a WebRequest, finds its row in the endpoint table,
 * checks signature, token and refusal, calls the handler and writes the WebAnswer back. Each
 * handled or library-rejected request is recorded with an increasing id and announced through
 * requestRecorded on the object's own thread, where waitForRequests() waits. Endpoints, refused
 * routes, server list, version and recorded requests are shared between server threads and callers
 * under one mutex.
 */
#include "webservice.h"

#include "demodata.h"
#include "webendpoints.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTimer>

WebService::WebService(DemoData *data, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_endpoints(standardEndpoints())
{
    // Registers WebRequest so it can travel in the queued requestRecorded signal.
    qRegisterMetaType<WebRequest>();
}

WebService::~WebService()
{
    stop();
}

bool WebService::start(quint16 port, const QString &host)
{
    // A second start() while running keeps the current port and host and reports success.
    if (m_server)
        return true;
    m_stopping = false;
    auto server = std::make_unique<httplib::Server>();
    // Short keep-alive so that stop() does not wait on idle client connections.
    server->set_keep_alive_timeout(1);
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { handle(req, res); };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Delete(".*", handler);
    // Requests the library itself rejects (malformed bodies) are recorded too.
    const httplib::Server::HandlerWithResponse onError = [this](const httplib::Request &req, httplib::Response &res) {
        // httplib also calls this handler for responses with an error status; the X-Sandbox marker
        // set by handle() leaves such answers, e.g. a 404 for an unknown path, untouched and keeps
        // them from being recorded twice.
        if (res.has_header("X-Sandbox"))
            return httplib::Server::HandlerResponse::Unhandled;
        recordRejected(req, res);
        return httplib::Server::HandlerResponse::Handled;
    };
    server->set_error_handler(onError);
    int bound = -1;
    // Port 0 lets the system pick a free port, which bind_to_any_port returns; otherwise bound
    // becomes the requested port only if binding succeeded.
    if (port == 0) {
        bound = server->bind_to_any_port(host.toStdString());
    } else if (server->bind_to_port(host.toStdString(), port)) {
        bound = port;
    }
    if (bound <= 0) {
        qWarning().noquote() << "WebService::start: cannot listen on" << host << port;
        return false;
    }
    m_port = static_cast<quint16>(bound);
    m_host = host;
    m_server = std::move(server);
    // The thread gets the raw server pointer, while m_server keeps ownership until stop() has
    // joined the thread.
    m_thread = std::thread([s = m_server.get()] { s->listen_after_bind(); });
    // A stop() before the loop runs would be lost (the loop would never end), so
    // start() returns only once the server accepts.
    QElapsedTimer waited;
    waited.start();
    // The wait is capped at 5000 ms, checked in 1 ms steps.
    while (!m_server->is_running() && waited.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_data->setHttpBase(QStringLiteral("http://") + base());
    return true;
}

void WebService::stop()
{
    if (!m_server)
        return;
    // Set before stopping the server so that a streamed answer that is stalling ends its wait and
    // lets the listener thread finish.
    m_stopping = true;
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    // Resetting makes isRunning() false and lets start() run again.
    m_server.reset();
}

bool WebService::isRunning() const
{
    return m_server != nullptr;
}

QString WebService::base() const
{
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

void WebService::addEndpoint(const Endpoint &endpoint)
{
    QMutexLocker lock(&m_mutex);
    // A row with the same path is replaced where it stands; a new path goes to the end, where it
    // is reached only if no earlier row, including a prefix row, matches first.
    for (auto &e : m_endpoints) {
        if (e.path == endpoint.path) {
            e = endpoint;
            return;
        }
    }
    m_endpoints << endpoint;
}

void WebService::setServerList(const QJsonArray &servers)
{
    QMutexLocker lock(&m_mutex);
    m_serverList = servers;
}

QJsonArray WebService::serverList() const
{
    QMutexLocker lock(&m_mutex);
    return m_serverList;
}

void WebService::setLatestVersion(const QString &versionCode, int isForce)
{
    QMutexLocker lock(&m_mutex);
    m_latestVersionCode = versionCode;
    m_latestIsForce = isForce;
}

QString WebService::latestVersion() const
{
    QMutexLocker lock(&m_mutex);
    return m_latestVersionCode;
}

int WebService::latestIsForce() const
{
    QMutexLocker lock(&m_mutex);
    return m_latestIsForce;
}

void WebService::setRefused(const QString &route, bool refused)
{
    QMutexLocker lock(&m_mutex);
    // Removing first keeps the list free of duplicates, so setting a route refused twice and then
    // unrefused once clears it.
    m_refused.removeAll(route);
    if (refused)
        m_refused << route;
}

QList<WebRequest> WebService::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<WebRequest> WebService::requests(const QString &route) const
{
    QMutexLocker lock(&m_mutex);
    QList<WebRequest> found;
    // An empty route selects the requests that matched no endpoint.
    for (const auto &r : m_requests)
        if (r.route == route || (route.isEmpty() && r.route.isEmpty()))
            found << r;
    return found;
}

void WebService::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

bool WebService::waitForRequests(const QString &route, int count, int timeoutMs)
{
    // The count is checked before and after waiting, so a count already reached needs no event
    // loop; the lambda recounts on each queued requestRecorded, which needs this thread's event
    // loop to run. The result says whether count was reached within timeoutMs.
    if (requests(route).size() >= count)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &WebService::requestRecorded, &loop, [&] {
        if (requests(route).size() >= count)
            loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    return requests(route).size() >= count;
}

QString WebService::stripVersion(const QString &path)
{
    // Only a leading "/v" version followed by a slash is removed, in any letter case:
    // "/V2.1/lesson/x" becomes "/lesson/x", while "/v2" alone stays; repeated slashes are then
    // collapsed, so "/v1//heads/a.png" gives "/heads/a.png".
    static const QRegularExpression version(QStringLiteral("^/v\\d+(\\.\\d+)*(?=/)"), QRegularExpression::CaseInsensitiveOption);
    QString stripped = path;
    stripped.remove(version);
    while (stripped.contains(QLatin1String("//")))
        stripped.replace(QLatin1String("//"), QLatin1String("/"));
    return stripped;
}

QMap<QString, QString> WebService::parseUrlEncoded(const QByteArray &text)
{
    QMap<QString, QString> params;
    for (const QByteArray &pair : text.split('&')) {
        if (pair.isEmpty())
            continue;
        // A pair without "=" becomes a key with an empty value, so "a=1&b" gives a="1" and b=""; a
        // repeated key keeps its last value, and percent escapes are decoded as UTF-8 while "+" is
        // kept as it is.
        const int eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        params.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return params;
}

const WebService::Endpoint *WebService::findEndpoint(const QString &route, QString *matched) const
{
    for (const auto &e : m_endpoints) {
        // Rows are tried in table order and the first exact path or prefix row wins; matched
        // receives the row's path, not the request path.
        if (route == e.path || (e.prefix && route.startsWith(e.path))) {
            *matched = e.path;
            return &e;
        }
    }
    return nullptr;
}

void WebService::handle(const httplib::Request &req, httplib::Response &res)
{
    WebRequest r;
    r.at = QDateTime::currentDateTime();
    r.method = QString::fromStdString(req.method);
    r.path = QString::fromStdString(req.path);
    const QByteArray target = QByteArray::fromStdString(req.target);
    const int question = target.indexOf('?');
    // rawQuery keeps the text after the first "?" exactly as sent, while query holds the decoded
    // pairs.
    r.rawQuery = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
    r.query = parseUrlEncoded(question < 0 ? QByteArray() : target.mid(question + 1));
    for (const auto &h : req.headers)
        r.headers.insert(QString::fromStdString(h.first).toLower(), QString::fromStdString(h.second));
    r.body = QByteArray::fromStdString(req.body);
    // Multipart parts without a file name become form fields, and those with one go into files
    // under their part name.
    for (const auto &f : req.files) {
        const QString name = QString::fromStdString(f.second.name);
        if (f.second.filename.empty()) {
            r.form.insert(name, QString::fromStdString(f.second.content));
        } else {
            r.files.insert(name, {QString::fromStdString(f.second.filename),
                                  QString::fromStdString(f.second.content_type),
                                  QByteArray::fromStdString(f.second.content)});
        }
    }
    const QString contentType = r.header(QStringLiteral("Content-Type"));
    // A urlencoded body replaces any form fields gathered from multipart parts.
    if (contentType.startsWith(QLatin1String("application/x-www-form-urlencoded")))
        r.form = parseUrlEncoded(r.body);
    if (contentType.startsWith(QLatin1String("application/json")) && !r.body.isEmpty()) {
        QJsonParseError error;
        const auto doc = QJsonDocument::fromJson(r.body, &error);
        // A JSON body that is an array or fails to parse leaves json empty and is only logged.
        if (doc.isObject())
            r.json = doc.object();
        else
            qDebug().noquote() << "WebService::handle: JSON body of" << r.path << "is not an object:" << error.errorString();
    }

    WebAnswer answer;
    Endpoint endpoint;
    bool found = false;
    bool refused = false;
    {
        // Only the table lookup and the refusal test hold the mutex; the handler later runs
        // unlocked on a copy of the row, so a concurrent addEndpoint() cannot change it mid-call.
        QMutexLocker lock(&m_mutex);
        QString matched;
        if (const Endpoint *e = findEndpoint(stripVersion(r.path), &matched)) {
            endpoint = *e;
            r.route = matched;
            found = true;
            refused = m_refused.contains(matched);
        }
    }
    if (!found) {
        r.verdict = QStringLiteral("not found");
        answer = WebAnswer::notFound();
    } else {
        switch (endpoint.rule.source) {
        case SigningRule::Source::Query: r.params = r.query; break;
        case SigningRule::Source::Form: r.params = r.form; break;
        case SigningRule::Source::CommonParams:
            r.params = parseUrlEncoded(r.header(QStringLiteral("Common-Params")).toUtf8());
            break;
        case SigningRule::Source::None:
            // With no named source, params merges query and form, and a form field overrides a
            // query field of the same name.
            r.params = r.query;
            for (auto it = r.form.cbegin(); it != r.form.cend(); ++it)
                r.params.insert(it.key(), it.value());
            break;
        }
        const auto check = SigningCheck::verify(r.params, endpoint.rule);
        // A "token" param takes precedence, and the X-AUTH-TOKEN header is used only when params
        // have no token key.
        const QString token = r.params.value(QStringLiteral("token"), r.header(QStringLiteral("X-AUTH-TOKEN")));
        // The checks run in the order signature, token, refusal: a refused route with a bad
        // signature is still recorded as a sign error, and all three failures answer status 200
        // with a fail envelope.
        if (!check.ok) {
            r.verdict = QStringLiteral("sign error (expected %1)").arg(check.expected);
            answer = WebAnswer::fail(QStringLiteral("sign error"));
        } else if (endpoint.rule.tokenRequired && token != m_data->account().token) {
            r.verdict = QStringLiteral("token error");
            answer = WebAnswer::fail(QStringLiteral("token error"));
        } else if (refused) {
            r.verdict = QStringLiteral("refused");
            answer = WebAnswer::fail(QStringLiteral("refused"));
        } else {
            r.verdict = QStringLiteral("ok");
            // signatureChecked is true only when the call reached the handler and the rule has a
            // digest.
            r.signatureChecked = endpoint.rule.digest != SigningRule::Digest::None;
            answer = endpoint.handler(r, *this);
        }
    }
    r.status = answer.status;
    r.answer = answer.body;
    res.status = answer.status;
    // Marks the response as answered here so that the error handler leaves error-status answers
    // alone.
    res.set_header("X-Sandbox", "answered");
    for (const auto &header : answer.headers)
        res.set_header(header.first.toStdString(), header.second.toStdString());
    if (answer.isStreamed())
        setStreamedContent(answer, res);
    else
        res.set_content(answer.body.toStdString(), answer.contentType.toStdString());
    // Recorded after the response is filled, so r.status and r.answer match what is sent; for
    // streamed answers r.answer holds the empty body.
    record(r);
}

void WebService::setStreamedContent(const WebAnswer &answer, httplib::Response &res)
{
    const std::string chunk = answer.streamChunk.toStdString();
    const qint64 stallAfter = answer.stallAfter;
    const int stallMs = answer.stallMs;
    std::atomic<bool> *stopping = &m_stopping;
    res.set_content_provider(
        size_t(answer.streamLength), answer.contentType.toStdString(),
        [chunk, stallAfter, stallMs, stopping](size_t offset, size_t length, httplib::DataSink &sink) {
            // Once offset reaches stallAfter, the provider waits in 20 ms steps until stallMs
            // pass, the service stops or the client is gone, then returns false so httplib drops
            // the connection short of the announced length.
            if (stallAfter >= 0 && qint64(offset) >= stallAfter) {
                // Silent, with the connection held open, until the stall ends
                // or the service stops; then the transfer breaks off.
                for (int waited = 0; waited < stallMs && !*stopping && sink.is_writable(); waited += 20)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return false;
            }
            // offset modulo the chunk size picks the position in the repeated chunk, which is
            // never empty because isStreamed() requires it. With chunk "abcd" and stallAfter 6,
            // offset 0 writes "abcd", offset 4 is capped at 6-4 = 2 and writes "ab", and offset 6
            // stalls.
            size_t size = std::min(length, chunk.size() - offset % chunk.size());
            if (stallAfter >= 0)
                size = std::min(size, size_t(stallAfter - qint64(offset)));
            return sink.write(chunk.data() + offset % chunk.size(), size);
        });
}

void WebService::recordRejected(const httplib::Request &req, httplib::Response &res)
{
    WebRequest r;
    r.at = QDateTime::currentDateTime();
    r.method = QString::fromStdString(req.method);
    r.path = QString::fromStdString(req.path);
    for (const auto &h : req.headers)
        r.headers.insert(QString::fromStdString(h.first).toLower(), QString::fromStdString(h.second));
    r.body = QByteArray::fromStdString(req.body);
    r.verdict = QStringLiteral("bad request");
    const WebAnswer answer = WebAnswer::fail(QStringLiteral("bad request"));
    // The status stays as the library set it and only the body is replaced by a fail envelope; the
    // query is not parsed here.
    r.status = res.status;
    r.answer = answer.body;
    qDebug().noquote() << "WebService::recordRejected:" << r.method << r.path << "status" << res.status;
    res.set_content(answer.body.toStdString(), answer.contentType.toStdString());
    record(r);
}

void WebService::record(WebRequest r)
{
    {
        QMutexLocker lock(&m_mutex);
        // Ids grow by one under the mutex, so they follow the order of recording.
        r.id = m_nextId++;
        m_requests << r;
    }
    // The signal is queued to this object's thread because record() runs on server worker threads;
    // listeners get a copy that already carries the id.
    QMetaObject::invokeMethod(this, [this, r] { emit requestRecorded(r); }, Qt::QueuedConnection);
}
