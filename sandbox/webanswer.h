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

    static WebAnswer json(const QJsonObject &object);
    static WebAnswer success(const QJsonValue &data = QJsonObject());
    static WebAnswer fail(const QString &message);
    static WebAnswer bytes(const QByteArray &body, const QByteArray &contentType);
    static WebAnswer notFound();
    static WebAnswer redirect(const QByteArray &location, int status = 302);
};
