/*
 * Answers the classroom and homework web requests of a demo world with built or fixed JSON, and
 * records what clients submit. Each handler reads request params and builds its answer from the
 * service's DemoData. Question bodies are generated from the demo lesson plan by their position in
 * it. Submitted answers and work orders are kept per DemoData in a mutex-guarded global map that
 * ClassroomRecords reads back. classroomEndpoints pairs each route with a signing rule, and all
 * homework operations share one handler that dispatches on the last path segment.
 */
#include "classroomendpoints.h"

#include "demodata.h"

#include <QHash>
#include <QMutex>

namespace {

using Digest = SigningRule::Digest;
using Encoding = SigningRule::Encoding;

QString param(const WebRequest &r, const char *key)
{
    // A missing key yields an empty string, which callers treat as absent or as 0 after toInt.
    return r.params.value(QString::fromLatin1(key));
}

// Work orders and answers sent to one demo world.
struct Records
{
    QList<QJsonObject> workOrders;
    QList<QJsonObject> answers;
    QHash<QString, bool> finishedWorks; // lesson work id -> finished
};
// Every read or write of g_records in this file takes this mutex first.
QMutex g_recordsMutex;
QHash<const DemoData *, Records> g_records;

QJsonObject paramsObject(const WebRequest &r)
{
    // The sign and token params are left out, so a stored record holds only the request's payload
    // fields.
    QJsonObject object;
    for (auto it = r.params.cbegin(); it != r.params.cend(); ++it)
        if (it.key() != QLatin1String("sign") && it.key() != QLatin1String("token"))
            object.insert(it.key(), it.value());
    return object;
}

// ---- lesson plans -----------------------------------------------------------

// Every question of the demo plan: its column, its order, and a made-up body.
QJsonObject questionDetail(const DemoData *data, const QString &questionId)
{
    const QJsonObject plan = data->lessonPlan();
    // order counts questions across all columns in plan order, starting at 1.
    int order = 0;
    for (const QJsonValue &c : plan.value(QLatin1String("columns")).toArray()) {
        const QJsonObject column = c.toObject();
        for (const QJsonValue &q : column.value(QLatin1String("questions")).toArray()) {
            ++order;
            if (q.toString() != questionId)
                continue;
            // Odd positions become choice questions of type 1 with three items, and even ones type
            // 5 with a written answer. For example, the third question overall is a choice
            // question.
            const bool choice = order % 2 == 1;
            return QJsonObject{{QStringLiteral("id"), questionId},
                               {QStringLiteral("questionType"), choice ? 1 : 5},
                               {QStringLiteral("qtype"), choice ? QStringLiteral("单选题") : QStringLiteral("解答题")},
                               {QStringLiteral("content"), QStringLiteral("第%1题：%2").arg(order).arg(column.value(QLatin1String("columnName")).toString())},
                               {QStringLiteral("orderNumber"), order},
                               {QStringLiteral("difficulty"), 2},
                               {QStringLiteral("answer"), QJsonArray{choice ? QStringLiteral("B") : QStringLiteral("3/4")}},
                               {QStringLiteral("analyse"), QStringLiteral("把整体平均分成4份，取其中3份。")},
                               {QStringLiteral("questionItems"), choice ? QJsonArray{QStringLiteral("A. 1/4"), QStringLiteral("B. 3/4"), QStringLiteral("C. 4/3")} : QJsonArray()},
                               {QStringLiteral("photos"), QJsonArray()},
                               {QStringLiteral("writeImages"), QJsonArray()},
                               {QStringLiteral("childQuestionInfo"), QJsonArray()},
                               {QStringLiteral("studentAnswer"), QString()},
                               {QStringLiteral("status"), 0},
                               {QStringLiteral("haschild"), false}};
        }
    }
    // An id not found in the plan gives an empty object, which callers take as not found.
    return QJsonObject();
}

WebAnswer questionById(const WebRequest &r, WebService &service)
{
    const QJsonObject detail = questionDetail(service.data(), param(r, "questionId"));
    return detail.isEmpty() ? WebAnswer::fail(QStringLiteral("题目不存在")) : WebAnswer::success(detail);
}

WebAnswer errorReasons(const WebRequest &, WebService &)
{
    QJsonArray reasons;
    const char *names[] = {"计算错误", "审题不清", "概念不清", "书写不规范"};
    // The reasons get ids 1 to 4 in array order.
    for (int i = 0; i < 4; ++i)
        reasons.append(QJsonObject{{QStringLiteral("id"), i + 1}, {QStringLiteral("name"), QString::fromUtf8(names[i])}});
    return WebAnswer::success(reasons);
}

WebAnswer planMedia(const WebRequest &, WebService &service)
{
    const QString base = service.data()->httpBase();
    return WebAnswer::success(QJsonArray{QJsonObject{{QStringLiteral("fileName"), QStringLiteral("分数儿歌.wav")},
                                                      {QStringLiteral("type"), 14},
                                                      {QStringLiteral("path"), base + QStringLiteral("/media/song.wav")}}});
}

WebAnswer lessonStatus(const WebRequest &r, WebService &service)
{
    DemoData::Lesson lesson;
    if (!service.data()->findLesson(param(r, "lessonId"), &lesson))
        return WebAnswer::fail(QStringLiteral("课程不存在"));
    // lessonStatus is 1 for a finished lesson and 0 otherwise.
    return WebAnswer::success(QJsonObject{{QStringLiteral("lessonId"), lesson.lessonId},
                                          {QStringLiteral("lessonStatus"), lesson.finished ? 1 : 0}});
}

WebAnswer planQuestionInfo(const WebRequest &r, WebService &service)
{
    const QJsonObject plan = service.data()->lessonPlan();
    // A column matches when its columnId equals the itemId param, and the whole column object is
    // returned.
    for (const QJsonValue &c : plan.value(QLatin1String("columns")).toArray())
        if (c.toObject().value(QLatin1String("columnId")).toString() == param(r, "itemId"))
            return WebAnswer::success(c.toObject());
    return WebAnswer::fail(QStringLiteral("栏目不存在"));
}

WebAnswer saveAnswer(const WebRequest &r, WebService &service)
{
    QMutexLocker lock(&g_recordsMutex);
    // operator[] creates the world's Records on its first save.
    g_records[service.data()].answers << paramsObject(r);
    return WebAnswer::success();
}

WebAnswer teacherComment(const WebRequest &r, WebService &service)
{
    QJsonObject detail = questionDetail(service.data(), param(r, "questionId"));
    if (detail.isEmpty())
        return WebAnswer::fail(QStringLiteral("题目不存在"));
    detail.insert(QStringLiteral("status"), param(r, "questionStatus").toInt());
    // The score is truncated toward zero, so "4.7" stores 4.
    detail.insert(QStringLiteral("studentScore"), static_cast<int>(param(r, "score").toDouble()));
    // isRight is 1 only when questionStatus is exactly "1".
    detail.insert(QStringLiteral("isRight"), param(r, "questionStatus") == QLatin1String("1") ? 1 : 0);
    detail.insert(QStringLiteral("teacherImages"), QJsonArray());
    return WebAnswer::success(detail);
}

WebAnswer montage(const WebRequest &r, WebService &service)
{
    // The key param is appended to the path exactly as given.
    return WebAnswer::success(service.data()->httpBase() + QStringLiteral("/uploads/montage/") + param(r, "key"));
}

WebAnswer questionImage(const WebRequest &r, WebService &service)
{
    if (!r.files.contains(QStringLiteral("file")))
        return WebAnswer::fail(QStringLiteral("missing file"));
    const auto file = r.files.value(QStringLiteral("file"));
    // The file extension comes from the content type's subtype: "image/jpeg" stores
    // "question.jpeg", and a type with no subtype falls back to png.
    const QString type = file.contentType.section(QLatin1Char('/'), 1);
    return WebAnswer::success(service.data()->storeUpload(QStringLiteral("question.") + (type.isEmpty() ? QStringLiteral("png") : type),
                                                          file.content));
}

// ---- work orders ----------------------------------------------------------

WebAnswer addWorkOrder(const WebRequest &r, WebService &service)
{
    if (param(r, "content").isEmpty())
        return WebAnswer::fail(QStringLiteral("内容不能为空"));
    QMutexLocker lock(&g_recordsMutex);
    g_records[service.data()].workOrders << paramsObject(r);
    return WebAnswer::json(QJsonObject{{QStringLiteral("result"), QStringLiteral("success")},
                                       {QStringLiteral("message"), QStringLiteral("SUCCESS")},
                                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("workOrderId"), 3000 + g_records[service.data()].workOrders.size()}}}});
}

