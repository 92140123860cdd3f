#include "zqhttpclient.h"

#include "blockingrequest.h"
#include "environment.h"
#include "platform.h"
#include "usernotice.h"

#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QUrl>

#include <cstdlib>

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
    const int slot = urlType == Environment::StudyBase ? 0 : 1;
    if (!m_baseUrl[slot].isEmpty())
        return m_baseUrl[slot];

    qDebug() << "ZQHttpClient::getRunUrl" << m_environmentFile << urlType;
    const Environment::Selection selection = Environment::select(m_environmentFile, urlType);
    if (!selection.fileExists) {
        qDebug() << "ZQHttpClient::getRunUrl file not exist, file: " << m_environmentFile;
        UserNotice::critical(QStringLiteral("Qiro"), QStringLiteral("文件: %1, 不存在, 程序将退出.").arg(m_environmentFile));
        std::exit(1);
    }
    m_baseUrl[slot] = selection.base;
    qDebug() << "ZQHttpClient::getRunUrl: " << selection.base;
    return selection.base;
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
