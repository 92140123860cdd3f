/*
 * Defines the handlers behind each API path of the sandbox and joins them into the route table
 * that WebService searches. By the time a handler runs, the service has already checked the
 * signature, token and refusal. Each handler reads the fields its signing rule selected, through
 * param() or the raw query, asks DemoData for content, and returns a WebAnswer. Several answers
 * hand out URLs on DemoData's httpBase that later requests fetch through the prefix rows at the
 * end of the table. Lookup takes the first matching row, so the order in which standardEndpoints()
 * joins its lists decides which handler wins.
 */
#include "webendpoints.h"

#include "classroomendpoints.h"
#include "demodata.h"
#include "lobbyendpoints.h"
#include "mediaendpoints.h"
#include "networkendpoints.h"
#include "recordedvoice.h"


namespace {

using Digest = SigningRule::Digest;
using Encoding = SigningRule::Encoding;
using Source = SigningRule::Source;

// Reads from params, which holds only what the endpoint's signing rule selected (query, form
// fields, the Common-Params header, or query and form merged); a missing key gives an empty
// string.
QString param(const WebRequest &r, const char *key)
{
    return r.params.value(QString::fromLatin1(key));
}

WebAnswer logUpload(const WebRequest &r, WebService &)
{
    // value() gives an empty File when the part is absent, so an absent part and an empty file
    // name both lead to the same failure; a good upload echoes its name and byte count.
    const auto file = r.files.value(QStringLiteral("multipartFile"));
    if (!r.files.contains(QStringLiteral("multipartFile")) || file.fileName.isEmpty())
        return WebAnswer::fail(QStringLiteral("missing multipartFile"));
    return WebAnswer::success(QJsonObject{{QStringLiteral("fileName"), file.fileName},
                                          {QStringLiteral("size"), file.content.size()}});
}

WebAnswer serverList(const WebRequest &r, WebService &service)
{
    // Any userType other than exactly "STU", including a missing one, is refused with a fail
    // envelope under status 200.
    if (param(r, "userType") != QLatin1String("STU"))
        return WebAnswer::fail(QStringLiteral("userType error"));
    return WebAnswer::success(service.serverList());
}

WebAnswer latestVersion(const WebRequest &r, WebService &service)
{
    // The code and force flag come from setLatestVersion(); a code that is empty or not all digits
    // becomes 0 through toInt(), while versionName and appName are echoed back from the request.
    const QString code = service.latestVersion();
    const QString base = service.data()->httpBase();
    // A number: the client compares it with its own code as integers.
    return WebAnswer::success(QJsonObject{{QStringLiteral("versionCode"), code.toInt()},
                                          {QStringLiteral("versionName"), param(r, "versionName")},
                                          {QStringLiteral("isForce"), service.latestIsForce()},
                                          {QStringLiteral("appName"), param(r, "appName")},
                                          {QStringLiteral("updateUrl"), base + QStringLiteral("/download/update.exe")}});
}

WebAnswer login(const WebRequest &r, WebService &service)
{
    DemoData *data = service.data();
    const auto account = data->account();
    // The password is compared without regard to letter case against DemoData's MD5 text, so a
    // digest sent in either case matches; a wrong mobile number and a wrong password give the same
    // message.
    if (param(r, "mobileNo") != account.mobileNo
        || param(r, "password").compare(data->passwordMd5(), Qt::CaseInsensitive) != 0)
        return WebAnswer::fail(QStringLiteral("账号或密码错误"));
    const QJsonObject user{{QStringLiteral("userName"), account.userName},
                           {QStringLiteral("nickName"), account.nickName},
                           {QStringLiteral("headPicture"), data->httpBase() + QStringLiteral("/heads/") + account.userId + QStringLiteral(".png")},
                           {QStringLiteral("password"), data->passwordMd5()},
                           {QStringLiteral("userId"), account.userId.toLongLong()},
                           {QStringLiteral("mobileNo"), account.mobileNo}};
    // json() is used instead of success() because this answer carries the token at the top level
    // beside data; userId goes out as a number through toLongLong(), which gives 0 for a
    // non-numeric id.
    return WebAnswer::json(QJsonObject{{QStringLiteral("result"), QStringLiteral("success")},
                                       {QStringLiteral("message"), QStringLiteral("SUCCESS")},
                                       {QStringLiteral("token"), account.token},
                                       {QStringLiteral("data"), user}});
}

WebAnswer linkMan(const WebRequest &, WebService &service)
{
    const auto teacher = service.data()->teacher();
    return WebAnswer::success(QJsonObject{{QStringLiteral("linkManName"), teacher.realName},
                                          {QStringLiteral("linkManMobile"), teacher.mobileNo},
                                          {QStringLiteral("linkManType"), QStringLiteral("班主任")}});
}

WebAnswer changePassword(const WebRequest &r, WebService &service)
{
    // DemoData decides whether the old password matches, and any false from it is reported as a
    // wrong old password.
    if (!service.data()->changePassword(param(r, "oldPassword"), param(r, "newPassword")))
        return WebAnswer::fail(QStringLiteral("原密码错误"));
    return WebAnswer::success();
}

WebAnswer insertLeave(const WebRequest &r, WebService &service)
{
    // The student id must equal the logged-in account's userId; a false from insertLeave() is then
    // reported as the leave allowance being used up.
    if (param(r, "studentFid") != service.data()->account().userId)
        return WebAnswer::fail(QStringLiteral("学生信息错误"));
    if (!service.data()->insertLeave(param(r, "lessonFid"), param(r, "applyReason")))
        return WebAnswer::fail(QStringLiteral("请假次数已用完"));
    return WebAnswer::json(QJsonObject{{QStringLiteral("result"), QStringLiteral("success")},
                                       {QStringLiteral("message"), QStringLiteral("新增请假成功")},
                                       {QStringLiteral("data"), QJsonObject()}});
}

WebAnswer leaveLastCount(const WebRequest &, WebService &service)
{
    // Counts go out as strings against a fixed total of 3: with 1 leave left the answer is
    // leaveCount "1", totalCount "3", usedCount "2".
    const int left = service.data()->leaveCount();
    return WebAnswer::success(QJsonObject{{QStringLiteral("leaveCount"), QString::number(left)},
                                          {QStringLiteral("totalCount"), QStringLiteral("3")},
                                          {QStringLiteral("usedCount"), QString::number(3 - left)}});
}

WebAnswer findEvaluation(const WebRequest &, WebService &service)
{
    return WebAnswer::success(QJsonObject{{QStringLiteral("leaveList"), service.data()->evaluations()}});
}

WebAnswer picture(const WebRequest &r, WebService &service)
{
    // Versioned paths are stripped first, so "/v1/heads/7.png" looks up "/heads/7.png"; an empty
    // result means no such picture and gives 404.
    const QByteArray png = service.data()->picture(WebService::stripVersion(r.path));
    if (png.isEmpty())
        return WebAnswer::notFound();
    return WebAnswer::bytes(png, "image/png");
}

WebAnswer lessonDocList(const WebRequest &, WebService &service)
{
    return WebAnswer::success(service.data()->lessonDocList());
}

WebAnswer viewLessonDoc(const WebRequest &r, WebService &service)
{
    // The document id comes from the raw query, not from params; an empty path from
    // childDocPicturePath() skips the picture lookup and answers 404.
    const QString path = service.data()->childDocPicturePath(r.query.value(QStringLiteral("docId")));
    const QByteArray png = path.isEmpty() ? QByteArray() : service.data()->picture(path);
    return png.isEmpty() ? WebAnswer::notFound() : WebAnswer::bytes(png, "image/png");
}

WebAnswer trailAndVoice(const WebRequest &, WebService &service)
{
    return WebAnswer::success(service.data()->lessonMedia());
}

WebAnswer emotions(const WebRequest &, WebService &service)
{
    return WebAnswer::success(service.data()->emotionGroups());
}

WebAnswer trailUrl(const WebRequest &r, WebService &service)
{
    // The URL points at the "/files/trail/" prefix row, so a lessonId of 42 yields base +
    // "/files/trail/42.txt", which trailFile() serves later.
    return WebAnswer::success(service.data()->httpBase() + QStringLiteral("/files/trail/") + param(r, "lessonId") + QStringLiteral(".txt"));
}

WebAnswer trailFile(const WebRequest &r, WebService &service)
{
    // Takes the last path segment up to its first dot, so "/v2/files/trail/42.txt" becomes "42";
    // the text is returned with status 200 even when it is empty.
    const QString lessonId = WebService::stripVersion(r.path).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    return WebAnswer::bytes(service.data()->trailFile(lessonId).toUtf8(), "text/plain;charset=UTF-8");
}

WebAnswer lessonPlans(const WebRequest &, WebService &service)
{
    return WebAnswer::success(service.data()->lessonPlans());
}

WebAnswer uploadLessonImage(const WebRequest &r, WebService &service)
{
    // Only a multipart part named "image" counts; storeUpload() returns the URL, and uploaded()
    // serves it through the "/uploads/" row.
    if (!r.files.contains(QStringLiteral("image")))
        return WebAnswer::fail(QStringLiteral("missing image"));
    const auto file = r.files.value(QStringLiteral("image"));
    const QString url = service.data()->storeUpload(file.fileName, file.content);
    return WebAnswer::success(QJsonObject{{QStringLiteral("url"), url}});
}

WebAnswer uploaded(const WebRequest &r, WebService &service)
{
    const QString path = WebService::stripVersion(r.path);
    // An empty result from upload() means nothing is stored under the stripped path, which is
    // answered with 404.
    const QByteArray bytes = service.data()->upload(path);
    if (bytes.isEmpty())
        return WebAnswer::notFound();
    // The content type follows the text after the last dot: "png" gives image/png and every other
    // suffix gives image/jpeg.
    const QString suffix = path.section(QLatin1Char('.'), -1);
    return WebAnswer::bytes(bytes, suffix == QLatin1String("png") ? "image/png" : "image/jpeg");
}

WebAnswer webPage(const WebRequest &r, WebService &)
{
    // The web pages the programs open (sign-up, reports, mini-lesson room): a stand-in page.
    const QString path = WebService::stripVersion(r.path).toHtmlEscaped();
    // The path is HTML-escaped before it goes into the page, so characters such as < and & taken
    // from the URL show up as text.
    return WebAnswer::bytes(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sandbox</title></head>"
                                           "<body><h1>Sandbox page</h1><p>%1</p></body></html>").arg(path).toUtf8(),
                            "text/html;charset=UTF-8");
}

