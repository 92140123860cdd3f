#pragma once

#include <QObject>
#include <QPointer>

class QNetworkReply;
class ZQHttpResponseHandler;

// One pending file transfer: forwards progress and hands the finished bytes
// to its handler under its request id.
class ZQFileTransportResponse : public QObject
{
    Q_OBJECT
public:
    ZQFileTransportResponse(QNetworkReply *reply, ZQHttpResponseHandler *handler, int requestId, QObject *parent = nullptr);

    void deliver();

signals:
    void progress(qlonglong bytesReceived, qlonglong bytesTotal);

public slots:
    void onUploadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onDownloadDataReady();

private:
    QPointer<QNetworkReply> m_reply;
    ZQHttpResponseHandler *m_handler;
    int m_requestId;
    QByteArray m_received;
};
