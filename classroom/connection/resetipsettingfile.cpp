/*
 * Fetches the list of classroom server addresses from the web service at start-up. The constructor
 * fixes the API host. fetchServerList then deletes the setting file in the temporary directory,
 * sends a signed form post built from the launch text and blocks until a reply arrives or the time
 * limit passes. parseServerList keeps only the entries the link can use, and the result is also
 * stored in TemporaryParameter's server list.
 */
#include "resetipsettingfile.h"

#include "blockingrequest.h"
#include "environment.h"
#include "platform.h"
#include "programfiles.h"
#include "shell/settingfile.h"
#include "shell/temporaryparameter.h"
#include "signing.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>

ResetIpSettingFile::ResetIpSettingFile(const QString &apiHost, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_apiHost(apiHost.isEmpty()
                    ? Environment::selectRequired(ProgramFiles::environmentFile(),
                                                  Environment::ApiBase)
                          .base
                    : apiHost)
    , m_timeoutMs(timeoutMs)
{
}

QList<QVariantMap> ResetIpSettingFile::fetchServerList(const QString &launchText)
{
    const QString dir = Platform::tempDirectory();
    QDir().mkpath(dir);
    // The setting file is removed before the request is sent, whether or not the fetch then
    // succeeds.
    QFile::remove(SettingFile::filePath(dir));

    const QStringList parts = launchText.split(QStringLiteral("###"));
    // Anything other than exactly two "###" parts gives an empty user object, and apiVersion,
    // appVersion and token are then sent as empty strings.
    const QJsonObject user = parts.size() == 2 ? QJsonDocument::fromJson(parts.at(1).toUtf8()).object() : QJsonObject();
    const Signing::Params params{
        {QStringLiteral("apiVersion"), user.value(QLatin1String("apiVersion")).toString()},
        {QStringLiteral("appVersion"), user.value(QLatin1String("appVersion")).toString()},
        {QStringLiteral("token"), user.value(QLatin1String("token")).toString()},
        {QStringLiteral("userType"), QStringLiteral("STU")},
    };

    QNetworkRequest request(QUrl(QStringLiteral("http://") + m_apiHost + QStringLiteral("/app/netWork/getIPList?")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkAccessManager manager;
    // A timeout is only logged. Whatever body the result holds is still parsed, and an unparsable
    // body gives an empty list.
    const BlockingResult result = waitForReply(manager.post(request, Signing::signedText(params).toUtf8()), m_timeoutMs);
    if (result.timedOut)
        qDebug() << "ResetIpSettingFile::fetchServerList: no answer within" << m_timeoutMs << "ms";

    const QList<QVariantMap> servers = parseServerList(result.body);
    // The stored list is replaced even when it is empty.
    TemporaryParameter::instance()->m_serverList = servers;
    return servers;
}

QList<QVariantMap> ResetIpSettingFile::parseServerList(const QByteArray &body)
{
    QList<QVariantMap> servers;
    const QJsonArray data = QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray();
    for (const QJsonValue &value : data) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        QVariantMap server;
        // Ports may come as numbers or texts; they are kept as texts.
        for (const char *key : {"ip", "port", "udpPort"}) {
            const QJsonValue v = entry.value(QLatin1String(key));
            // A numeric port such as 8080 becomes "8080", with no decimals or exponent. Text is
            // kept as it is, and any other JSON type becomes an empty string.
            server.insert(QLatin1String(key), v.isDouble() ? QString::number(v.toDouble(), 'f', 0) : v.toString());
        }
        // An entry the link could not use would only cost a switch attempt.
        const auto validPort = [&server](const char *key) {
            bool ok = false;
            const int port = server.value(QLatin1String(key)).toString().toInt(&ok);
            // Examples: "70000" and "0" fail the range check, and "abc" fails the conversion.
            return ok && port > 0 && port <= 65535;
        };
        if (server.value(QStringLiteral("ip")).toString().isEmpty() || !validPort("port") || !validPort("udpPort")) {
            qDebug() << "ResetIpSettingFile::parseServerList: unusable entry skipped" << entry;
            continue;
        }
        // Usable entries keep the order of the reply.
        servers.append(server);
    }
    return servers;
}