WebAnswer media(const WebRequest &, WebService &)
{
    // Every "/media/" path gets the same silent WAV, whatever its name.
    return WebAnswer::bytes(DemoData::silenceWav(), "audio/wav");
}

WebAnswer recordedVoice(const WebRequest &, WebService &)
{
    const QByteArray voice = RecordedVoice::mp3();
    // When RecordedVoice has no MP3 data, the silent WAV is sent instead, with its own content
    // type.
    if (voice.isEmpty())
        return WebAnswer::bytes(DemoData::silenceWav(), "audio/wav");
    return WebAnswer::bytes(voice, "audio/mpeg");
}

// --- Lobby: lessons ------------------------------------------------------

WebAnswer lessonSchedule(const WebRequest &r, WebService &service)
{
    // One entry per lesson day of the week around the asked date.
    DemoData *data = service.data();
    QJsonArray days;
    // Each lesson becomes its own day entry, dated by its start and holding just that lesson, so
    // two lessons on one date give two entries; queryDate is only echoed.
    for (const auto &lesson : data->lessons())
        days.append(QJsonObject{{QStringLiteral("date"), lesson.start.toString(QStringLiteral("yyyy-MM-dd"))},
                                {QStringLiteral("lessons"), QJsonArray{data->lessonJson(lesson)}}});
    return WebAnswer::success(QJsonObject{{QStringLiteral("queryDate"), param(r, "queryDate")}, {QStringLiteral("days"), days}});
}