// ---- topic reports ------------------------------------------------------------

WebAnswer topicReport(const WebRequest &r, WebService &service)
{
    // Only the demo lesson's id is accepted; nothing is stored.
    if (param(r, "lessonId") != service.data()->demoLesson().lessonId)
        return WebAnswer::fail(QStringLiteral("课程不存在"));
    return WebAnswer::success();
}

// ---- homework ---------------------------------------------------------------

const char kLessonWorkId[] = "880001";

WebAnswer homeworkList(const WebRequest &r, WebService &service)
{
    const auto lesson = service.data()->demoLesson();
    const QJsonObject work{{QStringLiteral("lessonWorkId"), QString::fromLatin1(kLessonWorkId)},
                           {QStringLiteral("lessonId"), lesson.lessonId},
                           {QStringLiteral("title"), lesson.title + QStringLiteral(" 课后作业")},
                           {QStringLiteral("questionCount"), 2},
                           {QStringLiteral("lessonWorkStatus"), param(r, "lessonWorkStatus").toInt()}};
    // A missing pageIndex parses to 0 and counts as the first page. Later pages get an empty list,
    // while total stays 1.
    const bool firstPage = param(r, "pageIndex").toInt() <= 1;
    return WebAnswer::success(QJsonObject{{QStringLiteral("list"), firstPage ? QJsonArray{work} : QJsonArray()},
                                          {QStringLiteral("total"), 1},
                                          {QStringLiteral("pageIndex"), param(r, "pageIndex").toInt()},
                                          {QStringLiteral("pageSize"), param(r, "pageSize").toInt()}});
}

