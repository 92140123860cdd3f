/*
 * Collects the bytes of one transfer reply as they arrive, relays its upload and download progress
 * as one progress signal, and on deliver() passes the text to its handler under its request id.
 */
#include "zqfiletransportresponse.h"

#include "zqhttpresponsehandler.h"

#include <QDebug>
#include <QNetworkReply>

ZQFileTransportResponse::ZQFileTransportResponse(QNetworkReply *reply, ZQHttpResponseHandler *handler, int requestId,
                                                 QObject *parent)
    : QObject(parent)
    , m_reply(reply)
    , m_handler(handler)
    , m_requestId(requestId)
{
}

// On any reply error, or when the reply is already gone, the handler gets an empty text even if
// bytes were gathered before.
void ZQFileTransportResponse::deliver()
{
    const bool ok = m_reply && m_reply->error() == QNetworkReply::NoError;
    if (ok)
        m_received += m_reply->readAll();
    if (m_handler)
        m_handler->onHttpResponse(m_requestId, ok ? QString::fromUtf8(m_received) : QString());
}

void ZQFileTransportResponse::onUploadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    qWarning() << "ZQFileTransportResponse::onUploadProgress" << bytesReceived << bytesTotal;
    emit progress(bytesReceived, bytesTotal);
}

void ZQFileTransportResponse::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    emit progress(bytesReceived, bytesTotal);
}

void ZQFileTransportResponse::onDownloadDataReady()
{
    if (m_reply)
        m_received += m_reply->readAll();
}