WebAnswer lessonList(const WebRequest &r, WebService &service)
{
    DemoData *data = service.data();
    QJsonArray list;
    // The full lesson list is returned on every call; pageIndex and pageSize are echoed as
    // integers but do not limit the list, and total is its length.
    for (const auto &lesson : data->lessons())
        list.append(data->lessonJson(lesson));
    return WebAnswer::success(QJsonObject{{QStringLiteral("list"), list},
                                          {QStringLiteral("total"), list.size()},
                                          {QStringLiteral("pageIndex"), param(r, "pageIndex").toInt()},
                                          {QStringLiteral("pageSize"), param(r, "pageSize").toInt()}});
}

WebAnswer enterClass(const WebRequest &r, WebService &service)
{
    DemoData *data = service.data();
    DemoData::Lesson lesson;
    // The user id is checked before the lesson is looked up, so a wrong user with an unknown
    // lesson reports the user error; on success the lesson document is the whole answer, not
    // wrapped by success().
    if (param(r, "userId") != data->account().userId)
        return WebAnswer::fail(QStringLiteral("学生信息错误"));
    if (!data->findLesson(param(r, "lessonId"), &lesson))
        return WebAnswer::fail(QStringLiteral("课程不存在"));
    return WebAnswer::json(data->lessonDocument(lesson));
}

