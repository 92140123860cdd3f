#include "blockingget.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace BlockingGet {

BlockingResult get(const QUrl &url, const Options &options)
{
    QUrl target = url;
    BlockingResult result;
    // The first answer, and once more the target of a 302.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Released after its reply (both with deleteLater), never before it.
        auto *manager = new QNetworkAccessManager;
        QNetworkRequest request(target);
        for (auto it = options.headers.cbegin(); it != options.headers.cend(); ++it)
            request.setRawHeader(it.key(), it.value());
        result = waitForReply(manager->get(request), options.timeoutMs, options.bodyOnError);
        manager->deleteLater();
        const bool redirect = options.followOneRedirect && attempt == 0 && result.httpStatus == 302
                              && result.redirectTarget.isValid();
        if (!redirect)
            break;
        target = result.redirectTarget;
    }
    if (!result.ok())
        qDebug() << "BlockingGet::get:" << target.toString() << (result.timedOut ? "time-out" : "error") << result.error;
    return result;
}

} // namespace BlockingGet
