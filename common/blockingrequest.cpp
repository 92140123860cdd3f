/*
 * Waits for one network reply inside a nested event loop that enforces a total deadline, an idle
 * timer and a byte cap, then folds the outcome into a BlockingResult. limitReply puts the same
 * limits on a reply that is read asynchronously. A thread-local stack of deadlines makes each
 * nested wait end no later than the wait around it. The second half builds signed POSTs:
 * parameters go either into a form body ending in "&sign=" or after the URL. These posts are sent
 * uncompressed, waited for through waitForReply, and judged by answerSucceeded.
 */
#include "blockingrequest.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>
#include <QVector>

namespace {

// Deadlines of the waits running on this thread, innermost last.
thread_local QVector<QDeadlineTimer> t_deadlines;

// Both ranges rely on the enum's numbering. Connection errors and TimeoutError fall outside them,
// so no body is kept for those.
bool isHttpErrorStatus(QNetworkReply::NetworkError error)
{
    // The server answered with an error status; the body is its whole page.
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
           || (error >= QNetworkReply::ProtocolInvalidOperationError && error <= QNetworkReply::UnknownServerError);
}

} // namespace

QString BlockingResult::failure() const
{
    // The checks run in order. A stopped reply also carries OperationCanceledError from its abort,
    // yet it still reports "time-out" or "too large".
    if (timedOut)
        return QStringLiteral("time-out");
    if (tooLarge)
        return QStringLiteral("too large");
    if (incomplete)
        return QStringLiteral("cut off");
    if (error != QNetworkReply::NoError)
        return QStringLiteral("error %1").arg(int(error));
    return QStringLiteral("ok");
}

// The <= 0 fallbacks are applied where the limits are used, not here.
TransferLimits TransferLimits::within(int totalMs, qint64 maxBytes, int idleMs)
{
    TransferLimits limits;
    limits.totalMs = totalMs;
    limits.maxBytes = maxBytes;
    limits.idleMs = idleMs;
    return limits;
}

void limitReply(QNetworkReply *reply, const TransferLimits &limits)
{
    if (!reply || reply->isFinished())
        return;
    // Only this copy falls back to the default when the value is <= 0; the limits captured below
    // keep the caller's value.
    const qint64 maxBytes = limits.maxBytes > 0 ? limits.maxBytes : TransferLimits::kAnswerBytes;
    // Both timers are children of the reply: they end with it.
    auto *overall = new QTimer(reply);
    overall->setSingleShot(true);
    auto *idle = new QTimer(reply);
    idle->setSingleShot(true);
    // Stopping both timers first keeps the other timer from firing a second abort.
    const auto abort = [reply, overall, idle](const char *why) {
        overall->stop();
        idle->stop();
        qDebug().noquote() << "limitReply:" << reply->url().host() + reply->url().path() << why;
        reply->abort();
    };
    QObject::connect(overall, &QTimer::timeout, reply, [abort] { abort("time-out"); });
    QObject::connect(idle, &QTimer::timeout, reply, [abort] { abort("idle time-out"); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, idle, abort, maxBytes, limits](qint64 received, qint64 total) {
                         if (reply->isFinished())
                             return;
                         // The total is -1 when no length is known, so in that case only the
                         // received bytes count. An announced length above the cap stops the reply
                         // at the first progress report.
                         if (received > maxBytes || total > maxBytes) {
                             abort("too large");
                             return;
                         }
                         // Each progress report restarts the timer, so idleMs bounds the gap
                         // between reports rather than the whole transfer.
                         if (limits.idleMs > 0)
                             idle->start(limits.idleMs);
                     });
    QObject::connect(reply, &QNetworkReply::finished, reply, [overall, idle] {
        overall->stop();
        idle->stop();
    });
    overall->start(limits.totalMs > 0 ? limits.totalMs : TransferLimits::kTotalMs);
    if (limits.idleMs > 0)
        idle->start(limits.idleMs);
}

void askUncompressed(QNetworkRequest &request)
{
    request.setRawHeader("Accept-Encoding", "identity");
}

int blockingWaitDepth()
{
    return t_deadlines.size();
}

