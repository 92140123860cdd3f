#include "blockingrequest.h"

#include <QEventLoop>
#include <QTimer>

BlockingResult waitForReply(QNetworkReply *reply, int timeoutMs, bool bodyOnError)
{
    BlockingResult result;
    if (!reply)
        return result;

    if (!reply->isFinished()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (timeoutMs > 0)
            timer.start(timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!reply->isFinished()) {
            result.timedOut = true;
            // Aborting emits finished; nobody listens to it any more.
            reply->disconnect(&loop);
            reply->abort();
        }
    }

    result.error = reply->error();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isValid())
        result.redirectTarget = reply->url().resolved(target);
    if (!result.timedOut && (result.error == QNetworkReply::NoError || bodyOnError))
        result.body = reply->readAll();
    reply->deleteLater();
    return result;
}
