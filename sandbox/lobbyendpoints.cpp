/*
 * Lobby endpoints of the sandbox web service: cloud-server lookup, entering a class, HTTP-DNS, IP
 * location, the installer download, the moved class list and a redirect chain. addTo merges them
 * into an endpoint table, overwriting any row with the same path. The cloud-server type is
 * per-service state in one static map under one mutex: setCloudServerType writes it, and
 * cloudServer reads it through cloudServerType, which gives 2 for a service with no entry.
 */
#include "lobbyendpoints.h"

#include "demodata.h"
#include "descipher.h"
#include "signingrule.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace LobbyEndpoints {

namespace {

using Digest = SigningRule::Digest;
using Encoding = SigningRule::Encoding;
using Source = SigningRule::Source;

// Function-local statics are created on first use and shared by every WebService in the process.
QMutex &stateMutex()
{
    static QMutex mutex;
    return mutex;
}

// Keyed by the service's address; nothing here removes an entry.
QHash<const WebService *, int> &cloudTypes()
{
    static QHash<const WebService *, int> types;
    return types;
}

QString param(const WebRequest &r, const char *key)
{
    // A missing key gives an empty string.
    return r.params.value(QString::fromLatin1(key));
}

WebAnswer cloudServer(const WebRequest &, WebService &service)
{
    const QJsonObject first = service.serverList().at(0).toObject();
    const int type = cloudServerType(&service);
    // Ports are read through QVariant, so they convert whether the server list holds them as
    // numbers or as text.
    QJsonObject data{{QStringLiteral("port"), first.value(QLatin1String("port")).toVariant().toInt()},
                     {QStringLiteral("udpPort"), first.value(QLatin1String("udpPort")).toVariant().toInt()},
                     {QStringLiteral("type"), type}};
    // Type 2 hands out the first server's address, type 1 the DNS host name that "/d" resolves,
    // any other type a placeholder name.
    if (type == 2)
        data.insert(QStringLiteral("ip"), first.value(QLatin1String("ip")));
    else if (type == 1)
        data.insert(QStringLiteral("ip"), QLatin1String(kDnsHostName));
    else
        data.insert(QStringLiteral("ip"), QStringLiteral("unused.sandbox.qiro"));
    return WebAnswer::success(data);
}

// HTTP-DNS: "dn" is the DES cipher of the host name in hexadecimal; the answer
// is the DES cipher of "<ip>;<ip>,<ttl>" in hexadecimal, empty for an unknown name.
WebAnswer httpDns(const WebRequest &r, WebService &)
{
    // The name is read from the URL query, not from the signed parameters.
    const QByteArray dn = r.query.value(QStringLiteral("dn")).toLatin1();
    QString host = DesCipher::decrypt(QByteArray::fromHex(dn));
    // PKCS#5 padding: the last byte says how many bytes to drop.
    if (!host.isEmpty()) {
        const int pad = host.back().unicode();
        // For example, a 5-character name padded to 8 ends in three bytes of value 3, and three
        // are dropped; a last value outside 1..8 or longer than the text leaves it as it is, and
        // the name check below then fails.
        if (pad >= 1 && pad <= 8 && pad <= host.size())
            host.chop(pad);
    }
    if (host != QLatin1String(kDnsHostName))
        return WebAnswer::bytes(QByteArray(), "text/plain");
    // Follows the "<ip>;<ip>,<ttl>" form: the loopback address twice, with a ttl of 60.
    return WebAnswer::bytes(DesCipher::encryptHex(QStringLiteral("127.0.0.1;127.0.0.1,60")).toLatin1(), "text/plain");
}

WebAnswer ipLocation(const WebRequest &r, WebService &)
{
    QMap<QString, QString> params = r.query;
    // sig is taken out so the expected digest covers only the other parameters plus the private
    // key; an empty "key" or a wrong sig gives status "0".
    const QString sig = params.take(QStringLiteral("sig"));
    const QString expected = SandboxSigning::md5Hex((SandboxSigning::paramText(params) + QLatin1String(kLocationPrivateKey)).toUtf8());
    if (params.value(QStringLiteral("key")).isEmpty() || sig != expected)
        return WebAnswer::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("0")},
                                           {QStringLiteral("info"), QStringLiteral("INVALID_USER_SIGNATURE")}});
    return WebAnswer::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("1")},
                                       {QStringLiteral("info"), QStringLiteral("OK")},
                                       {QStringLiteral("province"), QStringLiteral("北京市")},
                                       {QStringLiteral("city"), QStringLiteral("北京市")},
                                       {QStringLiteral("rectangle"), QLatin1String(kLocationRectangle)}});
}

WebAnswer updateDownload(const WebRequest &, WebService &)
{
    // A stand-in installer: a script that does nothing, long enough to show progress.
    QByteArray script("#!/bin/sh\n# Sandbox stand-in for the installer.\nexit 0\n");
    script += QByteArray(64 * 1024, '#') + '\n';
    return WebAnswer::bytes(script, "application/octet-stream");
}