// This overload caps the body at kFileBytes (64 MiB instead of 4 MiB) and uses the default idle
// limit.
BlockingResult waitForReply(QNetworkReply *reply, int timeoutMs, bool bodyOnError)
{
    return waitForReply(reply, TransferLimits::within(timeoutMs, TransferLimits::kFileBytes), bodyOnError);
}

BlockingResult waitForReply(QNetworkReply *reply, const TransferLimits &limits, bool bodyOnError)
{
    BlockingResult result;
    if (!reply)
        return result;

    const qint64 maxBytes = limits.maxBytes > 0 ? limits.maxBytes : TransferLimits::kAnswerBytes;
    // Suppose an outer wait has 10 s left and this one asks for 120 s. This wait then takes the
    // outer deadline and ends within those 10 s.
    QDeadlineTimer deadline(limits.totalMs > 0 ? limits.totalMs : TransferLimits::kTotalMs);
    // A wait inside another ends no later than the outer one may.
    if (!t_deadlines.isEmpty() && t_deadlines.last().deadline() < deadline.deadline())
        deadline = t_deadlines.last();

    QByteArray body;
    bool stopped = false;
    QObject *listener = nullptr; // the wait's own connections, if any
    // The first call sets its flag and aborts. Later calls do nothing, so the first reason is the
    // one reported.
    const auto stop = [&](bool *flag) {
        if (stopped)
            return;
        stopped = true;
        *flag = true;
        // Aborting emits finished; the wait no longer listens to it (others,
        // such as the reply's manager, still do).
        if (listener)
            reply->disconnect(listener);
        reply->abort();
    };
    const auto announcedTooLarge = [&] {
        // A missing header gives 0, which never exceeds the cap.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        return length > maxBytes;
    };
    const auto take = [&] {
        if (stopped)
            return;
        // The check runs before reading: the kept bytes plus those waiting must fit. A body of
        // exactly maxBytes is accepted, and one byte more is not.
        if (announcedTooLarge() || body.size() + reply->bytesAvailable() > maxBytes) {
            stop(&result.tooLarge);
            return;
        }
        body += reply->readAll();
    };

    // A reply that has already finished skips the loop and is read once below.
    if (!reply->isFinished()) {
        QEventLoop loop;
        listener = &loop;
        QTimer overall;
        overall.setSingleShot(true);
        QTimer idle;
        idle.setSingleShot(true);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // metaDataChanged comes with the headers, so an oversized announced answer is stopped
        // before its body is read.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            if (announcedTooLarge())
                stop(&result.tooLarge);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            take();
            if (limits.idleMs > 0 && !stopped)
                idle.start(limits.idleMs);
        });
        // Upload progress counts as activity, so sending a long request body is not mistaken for
        // silence.
        QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&] {
            if (limits.idleMs > 0 && !stopped)
                idle.start(limits.idleMs);
        });
        const auto expire = [&] {
            stop(&result.timedOut);
            loop.quit();
        };
        QObject::connect(&overall, &QTimer::timeout, &loop, expire);
        QObject::connect(&idle, &QTimer::timeout, &loop, expire);
        // An expired deadline starts the timer at 0, and it fires on the loop's first turn.
        overall.start(int(qMax<qint64>(0, deadline.remainingTime())));
        if (limits.idleMs > 0)
            idle.start(limits.idleMs);
        // The deadline is pushed only while the loop runs. That makes blockingWaitDepth count
        // running waits, and waits started from events in this loop see this deadline.
        t_deadlines.append(deadline);
        // User input is delivered: the window answers clicks while it waits.
        if (!stopped && !reply->isFinished())
            loop.exec();
        t_deadlines.removeLast();
        // Leaving the loop with the reply neither finished nor stopped is treated as a time-out.
        if (!reply->isFinished() && !stopped)
            stop(&result.timedOut);
        reply->disconnect(&loop);
        // Cleared before the loop is destroyed, so a later stop call does not disconnect an object
        // that no longer exists.
        listener = nullptr;
    }
    // This last read collects bytes that arrived together with finished, and the whole body of a
    // reply that finished before the call.
    if (!stopped)
        take();

    result.error = reply->error();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isValid())
        result.redirectTarget = reply->url().resolved(target);
    // Content-Length counts the bytes on the wire: compare only for an answer
    // that was not decoded on the way.
    const bool encoded = !reply->rawHeader("Content-Encoding").isEmpty()
                         && reply->rawHeader("Content-Encoding").toLower() != "identity";
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A body shorter than announced is cut off, whether or not the reply says so.
    if (!stopped && !encoded && length.isValid()
        && (length.toLongLong() > body.size()
            || (result.error == QNetworkReply::NoError && length.toLongLong() != body.size())))
        result.incomplete = true;
    // The body is kept only when nothing stopped the wait or cut it short, and the reply either
    // has no error or, with bodyOnError, an HTTP error status.
    if (!stopped && !result.incomplete
        && (result.error == QNetworkReply::NoError || (bodyOnError && isHttpErrorStatus(result.error))))
        result.body = body;
    if (!result.ok())
        qDebug().noquote() << "waitForReply:" << reply->url().host() + reply->url().path() << result.failure()
                           << body.size() << "bytes";
    // Released here on every path after the reply is read, as promised to the caller.
    reply->deleteLater();
    return result;
}

