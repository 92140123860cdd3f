/*
 * Tests WebService, an HTTP service answering from DemoData, by sending real requests through one
 * QNetworkAccessManager to a single service started in initTestCase(). send() encodes signed
 * parameters in one of the four ways Kind names, and finish() waits for the reply and parses it as
 * a JSON object. After each call, the test reads requests(), the service's record of each request
 * (route, params, files, status, verdict). init() empties that record before every test function
 * and data row, so first() is the request just sent. The tests cover signing by route, an endpoint
 * table, token and password checks, the log file part, endpoints added at run time, unknown paths,
 * served pictures and files, and version-prefix stripping.
 */
#include "demodata.h"
#include "signing.h"
#include "webservice.h"
#include "wirecodec.h"

#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {

// How send() carries the parameters: multipart form parts, a urlencoded body, the URL query (plus
// an optional file part), or a Common-Params header on a JSON GET.
enum class Kind { Multipart, UrlEncoded, Query, CommonParams };

// The tests use this result as the lower-case digest and call toUpper() on it for the upper-case
// one.
QString md5(const QByteArray &bytes)
{
    return Signing::md5Hex(bytes);
}

} // namespace

// Registering Kind lets it be a QTest column type read back with QFETCH.
Q_DECLARE_METATYPE(Kind)