WebAnswer cloudServer(const WebRequest &, WebService &service)
{
    // Only the first entry of the configured server list is used; its port strings are turned into
    // integers, so "8000" becomes 8000 and a non-numeric value becomes 0.
    const QJsonObject first = service.serverList().at(0).toObject();
    // Type 2: a plain address that the lobby uses as it is.
    return WebAnswer::success(QJsonObject{{QStringLiteral("ip"), first.value(QLatin1String("ip"))},
                                          {QStringLiteral("port"), first.value(QLatin1String("port")).toString().toInt()},
                                          {QStringLiteral("udpPort"), first.value(QLatin1String("udpPort")).toString().toInt()},
                                          {QStringLiteral("type"), 2}});
}

WebAnswer cloudServerList(const WebRequest &, WebService &service)
{
    return WebAnswer::success(service.serverList());
}

WebAnswer recordingList(const WebRequest &r, WebService &service)
{
    return WebAnswer::success(service.data()->recordings(param(r, "lessonId")));
}

WebAnswer recordedTrail(const WebRequest &r, WebService &service)
{
    // The recording id is mapped to its lesson; when no lesson is found the answer is an empty
    // text/plain body with status 200, not a fail envelope.
    const QString lessonId = service.data()->lessonOfRecording(param(r, "trailId"));
    DemoData::Lesson lesson;
    if (!service.data()->findLesson(lessonId, &lesson))
        return WebAnswer::bytes(QByteArray(), "text/plain");
    return WebAnswer::bytes(service.data()->replayTrailFile(lessonId).toUtf8(), "text/plain;charset=UTF-8");
}

WebAnswer lessonComment(const WebRequest &, WebService &)
{
    // Fixed flags that do not depend on the request.
    return WebAnswer::success(QJsonObject{{QStringLiteral("applicationType"), 1},
                                          {QStringLiteral("lessonType"), 0},
                                          {QStringLiteral("reportFlag"), 1}});
}

// --- Lobby: reminders and mini lessons ----------------------------------

WebAnswer reminders(const WebRequest &r, WebService &service)
{
    // Ten to a page; "total" counts them all.
    constexpr int pageSize = 10;
    const QJsonArray all = service.data()->reminders();
    // A missing or non-positive pageIndex counts as page 1.
    const int page = qMax(1, param(r, "pageIndex").toInt());
    QJsonArray list;
    // Page p covers indices (p-1)*10 up to p*10, cut at the end of the list: with 23 reminders
    // page 3 holds indices 20 to 22 and page 4 holds none, while total stays 23.
    for (int i = (page - 1) * pageSize; i < qMin(all.size(), page * pageSize); ++i)
        list.append(all.at(i));
    return WebAnswer::success(QJsonObject{{QStringLiteral("remindList"), list}, {QStringLiteral("total"), all.size()}});
}

WebAnswer plainSuccess(const WebRequest &, WebService &)
{
    return WebAnswer::success();
}

// Not part of the service: lets a test put a new reminder on the server.
WebAnswer addReminder(const WebRequest &r, WebService &service)
{
    const QString title = param(r, "title");
    // An empty or missing title falls back to a default title; the new reminder's id is returned
    // so a test can refer to it.
    const QString id = service.data()->addReminder(title.isEmpty() ? QStringLiteral("新提醒") : title);
    return WebAnswer::success(QJsonObject{{QStringLiteral("id"), id}});
}

WebAnswer remindTag(const WebRequest &r, WebService &service)
{
    // The ids arrive comma separated, and empty pieces are dropped, so "3,,5" marks 3 and 5.
    service.data()->markRemindersRead(param(r, "remindIds").split(QLatin1Char(','), Qt::SkipEmptyParts));
    return WebAnswer::success();
}

