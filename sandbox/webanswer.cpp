/*
 * Builds the WebAnswer values that endpoint handlers return. json() serializes an object compactly
 * as the body under the default JSON content type, and success() and fail() wrap data or a message
 * in the result/message envelope. notFound(), redirect() and streamed() start from fail() or
 * bytes(), then set the status, headers or stream fields.
 */
#include "webanswer.h"

#include <QJsonDocument>

WebAnswer WebAnswer::json(const QJsonObject &object)
{
    WebAnswer answer;
    answer.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return answer;
}

WebAnswer WebAnswer::success(const QJsonValue &data)
{
    return json(QJsonObject{{QStringLiteral("result"), QStringLiteral("success")},
                            {QStringLiteral("message"), QStringLiteral("SUCCESS")},
                            {QStringLiteral("data"), data}});
}

WebAnswer WebAnswer::fail(const QString &message)
{
    return json(QJsonObject{{QStringLiteral("result"), QStringLiteral("fail")},
                            {QStringLiteral("message"), message}});
}

WebAnswer WebAnswer::bytes(const QByteArray &body, const QByteArray &contentType)
{
    WebAnswer answer;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

WebAnswer WebAnswer::notFound()
{
    WebAnswer answer = fail(QStringLiteral("not found"));
    answer.status = 404;
    return answer;
}

WebAnswer WebAnswer::redirect(const QByteArray &location, int status)
{
    // Status defaults to 302; the target goes both into the text body, e.g. "moved to /a", and
    // into the Location header.
    WebAnswer answer = bytes("moved to " + location, "text/plain");
    answer.status = status;
    answer.headers.append({QByteArrayLiteral("Location"), location});
    return answer;
}

WebAnswer WebAnswer::streamed(qint64 length, const QByteArray &chunk, const QByteArray &contentType, qint64 stallAfter,
                              int stallMs)
{
    // The body stays empty on purpose: isStreamed() needs a length of at least 0 and a non-empty
    // chunk, and without both, WebService::handle sends this empty body instead of a stream.
    WebAnswer answer = bytes(QByteArray(), contentType);
    answer.streamLength = length;
    answer.streamChunk = chunk;
    answer.stallAfter = stallAfter;
    answer.stallMs = stallMs;
    return answer;
}
