#include "zqhttpclient.h"

#include "blockingrequest.h"
#include "environment.h"
#include "formpost.h"
#include "programfiles.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QUrl>

ZQHttpClient::ZQHttpClient(const QString &environmentFile, int timeoutMs, QObject *parent)
    : ZQHttpClient(environmentFile, timeoutMs, timeoutMs > 0 ? timeoutMs + (kGuardTimeoutMs - kRequestTimeoutMs) : 0,
                   parent)
{
}

ZQHttpClient::ZQHttpClient(const QString &environmentFile, int timeoutMs, int guardMs, QObject *parent)
    : QObject(parent)
    , m_environmentFile(environmentFile.isEmpty() ? ProgramFiles::environmentFile()
                                                  : environmentFile)
    , m_timeoutMs(timeoutMs)
    , m_guardMs(guardMs)
    , m_manager(new QNetworkAccessManager(this))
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

QString ZQHttpClient::homeworkBase() const
{
    QString base = QSettings(m_environmentFile, QSettings::IniFormat)
                       .value(QLatin1String(kHomeworkBaseKey))
                       .toString()
                       .trimmed();
    if (base.isEmpty())
        base = QLatin1String(kDefaultHomeworkBase);
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.startsWith(QLatin1String("http://")) && !base.startsWith(QLatin1String("https://")))
        base.prepend(QLatin1String("http://"));
    return base;
}

QByteArray ZQHttpClient::postForm(const QString &url, const Signing::Params &params)
{
    // The form POST uses a manager of its own, released with the reply.
    auto *manager = new QNetworkAccessManager;
    QHttpMultiPart *multiPart = FormPost::formData(params);
    QNetworkReply *reply = manager->post(QNetworkRequest(QUrl(url)), multiPart);
    multiPart->setParent(reply);

    // The request timer aborts the reply, which ends the wait through its
    // finished signal; the guard is the wait's own limit. Each call has its
    // own timer: a request made from inside another one's wait (a retry
    // timer firing) must not stop or fire the outer one's.
    bool requestTimedOut = false;
    QPointer<QNetworkReply> guarded(reply);
    QTimer requestTimer;
    requestTimer.setSingleShot(true);
    connect(&requestTimer, &QTimer::timeout, this, [&requestTimedOut, guarded] {
        requestTimedOut = true;
        if (guarded)
            guarded->abort();
    });
    // A limit of 0 waits for the answer (requests the caller cannot do without).
    if (m_timeoutMs > 0)
        requestTimer.start(m_timeoutMs);
    const BlockingResult result = waitForReply(reply, m_guardMs);
    requestTimer.stop();
    manager->deleteLater();

    if (requestTimedOut) {
        emit onRequstTimerOut();
        return QByteArray();
    }
    return result.body;
}
