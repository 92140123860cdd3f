#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>

// One request as it reached the sandbox's web service, with what the service
// made of it. Tests assert on these.
struct WebRequest
{
    struct File
    {
        QString fileName;
        QString contentType;
        QByteArray content;
    };

    qint64 id = 0;
    QDateTime at;
    QString method;
    QString path;      // as requested, decoded
    QString route;     // the endpoint it matched ("/log/logUpload"), empty when none
    QString rawQuery;  // the query exactly as sent, without "?"
    QMap<QString, QString> query;
    QMap<QString, QString> headers;  // names in lower case
    QMap<QString, QString> form;     // multipart fields without file name, or urlencoded fields
    QMap<QString, File> files;       // multipart parts with a file name, by part name
    QJsonObject json;                // the body when it was a JSON object
    QByteArray body;
    QMap<QString, QString> params;   // what the endpoint's signing rule reads
    QString verdict;                 // "ok", "sign error", "token error", "not found", ...
    bool signatureChecked = false;   // the endpoint's rule asks for a signature, and it matched
    int status = 0;
    QByteArray answer;

    QString header(const QString &name) const { return headers.value(name.toLower()); }
};
Q_DECLARE_METATYPE(WebRequest)