bool knownWork(const WebRequest &r)
{
    return param(r, "lessonWorkId") == QLatin1String(kLessonWorkId);
}

QJsonArray homeworkQuestions(const DemoData *data)
{
    // The homework always holds these two plan questions. questionDetail gives an empty object for
    // either id that is absent from the plan.
    return QJsonArray{questionDetail(data, QStringLiteral("7004")), questionDetail(data, QStringLiteral("7005"))};
}

WebAnswer homework(const WebRequest &r, WebService &service)
{
    // The operation is the last path segment once the version is stripped, for example "isFinish".
    const QString operation = WebService::stripVersion(r.path).section(QLatin1Char('/'), -1);
    // getErrReason needs no lesson work id; every other operation requires the demo id.
    if (operation != QLatin1String("getErrReason") && !knownWork(r))
        return WebAnswer::fail(QStringLiteral("作业不存在"));
    const QJsonArray questions = homeworkQuestions(service.data());
    QMutexLocker lock(&g_recordsMutex);
    Records &records = g_records[service.data()];
    if (operation == QLatin1String("getAnswerCard")) {
        QJsonArray card;
        for (const QJsonValue &q : questions)
            card.append(QJsonObject{{QStringLiteral("questionId"), q.toObject().value(QLatin1String("id"))},
                                    {QStringLiteral("orderNumber"), q.toObject().value(QLatin1String("orderNumber"))},
                                    {QStringLiteral("status"), 0}});
        return WebAnswer::success(QJsonObject{{QStringLiteral("lessonWorkId"), param(r, "lessonWorkId")}, {QStringLiteral("cards"), card}});
    }
    if (operation == QLatin1String("getDetailByOne")) {
        // orderNumber is 1-based. With two questions, "1" picks the first and "3" fails.
        const int index = param(r, "orderNumber").toInt() - 1;
        if (index < 0 || index >= questions.size())
            return WebAnswer::fail(QStringLiteral("题号错误"));
        return WebAnswer::success(questions.at(index).toObject());
    }
    if (operation == QLatin1String("getErrReason"))
        return errorReasons(r, service);
    if (operation == QLatin1String("finishLessonWork")) {
        records.finishedWorks.insert(param(r, "lessonWorkId"), true);
        return WebAnswer::success();
    }
    if (operation == QLatin1String("getHomeworkDetailList"))
        return WebAnswer::success(QJsonObject{{QStringLiteral("lessonWorkId"), param(r, "lessonWorkId")}, {QStringLiteral("questions"), questions}});
    if (operation == QLatin1String("isCommented"))
        return WebAnswer::success(false);
    if (operation == QLatin1String("getQuestionStatus"))
        return WebAnswer::success(QJsonObject{{QStringLiteral("answered"), records.answers.size()}, {QStringLiteral("total"), questions.size()}});
    if (operation == QLatin1String("isFinish"))
        return WebAnswer::success(records.finishedWorks.value(param(r, "lessonWorkId")));
    if (operation == QLatin1String("saveStudentAnswer") || operation == QLatin1String("saveTeacherComment")) {
        records.answers << paramsObject(r);
        return WebAnswer::success();
    }
    if (operation == QLatin1String("updateLessonWorkStatus") || operation == QLatin1String("updateReaded"))
        return WebAnswer::success();
    // An operation reaching this handler without a branch here gets notFound.
    return WebAnswer::notFound();
}

} // namespace