class TstWebService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The service is made once and parented to the test object. It reads the shared m_data, so
        // a change one test makes to the demo account is seen by later tests.
        m_service = new WebService(&m_data, this);
        QVERIFY(m_service->start());
        QVERIFY(m_service->port() > 0);
        QCOMPARE(m_service->base(), QStringLiteral("127.0.0.1:%1").arg(m_service->port()));
    }
    void cleanupTestCase() { m_service->stop(); }
    // QTest calls init() before each data row as well, so each row sees exactly one recorded
    // request.
    void init() { m_service->clearRequests(); }

    void signatures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("sign");       // "upper", "lower", "upper-latin1", "tampered"
        QTest::addColumn<QString>("verdict");
        const QString login = QStringLiteral("/user/login");
        const QString ipList = QStringLiteral("/v2.4/app/netWork/getIPList");
        const QString password = QStringLiteral("/person/setting/changePassword");
        const QString log = QStringLiteral("/v2.4/log/logUpload");
        // Each route expects its own digest case: login only lower-case, the server list and
        // password change only upper-case, and log upload upper-case over either UTF-8 or Latin-1
        // bytes.
        QTest::newRow("login, lower case") << login << Kind::Multipart << "lower" << "ok";
        QTest::newRow("login, upper case is wrong") << login << Kind::Multipart << "upper" << "sign error";
        QTest::newRow("server list, upper case") << ipList << Kind::UrlEncoded << "upper" << "ok";
        QTest::newRow("server list, lower case is wrong") << ipList << Kind::UrlEncoded << "lower" << "sign error";
        QTest::newRow("server list, tampered value") << ipList << Kind::UrlEncoded << "tampered" << "sign error";
        QTest::newRow("password change, upper case") << password << Kind::Multipart << "upper" << "ok";
        QTest::newRow("log upload, UTF-8 digest") << log << Kind::Query << "upper" << "ok";
        QTest::newRow("log upload, Latin-1 digest") << log << Kind::Query << "upper-latin1" << "ok";
        QTest::newRow("log upload, lower case is wrong") << log << Kind::Query << "lower" << "sign error";
    }
    void signatures()
    {
        QFETCH(QString, path);
        QFETCH(Kind, kind);
        QFETCH(QString, sign);
        QFETCH(QString, verdict);
        // The token comes from the demo account so that the token check passes and only the
        // signature decides the verdict.
        Signing::Params params{{QStringLiteral("apiVersion"), QStringLiteral("2.4")},
                               {QStringLiteral("appVersion"), QStringLiteral("4.01.13.131")},
                               {QStringLiteral("token"), m_data.account().token},
                               {QStringLiteral("timestamp"), QStringLiteral("20261212101500")}};
        if (path.endsWith(QLatin1String("getIPList")))
            params.insert(QStringLiteral("userType"), QStringLiteral("STU"));
        if (path.endsWith(QLatin1String("login"))) {
            // Login replaces the whole set: it carries no token, only its own fields and the
            // timestamp.
            params = {{QStringLiteral("mobileNo"), QStringLiteral("13800000000")},
                      {QStringLiteral("password"), md5("123456")},
                      {QStringLiteral("appSource"), QStringLiteral("QIRO")},
                      {QStringLiteral("timestamp"), QStringLiteral("20261212101500")}};
        }
        if (path.endsWith(QLatin1String("changePassword"))) {
            // Changing to the same password keeps the account usable for the other rows.
            params.insert(QStringLiteral("oldPassword"), md5("123456"));
            params.insert(QStringLiteral("newPassword"), md5("123456"));
        }
        // The Chinese characters in lessonId have no Latin-1 form, and toLatin1() turns them into
        // '?'. The "upper-latin1" row therefore hashes different bytes from the UTF-8 row, and
        // both must still be accepted.
        if (path.endsWith(QLatin1String("logUpload")))
            params.insert(QStringLiteral("lessonId"), QStringLiteral("2026_12_12_101500_李小明"));
        const QString text = Signing::paramText(params);
        QString digest = md5(sign == QLatin1String("upper-latin1") ? text.toLatin1() : text.toUtf8());
        // Only "lower" keeps md5()'s case; "upper", "upper-latin1" and "tampered" are upper-cased.
        digest = sign == QLatin1String("lower") ? digest : digest.toUpper();
        if (sign == QLatin1String("tampered"))
            params.insert(QStringLiteral("appVersion"), QStringLiteral("9.9"));
        // sign is added after paramText, so it never takes part in its own digest.
        params.insert(QStringLiteral("sign"), digest);

        // Query rows pass a non-null file, so send() builds a multipart body with the parameters
        // in the query, not the empty-body POST.
        const QJsonObject answer = send(path, kind, params, kind == Kind::Query ? QByteArray("log") : QByteArray());
        const auto recorded = m_service->requests();
        QCOMPARE(recorded.size(), 1);
        QVERIFY2(recorded.first().verdict.startsWith(verdict), qPrintable(recorded.first().verdict));
        // The service records the parameters it parsed, sign included, whatever its verdict was.
        QCOMPARE(recorded.first().params, params);
        if (verdict == QLatin1String("ok")) {
            QCOMPARE(answer.value(QLatin1String("result")).toString(), QStringLiteral("success"));
        } else {
            // A failed signature check must answer exactly these two fields and nothing more.
            QCOMPARE(answer, (QJsonObject{{QStringLiteral("result"), QStringLiteral("fail")},
                                          {QStringLiteral("message"), QStringLiteral("sign error")}}));
        }
    }

    // Every signed row answers a correctly signed request with success and the data its client reads.
    void endpointTable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("extra");   // more parameters, "k=v&k=v"
        QTest::addColumn<QString>("dataKey"); // a key of "data", or "[]" for an array
        QTest::newRow("schedule") << "/lesson/getStuLessonSchedule" << Kind::Multipart << "queryDate=2026-12-12" << "days";
        QTest::newRow("lesson list") << "/lesson/getStuLesson" << Kind::Multipart << "pageIndex=1&pageSize=10" << "list";
        // Paths ending in "?" get the parameters appended straight after it; send() adds a "?"
        // only when one is missing.
        QTest::newRow("enter class") << "/v2.4/lesson/enterClass?" << Kind::Query << "lessonId=300104&userId=1000101" << "teacher";
        QTest::newRow("cloud server") << "/server/getCloudServerIp" << Kind::Multipart << "" << "udpPort";
        QTest::newRow("recordings") << "/lesson/getStuTrailVideoList?" << Kind::Query << "lessonId=300101&type=STU" << "[]";
        QTest::newRow("lesson comment") << "/lesson/getLessonComment" << Kind::Multipart << "lessonId=300101" << "reportFlag";
        QTest::newRow("reminders") << "/app/student/remind" << Kind::Multipart << "type=1&pageIndex=1&userId=1000101" << "remindList";
        QTest::newRow("contact person") << "/contract/getLinkMan" << Kind::Multipart << "" << "linkManName";
        QTest::newRow("leave count") << "/app/leave/leaveLastCount" << Kind::Multipart << "userId=1000101&leaveVersion=1.0" << "leaveCount";
        QTest::newRow("evaluation") << "/pli/findevaluation" << Kind::Multipart << "userId=1000101&status=2" << "leaveList";
        QTest::newRow("update check") << "/version/getLatestVersion" << Kind::Multipart << "appName=stu_pc" << "versionCode";
        // CommonParams paths keep their own query, while the signed parameters travel in the
        // header.
        QTest::newRow("mini courses") << "/v1.0.0/marketing/app/api/s/course/list?page=1&pageSize=10" << Kind::CommonParams << "" << "list";
        QTest::newRow("mini preview") << "/v1.0.0/marketing/app/api/s/catalog/preview/courseware?executionPlanId=8101"
                                      << Kind::CommonParams << "" << "[]";
        QTest::newRow("media list") << "/lesson/getTrailAndVoice?" << Kind::UrlEncoded << "lessonId=300104&type=TEA&userId=20001" << "[]";
        QTest::newRow("lesson plans") << "/api/lessonPlan/getLessonList" << Kind::Multipart << "lessonId=300104&userType=TEA" << "[]";
        QTest::newRow("qq sign") << "/lesson/getQQSign?" << Kind::UrlEncoded << "key=1|20001" << "qqSign";
        QTest::newRow("cloud server list") << "/server/getCloudServerIpList?" << Kind::UrlEncoded << "userId=20001" << "[]";
    }
    void endpointTable()
    {
        QFETCH(QString, path);
        QFETCH(Kind, kind);
        QFETCH(QString, extra);
        QFETCH(QString, dataKey);
        // Every row sets the same one-entry list, so the rows do not depend on which earlier test
        // last set it.
        m_service->setServerList(QJsonArray{QJsonObject{{QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                                                        {QStringLiteral("port"), QStringLiteral("5122")},
                                                        {QStringLiteral("udpPort"), QStringLiteral("5120")}}});
        Signing::Params params{{QStringLiteral("token"), m_data.account().token}};
        // Each pair is split at its first '=', so "key=1|20001" gives key "key" and value
        // "1|20001". SkipEmptyParts makes an empty extra add nothing.
        for (const auto &pair : extra.split(QLatin1Char('&'), Qt::SkipEmptyParts))
            params.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        params = signedUpper(params);
        // This row is signed again in lower case: the old sign is removed first so that it stays
        // out of the new digest text.
        if (path.contains(QLatin1String("getLinkMan"))) {
            params.remove(QStringLiteral("sign"));
            params.insert(QStringLiteral("sign"), md5(Signing::paramText(params).toUtf8()));
        }
        const QJsonObject answer = send(path, kind, params);
        // The recorded verdict is checked before the answer, and a failure prints it.
        QVERIFY2(m_service->requests().first().verdict == QLatin1String("ok"), qPrintable(m_service->requests().first().verdict));
        QCOMPARE(answer.value(QLatin1String("result")).toString(), QStringLiteral("success"));
        const QJsonValue data = answer.value(QLatin1String("data"));
        // A dataKey of "[]" means data must be a non-empty array; any other value must be a key of
        // the data object, and a failure prints the whole answer.
        if (dataKey == QLatin1String("[]"))
            QVERIFY(data.isArray() && !data.toArray().isEmpty());
        else
            QVERIFY2(data.toObject().contains(dataKey), qPrintable(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
    }

    void staleTokenIsRefused()
    {
        // The signature over these parameters is correct, so only the token "old", which is not
        // the account's token, can cause the refusal.
        const QJsonObject answer = send(QStringLiteral("/app/netWork/getIPList"), Kind::UrlEncoded,
                                        signedUpper({{QStringLiteral("token"), QStringLiteral("old")},
                                                     {QStringLiteral("userType"), QStringLiteral("STU")}}));
        QCOMPARE(answer.value(QLatin1String("message")).toString(), QStringLiteral("token error"));
        QCOMPARE(m_service->requests().first().verdict, QStringLiteral("token error"));
    }

    void serverListNamesTheListeners()
    {
        const QJsonArray servers{QJsonObject{{QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                                             {QStringLiteral("port"), QStringLiteral("5122")},
                                             {QStringLiteral("udpPort"), QStringLiteral("5120")}}};
        m_service->setServerList(servers);
        const QJsonObject answer = send(QStringLiteral("/app/netWork/getIPList?"), Kind::UrlEncoded,
                                        signedUpper({{QStringLiteral("token"), m_data.account().token},
                                                     {QStringLiteral("userType"), QStringLiteral("STU")}}));
        // data must equal the list set just before, entry for entry.
        QCOMPARE(answer.value(QLatin1String("data")).toArray(), servers);
        // The "?" at the end of the sent path does not appear in the recorded route.
        QCOMPARE(m_service->requests().first().route, QStringLiteral("/app/netWork/getIPList"));
    }

    void loginAnswersTheAccount()
    {
        // The login is signed lower-case over only these two fields, with no token or timestamp.
        Signing::Params params{{QStringLiteral("mobileNo"), QStringLiteral("13800000000")},
                               {QStringLiteral("password"), md5("123456")}};
        params.insert(QStringLiteral("sign"), md5(Signing::paramText(params).toUtf8()));
        const QJsonObject answer = send(QStringLiteral("/user/login"), Kind::Multipart, params);
        // The token sits at the top level of the answer, beside data, not inside it.
        QCOMPARE(answer.value(QLatin1String("token")).toString(), m_data.account().token);
        const QJsonObject data = answer.value(QLatin1String("data")).toObject();
        QCOMPARE(data.value(QLatin1String("userName")).toString(), QStringLiteral("李小明"));
        QCOMPARE(data.value(QLatin1String("password")).toString(), md5("123456"));

        // Only the password changes. sign is removed before it is computed again, so the digest is
        // valid and only the password check can fail.
        params.insert(QStringLiteral("password"), md5("654321"));
        params.remove(QStringLiteral("sign"));
        params.insert(QStringLiteral("sign"), md5(Signing::paramText(params).toUtf8()));
        QCOMPARE(send(QStringLiteral("/user/login"), Kind::Multipart, params).value(QLatin1String("result")).toString(),
                 QStringLiteral("fail"));
    }

    void logUploadNeedsItsFilePart()
    {
        const auto params = signedUpper({{QStringLiteral("token"), m_data.account().token},
                                         {QStringLiteral("lessonId"), QStringLiteral("300104_13800000000")}});
        QJsonObject answer = send(QStringLiteral("/log/logUpload"), Kind::Query, params, QByteArray("log line\n"));
        QCOMPARE(answer.value(QLatin1String("result")).toString(), QStringLiteral("success"));
        // Recorded files are keyed by their form part name.
        const auto file = m_service->requests().first().files.value(QStringLiteral("multipartFile"));
        QCOMPARE(file.fileName, QStringLiteral("300104_13800000000"));
        QCOMPARE(file.content, QByteArray("log line\n"));

        // The same signed parameters are sent, but the file goes in a part named "file", so the
        // service finds no "multipartFile".
        answer = send(QStringLiteral("/log/logUpload"), Kind::Query, params, QByteArray("log"), QStringLiteral("file"));
        QCOMPARE(answer.value(QLatin1String("message")).toString(), QStringLiteral("missing multipartFile"));
    }

    void addedEndpointReadsCommonParamsHeader()
    {
        // Later endpoints are rows; a JSON GET signs its "Common-Params" header.
        SigningRule rule;
        // The rule reads the parameters from the Common-Params header, wants an upper-case digest
        // and requires the token.
        rule.source = SigningRule::Source::CommonParams;
        rule.digest = SigningRule::Digest::Upper;
        rule.tokenRequired = true;
        // The route is given without a version prefix; the request below reaches it through
        // "/v1.0.0".
        m_service->addEndpoint({QStringLiteral("/mini/list"), rule, [](const WebRequest &, WebService &) {
                                    return WebAnswer::success(QJsonArray{1, 2});
                                }});
        const auto params = signedUpper({{QStringLiteral("token"), m_data.account().token}});
        // The header text is built by hand from every pair in the order params iterates, sign
        // included. send() instead drops sign and uses Signing::signedText.
        QStringList pairs;
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value();
        QNetworkRequest request(QUrl(QStringLiteral("http://%1/v1.0.0/mini/list").arg(m_service->base())));
        request.setRawHeader("Content-Type", "application/json;charset=UTF-8");
        request.setRawHeader("X-AUTH-TOKEN", m_data.account().token.toUtf8());
        request.setRawHeader("Common-Params", pairs.join(QLatin1Char('&')).toUtf8());
        const QJsonObject answer = finish(m_manager.get(request));
        QCOMPARE(answer.value(QLatin1String("data")).toArray(), (QJsonArray{1, 2}));
        const WebRequest r = m_service->requests().first();
        QCOMPARE(r.route, QStringLiteral("/mini/list"));
        // Looking up the lower-case name finds the header that was sent as X-AUTH-TOKEN.
        QCOMPARE(r.header(QStringLiteral("x-auth-token")), m_data.account().token);
        QCOMPARE(r.verdict, QStringLiteral("ok"));
    }

    void unknownPathIsRecordedAsNotFound()
    {
        // An unknown route is still recorded: status 404, verdict "not found", and the raw query
        // without its "?".
        QNetworkRequest request(QUrl(QStringLiteral("http://%1/v2.4/no/such/path?a=1").arg(m_service->base())));
        finish(m_manager.get(request));
        const WebRequest r = m_service->requests().first();
        QCOMPARE(r.status, 404);
        QCOMPARE(r.verdict, QStringLiteral("not found"));
        QCOMPARE(r.rawQuery, QStringLiteral("a=1"));
    }

    void longCoursewarePageIsServed()
    {
        // Document "2002" has three page pictures; the first must be a long 800 by 1600 PNG.
        const QStringList urls = m_data.pageUrls(QStringLiteral("2002"));
        QCOMPARE(urls.size(), 3);
        QNetworkReply *reply = m_manager.get(QNetworkRequest(QUrl(urls.first())));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        const QImage image = QImage::fromData(reply->readAll(), "PNG");
        reply->deleteLater();
        QCOMPARE(image.size(), QSize(800, 1600));
    }

    void coursewareListLeadsToPagePictures()
    {
        const auto params = signedUpper({{QStringLiteral("token"), m_data.account().token},
                                         {QStringLiteral("lessonId"), QStringLiteral("300104")},
                                         {QStringLiteral("userId"), QStringLiteral("20001")},
                                         {QStringLiteral("type"), QStringLiteral("TEA")}});
        const QJsonArray docs = send(QStringLiteral("/v2.4/lesson/getStuLessonDocList?"), Kind::UrlEncoded, params)
                                    .value(QLatin1String("data")).toArray();
        // The doc list has one entry per demo document, in the same order, with the first docName
        // equal to the first title.
        QCOMPARE(docs.size(), m_data.documents().size());
        const QJsonObject first = docs.first().toObject();
        QCOMPARE(first.value(QLatin1String("docName")).toString(), m_data.documents().first().title);
        // The child id is read through toVariant().toLongLong(), so a JSON number becomes plain
        // digits for the query below.
        const QString child = QString::number(first.value(QLatin1String("childDocs")).toArray().first().toObject()
                                                   .value(QLatin1String("docId")).toVariant().toLongLong());
        // The child page is fetched by docId and must decode as an 800 by 600 PNG.
        const QImage page = QImage::fromData(get(QStringLiteral("/lesson/viewStuLessonDoc?userId=20001&docId=") + child), "PNG");
        QCOMPARE(page.size(), QSize(800, 600));
    }

    void recordedTrailFileReplaysAsEnvelopes()
    {
        const auto params = signedUpper({{QStringLiteral("token"), m_data.account().token},
                                         {QStringLiteral("lessonId"), QStringLiteral("300103")},
                                         {QStringLiteral("userType"), QStringLiteral("TEA")}});
        // The answer's data is a URL on this same service; only its path is fetched below.
        const QString url = send(QStringLiteral("/lesson/getTrailUrl"), Kind::Multipart, params).value(QLatin1String("data")).toString();
        QVERIFY(url.startsWith(QStringLiteral("http://%1/").arg(m_service->base())));
        // After dropping empty lines, the first line is the version header and each further line
        // is one trail command of lesson 300103.
        const QStringList lines = QString::fromUtf8(get(QUrl(url).path())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("version:3.10.19"));
        QCOMPARE(lines.size() - 1, m_data.trailCommands(QStringLiteral("300103")).size());
        // Each command line, numbered by the client, must split like a server envelope.
        for (const QString &line : lines.mid(1)) {
            // The file lines lack the number the client puts in front. Adding "1#" gives each the
            // shape of a server envelope, so the sender and JSON body can be split out.
            const auto e = WireCodec::splitServerEnvelope(QStringLiteral("1#") + line);
            QVERIFY(e.valid);
            QCOMPARE(e.sender, m_data.teacher().teacherId);
            QVERIFY(QJsonDocument::fromJson(e.body.toUtf8()).isObject());
        }
    }

    void emoticonsAndUploadsAreServed()
    {
        // This request carries no signed parameters, only currentVersion=1 in a urlencoded body.
        QNetworkRequest request(QUrl(QStringLiteral("http://%1/version/getEmotion?").arg(m_service->base())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        const QJsonArray groups = finish(m_manager.post(request, "currentVersion=1")).value(QLatin1String("data")).toObject()
                                      .value(QLatin1String("emotions")).toArray();
        QVERIFY(!groups.isEmpty());
        // The icon URL is given without an extension; both the ".png" and "_pad.gif" forms must
        // decode as pictures.
        const QString icon = groups.first().toObject().value(QLatin1String("ets")).toArray().first().toObject()
                                 .value(QLatin1String("url")).toString();
        for (const char *suffix : {".png", "_pad.gif"})
            QVERIFY(!QImage::fromData(get(QUrl(icon + QLatin1String(suffix)).path())).isNull());

        const auto params = signedUpper({{QStringLiteral("token"), m_data.account().token},
                                         {QStringLiteral("lessonId"), QStringLiteral("300104")}});
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
        // The file name holds a directory and a space. The test only needs the stored URL to end
        // in ".png" and to serve the same bytes.
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"image\"; filename=\"/tmp/a b.png\""));
        part.setBody(QByteArray("not really a png"));
        multi->append(part);
        // The signed parameters go in the query string; the multipart body carries only the image
        // part.
        QNetworkReply *reply = m_manager.post(QNetworkRequest(QUrl(QStringLiteral("http://%1/file/uploadLessonImg?%2")
                                                                       .arg(m_service->base(), Signing::paramText(params)))), multi);
        // Parenting the multipart to the reply keeps it alive for the upload and frees it together
        // with the reply.
        multi->setParent(reply);
        const QString url = finish(reply).value(QLatin1String("data")).toObject().value(QLatin1String("url")).toString();
        QVERIFY(url.endsWith(QLatin1String(".png")));
        // The upload is served back byte for byte, even though it is not a real PNG.
        QCOMPARE(get(QUrl(url).path()), QByteArray("not really a png"));
    }

    void stripVersion_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("route");
        QTest::newRow("root") << "/log/logUpload" << "/log/logUpload";
        // Only a leading version segment is removed: "/v2.4/log/logUpload" gives "/log/logUpload".
        QTest::newRow("v2.4") << "/v2.4/log/logUpload" << "/log/logUpload";
        QTest::newRow("v1.0.0") << "/v1.0.0/mini/list" << "/mini/list";
        // Doubled slashes are collapsed, but here the "v2.4" segment stays in the route.
        QTest::newRow("double slash") << "//v2.4//user/login" << "/v2.4/user/login";
        // "version" is a word, not a v-number segment, so the path stays as it is.
        QTest::newRow("version-like word kept") << "/version/getLatestVersion" << "/version/getLatestVersion";
    }
    void stripVersion()
    {
        QFETCH(QString, path);
        QFETCH(QString, route);
        QCOMPARE(WebService::stripVersion(path), route);
    }

private:
    QByteArray get(const QString &pathAndQuery)
    {
        // Fetches base() plus a path and query and returns the raw body. deleteLater() only acts
        // once the event loop runs, so readAll() after it still reads the reply.
        QNetworkReply *reply = m_manager.get(QNetworkRequest(QUrl(QStringLiteral("http://%1%2").arg(m_service->base(), pathAndQuery))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        // A reply that has already finished would never emit the signal again, so the wait happens
        // only while it is still running; it is limited to 10 s.
        if (!reply->isFinished())
            done.wait(10000);
        reply->deleteLater();
        return reply->readAll();
    }

    // params is taken by value, so the caller's map is left unchanged. The three common fields are
    // added, then an upper-case digest over everything present.
    Signing::Params signedUpper(Signing::Params params) const
    {
        params.insert(QStringLiteral("apiVersion"), QStringLiteral("2.4"));
        params.insert(QStringLiteral("appVersion"), QStringLiteral("4.01.13.131"));
        params.insert(QStringLiteral("timestamp"), QStringLiteral("20261212101500"));
        // paramText is built before sign is inserted, so sign stays out of the digest text.
        params.insert(QStringLiteral("sign"), md5(Signing::paramText(params).toUtf8()).toUpper());
        return params;
    }

    QJsonObject finish(QNetworkReply *reply)
    {
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            done.wait(10000);
        // After a 10 s timeout the body may be empty or partial; fromJson then gives an empty
        // object, and the caller's checks fail.
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        // The record is made before the answer goes out; let its queued signal arrive too.
        QCoreApplication::processEvents();
        return QJsonDocument::fromJson(body).object();
    }

    // Sends params the way the clients do: multipart form parts, a raw
    // urlencoded body, or the query of a URL (with a multipart file when given).
    QJsonObject send(const QString &path, Kind kind, const Signing::Params &params, const QByteArray &file = QByteArray(),
                     const QString &filePart = QStringLiteral("multipartFile"))
    {
        // path may already end in "?" or hold a query; the branches below append the parameters
        // accordingly.
        QString url = QStringLiteral("http://%1%2").arg(m_service->base(), path);
        if (kind == Kind::UrlEncoded) {
            QNetworkRequest request{QUrl(url)};
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
            // The urlencoded body is paramText itself, sign included, with no further escaping.
            return finish(m_manager.post(request, Signing::paramText(params).toUtf8()));
        }
        if (kind == Kind::CommonParams) {
            // The header carries the signed parameters; the token travels in its own header.
            Signing::Params common = params;
            // take() removes the token from the set and returns it for its own header; the
            // caller's sign is dropped and the header text comes from Signing::signedText(common).
            const QString token = common.take(QStringLiteral("token"));
            common.remove(QStringLiteral("sign"));
            QNetworkRequest request{QUrl(url)};
            request.setRawHeader("Content-Type", "application/json;charset=UTF-8");
            request.setRawHeader("X-AUTH-TOKEN", token.toUtf8());
            request.setRawHeader("Common-Params", Signing::signedText(common).toUtf8());
            return finish(m_manager.get(request));
        }
        // A null file (the default QByteArray()) picks this branch; a non-null one, even "log",
        // goes on to the multipart body.
        if (kind == Kind::Query && file.isNull()) {
            // The asynchronous signed POST: everything in the query, an empty body.
            QNetworkRequest request{QUrl(url + (url.endsWith(QLatin1Char('?')) ? QString() : QStringLiteral("?")) + Signing::paramText(params))};
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
            return finish(m_manager.post(request, QByteArray()));
        }
        // Two cases remain: Multipart, or Query with a file.
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        if (kind == Kind::Multipart) {
            // Each parameter becomes one form part named by its key, with its value as UTF-8
            // bytes.
            for (auto it = params.cbegin(); it != params.cend(); ++it) {
                QHttpPart part;
                part.setHeader(QNetworkRequest::ContentDispositionHeader,
                               QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
                part.setBody(it.value().toUtf8());
                multi->append(part);
            }
        } else {
            // In the query case the parameters go in the URL. The file part's file name is the
            // lessonId value, empty when the set has none.
            url += (url.endsWith(QLatin1Char('?')) ? QString() : QStringLiteral("?")) + Signing::paramText(params);
            if (!file.isNull()) {
                QHttpPart part;
                part.setHeader(QNetworkRequest::ContentDispositionHeader,
                               QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                   .arg(filePart, params.value(QStringLiteral("lessonId"))));
                part.setBody(file);
                multi->append(part);
            }
        }
        // QNetworkAccessManager sets the multipart Content-Type with its boundary itself, so the
        // request needs no header here.
        QNetworkReply *reply = m_manager.post(QNetworkRequest(QUrl(url)), multi);
        multi->setParent(reply);
        return finish(reply);
    }

    DemoData m_data;
    WebService *m_service = nullptr;
    // One manager serves every test and helper.
    QNetworkAccessManager m_manager;
};

QTEST_MAIN(TstWebService)
#include "tst_webservice.moc"