WebAnswer enterClass(const WebRequest &r, WebService &service)
{
    DemoData *data = service.data();
    DemoData::Lesson lesson;
    // Checked in order: the student, then that the lesson exists, then that it has not finished;
    // each failure has its own message.
    if (param(r, "userId") != data->account().userId)
        return WebAnswer::fail(QStringLiteral("学生信息错误"));
    if (!data->findLesson(param(r, "lessonId"), &lesson))
        return WebAnswer::fail(QStringLiteral("课程不存在"));
    if (lesson.finished)
        return WebAnswer::fail(QStringLiteral("课程已结束"));
    QJsonObject answer = data->lessonDocument(lesson);
    QJsonObject lessonData = answer.value(QLatin1String("data")).toObject();
    // Only a running lesson can be listened in to.
    const QDateTime now = QDateTime::currentDateTime();
    // Measured against the real clock, not DemoData's now; 1 only when the current time lies
    // within start and end, both ends included.
    lessonData.insert(QStringLiteral("startFlag"), lesson.start <= now && now <= lesson.end ? 1 : 0);
    // The object read from "data" is a copy, so it is written back for the flag to appear in the
    // answer.
    answer.insert(QStringLiteral("data"), lessonData);
    return WebAnswer::json(answer);
}

// The class list moved: the old address answers with a redirect that keeps the query.
WebAnswer myClassMoved(const WebRequest &r, WebService &)
{
    // "/marketing/app/api/s/myclass?page=2" redirects to
    // "/marketing/app/api/s/myclass/list?page=2"; the raw query is passed on unchanged.
    QByteArray location = r.path.toUtf8() + "/list";
    if (!r.rawQuery.isEmpty())
        location += '?' + r.rawQuery.toUtf8();
    return WebAnswer::redirect(location);
}

WebAnswer myClasses(const WebRequest &r, WebService &service)
{
    const QJsonArray list = service.data()->miniLessons();
    // The whole list is sent; page and pageSize are only echoed back, and total is the full list's
    // length.
    return WebAnswer::success(QJsonObject{{QStringLiteral("list"), list},
                                          {QStringLiteral("total"), list.size()},
                                          {QStringLiteral("page"), r.query.value(QStringLiteral("page")).toInt()},
                                          {QStringLiteral("pageSize"), r.query.value(QStringLiteral("pageSize")).toInt()}});
}

// "/redirect/<n>": n redirects in a row before "arrived" (for checking how clients follow them).
WebAnswer redirectChain(const WebRequest &r, WebService &)
{
    const QString path = WebService::stripVersion(r.path);
    // "/redirect/3" leads to 2, then 1, then 0, which answers "arrived": three redirects. A last
    // segment that is not a number reads as 0 and arrives at once.
    const int left = path.section(QLatin1Char('/'), -1).toInt();
    if (left <= 0)
        return WebAnswer::bytes("arrived", "text/plain");
    return WebAnswer::redirect("/redirect/" + QByteArray::number(left - 1));
}

} // namespace

void setCloudServerType(const WebService *service, int type)
{
    QMutexLocker lock(&stateMutex());
    cloudTypes().insert(service, type);
}

int cloudServerType(const WebService *service)
{
    QMutexLocker lock(&stateMutex());
    return cloudTypes().value(service, 2);
}

void addTo(QList<WebService::Endpoint> &table)
{
    const auto plain = SigningRule::unsigned_(Source::None);
    const auto upperForm = SigningRule::form(Digest::Upper);
    const auto latin1Query = SigningRule::query(Digest::Upper, Encoding::Latin1);
    // The upper-case form rule, with its source switched to CommonParams.
    SigningRule commonParams = SigningRule::form(Digest::Upper);
    commonParams.source = Source::CommonParams;
    const QList<WebService::Endpoint> rows{
        {QStringLiteral("/server/getCloudServerIp"), upperForm, cloudServer},
        {QStringLiteral("/lesson/enterClass"), latin1Query, enterClass},
        {QStringLiteral("/d"), plain, httpDns},
        // "/v3/ip": the version segment is not part of the route.
        {QStringLiteral("/ip"), plain, ipLocation},
        {QStringLiteral("/download/update.exe"), plain, updateDownload},
        {QStringLiteral("/marketing/app/api/s/myclass"), commonParams, myClassMoved},
        {QStringLiteral("/marketing/app/api/s/myclass/list"), commonParams, myClasses},
        {QStringLiteral("/redirect/"), plain, redirectChain, true},
    };
    // Every existing row with the same path is overwritten, and a new path is appended, so calling
    // addTo twice leaves the table as it was after the first call.
    for (const auto &row : rows) {
        bool replaced = false;
        for (auto &existing : table) {
            if (existing.path == row.path) {
                existing = row;
                replaced = true;
            }
        }
        if (!replaced)
            table << row;
    }
}

} // namespace LobbyEndpoints
