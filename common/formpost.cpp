/*
 * Builds a multipart form from the parameters and sends it with a blocking POST. Ownership of the
 * multipart passes to the reply, and the manager is released after the wait.
 */
#include "formpost.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace FormPost {

QHttpMultiPart *formData(const Signing::Params &params)
{
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        part.setBody(it.value().toUtf8());
        multiPart->append(part);
    }
    return multiPart;
}

BlockingResult post(const QUrl &url, const Signing::Params &params, int timeoutMs, qint64 maxBytes)
{
    // Released after the reply (both with deleteLater), never before it.
    auto *manager = new QNetworkAccessManager;
    QHttpMultiPart *multiPart = formData(params);
    QNetworkRequest request(url);
    askUncompressed(request);
    QNetworkReply *reply = manager->post(request, multiPart);
    multiPart->setParent(reply);
    BlockingResult result = waitForReply(reply, TransferLimits::within(timeoutMs, maxBytes));
    // deleteLater rather than delete, so the manager is freed by the event loop only after
    // waitForReply has returned.
    manager->deleteLater();
    return result;
}

} // namespace FormPost