// ---- Signed requests and their answers ------------------------------------
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUrl>

QJsonObject answerObject(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

bool answerSucceeded(const QByteArray &body, AnswerTest test)
{
    // This test matches exact bytes, so a space after the colon or "SUCCESS" in capitals fails it.
    if (test == AnswerTest::ResultText)
        return body.contains("\"result\":\"success\"");
    const QJsonObject object = answerObject(body);
    if (object.value(QLatin1String("result")).toString().toLower() != QLatin1String("success"))
        return false;
    // ResultField stops at the result check. ResultAndMessage also compares the message in upper
    // case, so "Success" passes.
    return test != AnswerTest::ResultAndMessage
        || object.value(QLatin1String("message")).toString().toUpper() == QLatin1String("SUCCESS");
}

namespace {

// A form value as it goes into an urlencoded body: the characters that would
// split or change a pair ("&", "=", "%", "+") are percent-encoded, everything
// else stays as it is, so the service reads back exactly the signed values.
QByteArray formValue(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        // For example, "a&b" becomes "a%26b" and "50%" becomes "50%25". Each of the four
        // characters is above 0x0F, so it always gets two hex digits.
        if (c == '&' || c == '=' || c == '%' || c == '+')
            out += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

QByteArray signedFormBody(const Signing::Params &params, Signing::TextBytes encoding)
{
    QByteArray body;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // Pairs follow the order of params. The signature below covers the plain params, not these
        // encoded bytes.
        if (!body.isEmpty())
            body += '&';
        body += formValue(it.key()) + '=' + formValue(it.value());
    }
    // The sign pair is appended after every parameter, so it is always the last field of the body.
    return body + "&sign=" + Signing::signature(params, Signing::Digest::Upper, encoding).toLatin1();
}

QString signedPostUrl(const SignedPost &post)
{
    // A Form post carries its parameters in the body, so its URL stays bare.
    if (post.style == SignedPost::Form)
        return post.url;
    return post.url + Signing::signedText(post.params, post.encoding);
}

BlockingResult postSigned(QNetworkAccessManager &manager, const SignedPost &post)
{
    QNetworkRequest request{QUrl(signedPostUrl(post))};
    askUncompressed(request);
    QNetworkReply *reply = nullptr;
    if (post.style == SignedPost::Form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = manager.post(request, signedFormBody(post.params, post.encoding));
    } else if (post.multiPart) {
        reply = manager.post(request, post.multiPart);
        // The reply becomes the multipart's parent, so the multipart is deleted together with the
        // reply after waitForReply's deleteLater.
        post.multiPart->setParent(reply);
    } else {
        // A Query post without a multipart sends an empty body.
        reply = manager.post(request, QByteArray());
    }
    // This uses the int overload, which means the file-size cap and the default idle limit.
    return waitForReply(reply, post.timeoutMs);
}
