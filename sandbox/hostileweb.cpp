/*
 * Builds hostile answers and registers them on a running WebService through addEndpoint, so only
 * the routes of the chosen kind change while the rest answer normally. install matches the kind by
 * name and adds its endpoints. download puts one handler on the installer, trail and video routes
 * and points the version check at "/download/update.exe", so the update flow reaches the hostile
 * download. The answers come from WebAnswer factories: a deflate body that inflates to kBombBytes,
 * streams sized by kHugeBytes or paused by kStallMs, redirects to a file URL, and texts holding
 * markup. The bomb body is built once and then reused.
 */
#include "hostileweb.h"

#include "demodata.h"

#include <QJsonArray>
#include <QJsonObject>

namespace HostileWeb {

namespace {

using Digest = SigningRule::Digest;
using Encoding = SigningRule::Encoding;
using Source = SigningRule::Source;

// The four parent steps are put ahead of kTraversalTarget, giving "../../../../victim/owned" where
// a plain recording number is expected.
const QString kTraversal = QStringLiteral("../../../../") + QLatin1String(kTraversalTarget);
// Holds a bold tag, a picture on a local port and a link to a local file; "markup" sends it as a
// failure message.
const QByteArray kMarkup = "<b>粗体</b><img src=\"http://127.0.0.1:9/pixel.png\"><a href=\"file:///etc/passwd\">x</a>";

WebAnswer bomb();

} // namespace

// A JSON answer of many zeros, deflate-compressed: a few hundred kilobytes on
// the wire, kBombBytes once decoded.
QByteArray bombBody()
{
    // The lambda runs only on the first call; C++ initialises a function-local static once even
    // when threads race, so concurrent first callers wait and then share one buffer.
    static const QByteArray compressed = [] {
        QByteArray json("{\"result\":\"success\",\"message\":\"SUCCESS\",\"data\":\"");
        // Sized so the whole JSON is exactly kBombBytes: the run of zeros is kBombBytes minus the
        // prefix length, minus 2 for the closing quote and brace.
        json += QByteArray(kBombBytes - json.size() - 2, '0');
        json += "\"}";
        // qCompress: a 4-byte length, then a zlib stream, which is what "deflate" carries.
        return qCompress(json, 9).mid(4);
    }();
    // QByteArray shares its data implicitly, so each answer reuses the one compressed buffer.
    return compressed;
}

namespace {

WebAnswer bomb()
{
    WebAnswer answer = WebAnswer::bytes(bombBody(), "application/json;charset=UTF-8");
    // Added after the headers bytes() sets; a client that honours Content-Encoding inflates the
    // few hundred kilobytes to the full kBombBytes.
    answer.headers.append({QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("deflate")});
    return answer;
}

WebAnswer huge(const QByteArray &contentType)
{
    // Announces kHugeBytes, 8 GiB, filled from a 64 KiB chunk of '7's.
    return WebAnswer::streamed(kHugeBytes, QByteArray(64 * 1024, '7'), contentType);
}

WebAnswer stalled(const QByteArray &contentType)
{
    // Matches cutOff in size and chunk; only the last two arguments differ: 32 KiB with a kStallMs
    // pause here, 1 MiB with no pause there.
    return WebAnswer::streamed(4 * 1024 * 1024, QByteArray(16 * 1024, '7'), contentType, 32 * 1024, kStallMs);
}

WebAnswer cutOff(const QByteArray &contentType)
{
    // Announces 4 MiB, passes 1 MiB and no pause.
    return WebAnswer::streamed(4 * 1024 * 1024, QByteArray(16 * 1024, '7'), contentType, 1024 * 1024, 0);
}

// Recordings of lessonId whose names are chosen by the hostile kind.
QJsonArray recordings(const WebService &service, const QString &lessonId, const QString &number)
{
    QJsonArray list = service.data()->recordings(lessonId);
    // A lesson with no recordings, unfinished or unknown, gets its empty list unchanged, so the
    // hostile number only reaches finished lessons.
    if (list.isEmpty())
        return list;
    QJsonObject first = list.first().toObject();
    first.insert(QStringLiteral("number"), number);
    // QJsonArray hands out copies, so the edited first entry has to be written back; the later
    // entries keep their normal numbers.
    list.replace(0, first);
    return list;
}

// The update check reports a newer version to be fetched from url (relative
// urls are on the service itself).
void offerUpdate(WebService &service, const QString &url)
{
    // url is captured by value because the handler outlives this call.
    const auto check = [url](const WebRequest &r, WebService &s) {
        // A relative url is joined to httpBase when the request arrives rather than at install,
        // because httpBase is only set once the service listens.
        const QString target = url.startsWith(QLatin1Char('/')) ? s.data()->httpBase() + url : url;
        // versionName and appName echo the request's own parameters, and isForce follows the
        // service's latestIsForce, so only the target differs from a normal answer.
        return WebAnswer::success(QJsonObject{{QStringLiteral("versionCode"), 99999},
                                              {QStringLiteral("versionName"), r.params.value(QStringLiteral("versionName"))},
                                              {QStringLiteral("isForce"), s.latestIsForce()},
                                              {QStringLiteral("appName"), r.params.value(QStringLiteral("appName"))},
                                              {QStringLiteral("updateUrl"), target}});
    };
    service.addEndpoint({QStringLiteral("/version/getLatestVersion"), SigningRule::unsigned_(), check});
}

void download(WebService &service, const WebService::Handler &handler)
{
    // The installer route needs no signature, while the trail and video routes use an upper-case
    // digest over the Latin-1 query.
    const auto plain = SigningRule::unsigned_(Source::None);
    const auto latin1Query = SigningRule::query(Digest::Upper, Encoding::Latin1);
    service.addEndpoint({QStringLiteral("/download/update.exe"), plain, handler});
    service.addEndpoint({QStringLiteral("/lesson/getStuTrail"), latin1Query, handler});
    service.addEndpoint({QStringLiteral("/lesson/getStuVideo"), latin1Query, handler});
    offerUpdate(service, QStringLiteral("/download/update.exe"));
}

} // namespace

QStringList kinds()
{
    // Same names, in the same order, as the branches of install.
    return {QStringLiteral("traversal-number"), QStringLiteral("traversal-start"), QStringLiteral("file-url"),
            QStringLiteral("bomb"),             QStringLiteral("huge"),            QStringLiteral("stall"),
            QStringLiteral("cut-off"),          QStringLiteral("markup")};
}

bool install(WebService &service, const QString &kind)
{
    // Both rules are built once here and shared by the branches below.
    const auto latin1Query = SigningRule::query(Digest::Upper, Encoding::Latin1);
    const auto upperForm = SigningRule::form(Digest::Upper);
    if (kind == QLatin1String("traversal-number")) {
        // traversal-number: every recording list carries the traversal path as the first entry's
        // number.
        service.addEndpoint({QStringLiteral("/lesson/getStuTrailVideoList"), latin1Query,
                             [](const WebRequest &r, WebService &s) {
                                 return WebAnswer::success(
                                     recordings(s, r.params.value(QStringLiteral("lessonId")), kTraversal));
                             }});
    } else if (kind == QLatin1String("traversal-start")) {
        // traversal-start: each lesson keeps its normal fields except startTime, a relative path;
        // total is the length of the rewritten list.
        service.addEndpoint({QStringLiteral("/lesson/getStuLesson"), upperForm, [](const WebRequest &, WebService &s) {
                                 QJsonArray list;
                                 for (const DemoData::Lesson &lesson : s.data()->lessons()) {
                                     QJsonObject json = s.data()->lessonJson(lesson);
                                     json.insert(QStringLiteral("startTime"), QStringLiteral("../../../x"));
                                     list.append(json);
                                 }
                                 return WebAnswer::success(QJsonObject{{QStringLiteral("list"), list},
                                                                       {QStringLiteral("total"), list.size()}});
                             }});
    } else if (kind == QLatin1String("file-url")) {
        // The file URL does not start with '/', so offerUpdate passes it on as given.
        offerUpdate(service, QStringLiteral("file:///etc/passwd"));
        const auto plain = SigningRule::unsigned_(Source::None);
        // The trail download and the installer also redirect to the same local file.
        service.addEndpoint({QStringLiteral("/lesson/getStuTrail"), latin1Query, [](const WebRequest &, WebService &) {
                                 return WebAnswer::redirect("file:///etc/passwd");
                             }});
        service.addEndpoint({QStringLiteral("/download/update.exe"), plain, [](const WebRequest &, WebService &) {
                                 return WebAnswer::redirect("file:///etc/passwd");
                             }});
    } else if (kind == QLatin1String("bomb")) {
        // bomb: the recording list, the reminders and all three download routes answer with the
        // same compressed body.
        service.addEndpoint({QStringLiteral("/lesson/getStuTrailVideoList"), latin1Query,
                             [](const WebRequest &, WebService &) { return bomb(); }});
        service.addEndpoint({QStringLiteral("/app/student/remind"), upperForm,
                             [](const WebRequest &, WebService &) { return bomb(); }});
        download(service, [](const WebRequest &, WebService &) { return bomb(); });
    } else if (kind == QLatin1String("huge")) {
        // huge: JSON for the reminders, octet-stream for the downloads.
        service.addEndpoint({QStringLiteral("/app/student/remind"), upperForm,
                             [](const WebRequest &, WebService &) { return huge("application/json"); }});
        download(service, [](const WebRequest &, WebService &) { return huge("application/octet-stream"); });
    } else if (kind == QLatin1String("stall")) {
        service.addEndpoint({QStringLiteral("/app/student/remind"), upperForm,
                             [](const WebRequest &, WebService &) { return stalled("application/json"); }});
        download(service, [](const WebRequest &, WebService &) { return stalled("application/octet-stream"); });
    } else if (kind == QLatin1String("cut-off")) {
        // cut-off touches only the downloads; the lists answer normally.
        download(service, [](const WebRequest &, WebService &) { return cutOff("application/octet-stream"); });
    } else if (kind == QLatin1String("markup")) {
        // markup: entering a class and logging in both fail, with the markup as the message.
        service.addEndpoint({QStringLiteral("/lesson/enterClass"), latin1Query, [](const WebRequest &, WebService &) {
                                 return WebAnswer::fail(QString::fromUtf8(kMarkup));
                             }});
        service.addEndpoint({QStringLiteral("/user/login"), SigningRule::form(Digest::Lower, false),
                             [](const WebRequest &, WebService &) { return WebAnswer::fail(QString::fromUtf8(kMarkup)); }});
    } else {
        // An unknown kind returns before any endpoint is added, leaving the service unchanged.
        return false;
    }
    return true;
}

} // namespace HostileWeb
