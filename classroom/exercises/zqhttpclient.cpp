#include "zqhttpclient.h"

#include "blockingrequest.h"
#include "environment.h"
#include "platform.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QUrl>

ZQHttpClient::ZQHttpClient(const QString &environmentFile, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_environmentFile(environmentFile.isEmpty() ? Platform::besideProgram(QLatin1String(Environment::kFileName))
                                                  : environmentFile)
    , m_timeoutMs(timeoutMs)
{
}

ZQHttpClient *ZQHttpClient::instance()
{
    static ZQHttpClient *const client = new ZQHttpClient;
    return client;
}

QString ZQHttpClient::getRunUrl(int urlType)
{
    QString &base = m_baseUrl[urlType == Environment::StudyBase ? 0 : 1];
    if (base.isEmpty())
        base = Environment::selectRequired(m_environmentFile, urlType).base;
    return base;
}

QByteArray ZQHttpClient::postForm(const QString &url, const Signing::Params &params)
{
    auto *manager = new QNetworkAccessManager;
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        part.setBody(it.value().toUtf8());
        multiPart->append(part);
    }
    QNetworkReply *reply = manager->post(QNetworkRequest(QUrl(url)), multiPart);
    multiPart->setParent(reply);
    const BlockingResult result = waitForReply(reply, m_timeoutMs);
    manager->deleteLater();
    if (result.timedOut)
        emit onRequstTimerOut();
    return result.body;
}
