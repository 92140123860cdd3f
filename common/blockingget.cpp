/*
 * Performs a blocking HTTP GET on top of waitForReply. Each attempt gets a fresh
 * QNetworkAccessManager, the caller's headers and the Options limits. If followOneRedirect is set,
 * a 302 answer to the first attempt is fetched once more. sameSite then decides whether the
 * siteHeaders go along with that second request. The scheme check runs before each attempt, so a
 * redirect to any scheme other than http or https is refused as well.
 */
#include "blockingget.h"

#include "weburl.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace BlockingGet {

namespace {

// "api.example.com" -> "example.com"; empty when fewer than two labels would remain.
QString parentDomain(const QString &host)
{
    // Only the first label is dropped. "a.b.example.com" gives "b.example.com", while
    // "example.com" gives "com", which has no dot left and so yields an empty string.
    const int dot = host.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString parent = host.mid(dot + 1);
    return parent.contains(QLatin1Char('.')) ? parent : QString();
}

} // namespace

bool sameSite(const QUrl &from, const QUrl &to)
{
    const QString a = from.host().toLower();
    const QString b = to.host().toLower();
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    if (!QHostAddress(a).isNull() || !QHostAddress(b).isNull())
        return false;
    const QString parentA = parentDomain(a);
    const QString parentB = parentDomain(b);
    // A match needs siblings with the same parent, or one host being the other's parent. The
    // comparison only looks one level up, so "a.b.example.com" and "c.example.com" do not match.
    return (!parentA.isEmpty() && parentA == parentB) || (!parentB.isEmpty() && parentB == a)
           || (!parentA.isEmpty() && parentA == b);
}

BlockingResult get(const QUrl &url, const Options &options)
{
    QUrl target = url;
    // It starts true, so the first request always carries every header.
    bool onSite = true;
    BlockingResult result;
    // The first answer, and once more the target of a 302.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!WebUrl::isAllowed(target)) {
            qDebug().noquote() << "BlockingGet::get: refused a URL that is not http or https:" << target.scheme();
            result = BlockingResult();
            result.error = QNetworkReply::ProtocolUnknownError;
            return result;
        }
        // Released after its reply (both with deleteLater), never before it.
        auto *manager = new QNetworkAccessManager;
        QNetworkRequest request(target);
        askUncompressed(request);
        for (auto it = options.headers.cbegin(); it != options.headers.cend(); ++it) {
            // Only siteHeaders are held back, and only after a redirect that leaves the site; all
            // other headers go on every attempt.
            if (onSite || !options.siteHeaders.contains(it.key()))
                request.setRawHeader(it.key(), it.value());
        }
        result = waitForReply(manager->get(request),
                              TransferLimits::within(options.timeoutMs, options.maxBytes, options.idleMs),
                              options.bodyOnError);
        manager->deleteLater();
        // The check requires attempt 0, so a 302 on the second attempt is returned to the caller
        // unchanged.
        const bool redirect = options.followOneRedirect && attempt == 0 && result.httpStatus == 302
                              && result.redirectTarget.isValid();
        if (!redirect)
            break;
        // The redirect target is compared with the original url, not with the previous target.
        onSite = sameSite(url, result.redirectTarget);
        if (!onSite)
            qDebug().noquote() << "BlockingGet::get: redirect leaves the site, sent without the sign-in headers:"
                               << result.redirectTarget.host();
        target = result.redirectTarget;
    }
    // The log line names the last target, which after a redirect is the redirect's host and path.
    if (!result.ok())
        qDebug().noquote() << "BlockingGet::get:" << target.host() + target.path() << result.failure();
    return result;
}

} // namespace BlockingGet
