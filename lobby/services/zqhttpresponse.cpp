/*
 * Gathers one asynchronous reply's bytes on each readyRead and, once the reply finishes, hands
 * them as UTF-8 text to the handler, or an empty text on error.
 */
#include "zqhttpresponse.h"

#include "zqhttpresponsehandler.h"

#include <QDebug>

ZQHttpResponse::ZQHttpResponse(QNetworkReply *reply, ZQHttpResponseHandler *handler, int requestId, QObject *parent)
    : QObject(parent)
    , m_reply(reply)
    , m_handler(handler)
    , m_requestId(requestId)
{
}

void ZQHttpResponse::deliver()
{
    // Both deliver() and onReplyFinished lead here; the flag lets the handler be called only once
    // per response.
    if (m_delivered)
        return;
    m_delivered = true;
    if (m_reply && m_reply->error() == QNetworkReply::NoError)
        m_received += m_reply->readAll();
    else
        m_failed = true;
    if (m_handler)
        m_handler->onHttpResponse(m_requestId, m_failed ? QString() : QString::fromUtf8(m_received));
}

void ZQHttpResponse::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    Q_UNUSED(bytesReceived)
    Q_UNUSED(bytesTotal)
}

void ZQHttpResponse::onDownloadDataReady()
{
    if (m_reply)
        m_received += m_reply->readAll();
}

void ZQHttpResponse::onReplyError(QNetworkReply::NetworkError error)
{
    qDebug() << "ZQHttpResponse::onReplyError" << m_requestId << error;
    // A failure recorded here stays set, so deliver() then passes an empty text.
    m_failed = true;
}

void ZQHttpResponse::onReplyFinished()
{
    deliver();
}
