#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

class ZQHttpResponseHandler;

// One pending asynchronous answer: collects the reply's bytes and hands them
// to its handler under its request id.
class ZQHttpResponse : public QObject
{
    Q_OBJECT
public:
    ZQHttpResponse(QNetworkReply *reply, ZQHttpResponseHandler *handler, int requestId, QObject *parent = nullptr);

    QNetworkReply *reply() const { return m_reply; }
    int requestId() const { return m_requestId; }
    // Reads the finished reply and calls the handler (empty text on error).
    void deliver();
    ZQHttpResponseHandler *handler() const { return m_handler; }
    // The handler is going away: the answer is dropped when it comes.
    void forgetHandler() { m_handler = nullptr; }

public slots:
    void onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onDownloadDataReady();
    void onReplyError(QNetworkReply::NetworkError error);
    void onReplyFinished();

private:
    QPointer<QNetworkReply> m_reply;
    ZQHttpResponseHandler *m_handler;
    int m_requestId;
    QByteArray m_received;
    bool m_failed = false;
    bool m_delivered = false;
};
