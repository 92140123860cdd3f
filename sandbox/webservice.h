#pragma once

#include "signingrule.h"
#include "webanswer.h"
#include "webrequest.h"

#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace httplib { class Server; struct Request; struct Response; }

class DemoData;

// The sandbox's web service: a cpp-httplib server on loopback that answers
// the programs' API requests from the endpoint table, checks every signature
// and token, and records each request for tests. The server runs its own
// threads; recording is guarded by a mutex and the signal is emitted on the
// object's own thread.
class WebService : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<WebAnswer(const WebRequest &request, WebService &service)>;
    struct Endpoint
    {
        QString path;        // without the version segment: "/log/logUpload"
        SigningRule rule;
        Handler handler;
        bool prefix = false; // matches every path below it (pictures)
    };

    explicit WebService(DemoData *data, QObject *parent = nullptr);
    ~WebService() override;

    // Listens on host:port (0 = any free port). False when the port is taken.
    bool start(quint16 port = 0, const QString &host = QStringLiteral("127.0.0.1"));
    void stop();
    bool isRunning() const;
    quint16 port() const { return m_port; }
    // The API base the programs are given: "127.0.0.1:<port>" (no scheme).
    QString base() const;

    DemoData *data() const { return m_data; }
    // Adds or replaces an endpoint (by path); later work adds rows here.
    void addEndpoint(const Endpoint &endpoint);

    // Classroom server entries handed out by the server-list endpoint.
    void setServerList(const QJsonArray &servers);
    QJsonArray serverList() const;
    // Version code the update check reports as the latest ("40113" = no update).
    void setLatestVersion(const QString &versionCode, int isForce = 0);
    QString latestVersion() const;
    int latestIsForce() const;

    // A refused route still checks signature and token, then answers
    // "result":"fail" ("refused"), as a service that will not take the request.
    void setRefused(const QString &route, bool refused);

    QList<WebRequest> requests() const;
    QList<WebRequest> requests(const QString &route) const;
    void clearRequests();
    // Runs the event loop until at least count requests of route were recorded.
    bool waitForRequests(const QString &route, int count = 1, int timeoutMs = 5000);

    // "/v2.4/log/logUpload" -> "/log/logUpload": the API base may carry a version.
    static QString stripVersion(const QString &path);
    // "a=1&b=%E4%B8%AD" -> {a: 1, b: 中}; "+" stays "+" (the clients do not escape).
    static QMap<QString, QString> parseUrlEncoded(const QByteArray &text);

signals:
    void requestRecorded(const WebRequest &request);

private:
    void handle(const httplib::Request &req, httplib::Response &res);
    void recordRejected(const httplib::Request &req, httplib::Response &res);
    // Sends a streamed answer (huge or stalling bodies) piece by piece.
    void setStreamedContent(const WebAnswer &answer, httplib::Response &res);
    void record(WebRequest request);
    const Endpoint *findEndpoint(const QString &route, QString *matched) const;

    DemoData *m_data;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    quint16 m_port = 0;
    QString m_host;
    std::atomic<bool> m_stopping{false}; // ends a stalling answer early

    mutable QMutex m_mutex; // guards everything below
    QList<Endpoint> m_endpoints;
    QList<WebRequest> m_requests;
    QJsonArray m_serverList;
    QString m_latestVersionCode = QStringLiteral("40113");
    int m_latestIsForce = 0;
    QStringList m_refused;
    qint64 m_nextId = 1;
};