WebAnswer miniCourses(const WebRequest &, WebService &service)
{
    // "/course/list" and "/myclass" share this handler and give the same list.
    const QJsonArray list = service.data()->miniLessons();
    return WebAnswer::success(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("total"), list.size()}});
}

WebAnswer miniCourse(const WebRequest &r, WebService &service)
{
    // Each mini lesson's numeric id is turned into text and compared with courseId from the raw
    // query, so id 7 matches "7" but not "07"; no match gives a fail envelope.
    for (const auto &m : service.data()->miniLessons())
        if (QString::number(m.toObject().value(QLatin1String("id")).toInt()) == r.query.value(QStringLiteral("courseId")))
            return WebAnswer::success(m.toObject());
    return WebAnswer::fail(QStringLiteral("课程不存在"));
}

WebAnswer miniCatalog(const WebRequest &r, WebService &service)
{
    return WebAnswer::success(QJsonObject{{QStringLiteral("list"), service.data()->miniCatalog(r.query.value(QStringLiteral("classId")))}});
}

WebAnswer miniGo(const WebRequest &r, WebService &service)
{
    // executionPlanId is echoed from the query, and url points at "/classAssignment", which the
    // webPage() row serves.
    return WebAnswer::success(QJsonObject{{QStringLiteral("executionPlanId"), r.query.value(QStringLiteral("executionPlanId"))},
                                          {QStringLiteral("url"), service.data()->httpBase() + QStringLiteral("/classAssignment")}});
}

WebAnswer miniNotice(const WebRequest &, WebService &service)
{
    const QString plan = service.data()->startingMiniLesson();
    // isShow is 1 exactly when DemoData reports a starting mini lesson plan; the plan id goes out
    // as given and is empty otherwise.
    return WebAnswer::success(QJsonObject{{QStringLiteral("isShow"), plan.isEmpty() ? 0 : 1},
                                          {QStringLiteral("executionPlanId"), plan},
                                          {QStringLiteral("handleStatus"), 0}});
}

WebAnswer miniPreview(const WebRequest &r, WebService &service)
{
    return WebAnswer::success(service.data()->miniCourseware(r.query.value(QStringLiteral("executionPlanId"))));
}

WebAnswer homeworkList(const WebRequest &, WebService &)
{
    // Always an empty list with total 0, whatever the request.
    return WebAnswer::success(QJsonObject{{QStringLiteral("list"), QJsonArray()}, {QStringLiteral("total"), 0}});
}

} // namespace

