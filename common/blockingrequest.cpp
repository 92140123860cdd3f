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
    if (test == AnswerTest::ResultText)
        return body.contains("\"result\":\"success\"");
    const QJsonObject object = answerObject(body);
    if (object.value(QLatin1String("result")).toString().toLower() != QLatin1String("success"))
        return false;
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
        if (!body.isEmpty())
            body += '&';
        body += formValue(it.key()) + '=' + formValue(it.value());
    }
    return body + "&sign=" + Signing::signature(params, Signing::Digest::Upper, encoding).toLatin1();
}

QString signedPostUrl(const SignedPost &post)
{
    if (post.style == SignedPost::Form)
        return post.url;
    return post.url + Signing::signedText(post.params, post.encoding);
}

BlockingResult postSigned(QNetworkAccessManager &manager, const SignedPost &post)
{
    QNetworkRequest request{QUrl(signedPostUrl(post))};
    QNetworkReply *reply = nullptr;
    if (post.style == SignedPost::Form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = manager.post(request, signedFormBody(post.params, post.encoding));
    } else if (post.multiPart) {
        reply = manager.post(request, post.multiPart);
        post.multiPart->setParent(reply);
    } else {
        reply = manager.post(request, QByteArray());
    }
    return waitForReply(reply, post.timeoutMs);
}
