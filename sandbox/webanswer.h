#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// What an endpoint answers.
struct WebAnswer
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json;charset=UTF-8";
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers ("Location" of a redirect)

    // A streamed body instead of body: streamLength bytes announced in
    // Content-Length, made of streamChunk repeated. After stallAfter bytes
    // (< 0: never) the server sends nothing more for stallMs while keeping
    // the connection open, then ends it without the rest (a broken transfer).
    qint64 streamLength = -1;
    QByteArray streamChunk;
    qint64 stallAfter = -1;
    int stallMs = 0;
    bool isStreamed() const { return streamLength >= 0 && !streamChunk.isEmpty(); }

    static WebAnswer json(const QJsonObject &object);
    static WebAnswer success(const QJsonValue &data = QJsonObject());
    static WebAnswer fail(const QString &message);
    static WebAnswer bytes(const QByteArray &body, const QByteArray &contentType);
    static WebAnswer notFound();
    static WebAnswer redirect(const QByteArray &location, int status = 302);
    static WebAnswer streamed(qint64 length, const QByteArray &chunk, const QByteArray &contentType,
                              qint64 stallAfter = -1, int stallMs = 0);
};