QList<WebService::Endpoint> standardEndpoints()
{
    // Every signed request except the two lower-case ones signs with upper-case
    // MD5; query-style requests may hash Latin-1 (the lobby) or UTF-8 (the
    // classroom), which differ only for non-ASCII values such as the user name.
    const auto upperForm = SigningRule::form(Digest::Upper);
    const auto lowerForm = SigningRule::form(Digest::Lower);
    // The login rule also hashes in lower case, but passes false as the second argument of form(),
    // unlike lowerForm.
    auto loginRule = SigningRule::form(Digest::Lower, false);
    // The classroom's courseware and media lists hash the Latin-1 bytes of their urlencoded text.
    const auto latin1Form = SigningRule::form(Digest::Upper, true, Encoding::Latin1);
    const auto plain = SigningRule::unsigned_(Source::None);
    // Query-style requests (the URL carries the parameters and "&sign=") hash Latin-1.
    const auto latin1Query = SigningRule::query(Digest::Upper, Encoding::Latin1);
    // Mini lessons sign their "Common-Params" header and carry the token in "X-AUTH-TOKEN".
    SigningRule commonParams = SigningRule::form(Digest::Upper);
    // This rule keeps upper-case form hashing but takes its fields from the Common-Params header,
    // which WebService::handle parses as urlencoded text.
    commonParams.source = Source::CommonParams;
    const auto unsignedForm = SigningRule::unsigned_(Source::Form);
    // Media rows come before this list, and the joined list then goes through
    // NetworkEndpoints::withNetworkEndpoints; lookup stops at the first match, so an earlier row
    // wins for the same path.
    QList<WebService::Endpoint> table = NetworkEndpoints::withNetworkEndpoints(mediaEndpoints() + QList<WebService::Endpoint>{
        {QStringLiteral("/log/logUpload"), SigningRule::query(Digest::Upper, Encoding::Utf8OrLatin1), logUpload},
        {QStringLiteral("/app/netWork/getIPList"), upperForm, serverList},
        {QStringLiteral("/version/getLatestVersion"), SigningRule::unsigned_(), latestVersion},
        {QStringLiteral("/user/login"), loginRule, login},
        {QStringLiteral("/contract/getLinkMan"), lowerForm, linkMan},
        {QStringLiteral("/person/setting/changePassword"), upperForm, changePassword},
        {QStringLiteral("/app/leave/insertLeave"), upperForm, insertLeave},
        {QStringLiteral("/app/leave/leaveLastCount"), upperForm, leaveLastCount},
        {QStringLiteral("/pli/findevaluation"), upperForm, findEvaluation},
        {QStringLiteral("/lesson/getStuLessonDocList"), latin1Form, lessonDocList},
        {QStringLiteral("/lesson/getTrailAndVoice"), latin1Form, trailAndVoice},
        {QStringLiteral("/lesson/viewStuLessonDoc"), plain, viewLessonDoc},
        {QStringLiteral("/version/getEmotion"), plain, emotions},
        {QStringLiteral("/lesson/getTrailUrl"), upperForm, trailUrl},
        {QStringLiteral("/api/lessonPlan/getLessonList"), upperForm, lessonPlans},
        {QStringLiteral("/file/uploadLessonImg"), SigningRule::query(Digest::Upper, Encoding::Utf8), uploadLessonImage},
        // Lobby: lessons, replay, reminders, mini lessons.
        {QStringLiteral("/lesson/getStuLessonSchedule"), upperForm, lessonSchedule},
        {QStringLiteral("/lesson/getStuLesson"), upperForm, lessonList},
        {QStringLiteral("/lesson/enterClass"), latin1Query, enterClass},
        {QStringLiteral("/server/getCloudServerIp"), upperForm, cloudServer},
        {QStringLiteral("/lesson/getStuTrailVideoList"), latin1Query, recordingList},
        {QStringLiteral("/lesson/getStuTrail"), latin1Query, recordedTrail},
        {QStringLiteral("/lesson/getStuVideo"), latin1Query, recordedVoice},
        {QStringLiteral("/lesson/getLessonComment"), upperForm, lessonComment},
        {QStringLiteral("/app/student/remind"), upperForm, reminders},
        {QStringLiteral("/app/student/remind/tag"), upperForm, remindTag},
        {QStringLiteral("/sandbox/addReminder"), plain, addReminder},
        {QStringLiteral("/marketing/app/api/s/course/list"), commonParams, miniCourses},
        {QStringLiteral("/marketing/app/api/s/course/info"), commonParams, miniCourse},
        {QStringLiteral("/marketing/app/api/s/myclass"), commonParams, miniCourses},
        {QStringLiteral("/marketing/app/api/s/catalogs"), commonParams, miniCatalog},
        {QStringLiteral("/marketing/app/api/s/catalog/go"), commonParams, miniGo},
        {QStringLiteral("/marketing/app/api/s/notice/class"), commonParams, miniNotice},
        {QStringLiteral("/marketing/app/api/s/catalog/preview/courseware"), commonParams, miniPreview},
        // Classroom: media keys, line list and ping results, homework.
        {QStringLiteral("/server/getCloudServerIpList"), upperForm, cloudServerList},
        {QStringLiteral("/device/uploadPingTest"), unsignedForm, plainSuccess},
        {QStringLiteral("/homework/getLessonWorkList"), upperForm, homeworkList},
        // Files handed out by the answers above.
        {QStringLiteral("/courseware/"), plain, picture, true},
        {QStringLiteral("/emoticons/"), plain, picture, true},
        {QStringLiteral("/heads/"), plain, picture, true},
        {QStringLiteral("/files/trail/"), plain, trailFile, true},
        {QStringLiteral("/uploads/"), plain, uploaded, true},
        {QStringLiteral("/media/"), plain, media, true},
        {QStringLiteral("/web/"), plain, webPage, true},
        {QStringLiteral("/classAssignment"), plain, webPage, true},
    });
    // Lobby rows are added to the table next, and the classroom rows are put in front of
    // everything, so a classroom row shadows any later row with the same path or a matching
    // prefix.
    LobbyEndpoints::addTo(table);
    return classroomEndpoints() + table;
}