namespace ClassroomRecords {

QList<QJsonObject> workOrders(const DemoData *data)
{
    QMutexLocker lock(&g_recordsMutex);
    // value() gives an empty list for a world with no records.
    return g_records.value(data).workOrders;
}

QList<QJsonObject> savedAnswers(const DemoData *data)
{
    QMutexLocker lock(&g_recordsMutex);
    return g_records.value(data).answers;
}

} // namespace ClassroomRecords

QList<WebService::Endpoint> classroomEndpoints()
{
    // The cloud-class and homework requests are multipart forms signed over
    // UTF-8; the work order and the question detail are urlencoded forms,
    // the question image carries its signature in the URL.
    const auto form = SigningRule::form(Digest::Upper);
    const auto query = SigningRule::query(Digest::Upper, Encoding::Utf8);
    // Each row pairs a path with its signing rule and handler.
    QList<WebService::Endpoint> rows{
        {QStringLiteral("/tea/workorder/addWorkOrder"), form, addWorkOrder},
        {QStringLiteral("/lesson/sendTopicContent"), form, topicReport},
        {QStringLiteral("/lesson/setSendTopicContent"), form, topicReport},
        {QStringLiteral("/lessonListInfo/getLessonInfoStatus"), form, lessonStatus},
        {QStringLiteral("/api/lesson-plan/classwork/getLessonPlanQuestionInfo"), form, planQuestionInfo},
        {QStringLiteral("/api/lessonPlan/getLessonPlanUrl"), form, planMedia},
        {QStringLiteral("/api/lessonPlan/getErrorReasons"), form, errorReasons},
        {QStringLiteral("/api/lessonPlan/findQuestionDetailById"), form, questionById},
        {QStringLiteral("/api/lessonPlan/saveBaseImage"), form, saveAnswer},
        {QStringLiteral("/api/lesson-plan/classwork/saveStudentAnswer"), form, saveAnswer},
        {QStringLiteral("/api/lessonPlan/saveTeacherComment"), form, teacherComment},
        {QStringLiteral("/api/lesson-plan/classwork/saveTeacherTrajectory"), form, saveAnswer},
        {QStringLiteral("/api/lesson/montage/image"), form, montage},
        {QStringLiteral("/api/lesson/upload/image"), query, questionImage},
        {QStringLiteral("/homework/getLessonWorkList"), form, homeworkList},
    };
    // These names must match the operations that homework dispatches on; each becomes a route
    // under /api/homework/ with the form rule.
    for (const char *operation : {"getAnswerCard", "getDetailByOne", "getErrReason", "finishLessonWork",
                                  "getHomeworkDetailList", "isCommented", "getQuestionStatus", "isFinish",
                                  "saveStudentAnswer", "saveTeacherComment", "updateLessonWorkStatus", "updateReaded"})
        rows.append({QStringLiteral("/api/homework/") + QLatin1String(operation), form, homework});
    return rows;
}
