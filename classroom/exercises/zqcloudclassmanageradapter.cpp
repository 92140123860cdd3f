/*
 * Talks to the lesson-plan service for the classroom window and keeps what it learns for later
 * local lookups. Most requests go through request(), which adds the token, timestamp and
 * signature, posts a form through the shared HTTP client and returns the answer body; succeeded()
 * then checks and logs that body. getLessonList fills the plan image and item maps, retrying by
 * timer on empty answers. The local operations (handout menu, question display, courseware
 * command) read only those maps and the question cache that findQuestionDetailById fills. Results
 * leave as signals; several requests only log a failure and report nothing on success.
 */
#include "zqcloudclassmanageradapter.h"

#include "blockingrequest.h"
#include "lessontrail.h"
#include "platform.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "zqhttpclient.h"
#include "weburl.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

QString num(qint64 value) { return QString::number(value); }

// Every request reads the token, ids and versions from the launch data at call time.
const StudentData *launch() { return StudentData::instance(); }

} // namespace

// Uses the shared client with the default retry and download limits.
ZQCloudClassManagerAdapter::ZQCloudClassManagerAdapter(QObject *parent)
    : ZQCloudClassManagerAdapter(nullptr, kRetryIntervalMs, kTrailDownloadTimeoutMs, parent)
{
}

ZQCloudClassManagerAdapter::ZQCloudClassManagerAdapter(ZQHttpClient *client, int retryMs, int downloadMs, QObject *parent)
    : QObject(parent)
    , m_client(client ? client : ZQHttpClient::instance())
    , m_studyHost(m_client->getRunUrl(0))
    , m_apiHost(m_client->getRunUrl(1))
    , m_retryTimer(new QTimer(this))
    , m_downloadMs(downloadMs)
    , m_firstTimeMarkFile(QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QStringLiteral("/oneStartLesson.dll"))
    , m_miniCoursewareFile(QDir(Platform::tempDirectory()).filePath(QStringLiteral("miniCourware.ini")))
{
    m_retryTimer->setInterval(retryMs);
    // Each retry tick calls getLessonList again, and that call itself decides whether to restart
    // or stop the timer.
    connect(m_retryTimer, &QTimer::timeout, this, &ZQCloudClassManagerAdapter::getLessonList);
    connect(m_client, &ZQHttpClient::onRequstTimerOut, this, &ZQCloudClassManagerAdapter::requestTimerOut);
}

bool ZQCloudClassManagerAdapter::isRetrying() const
{
    return m_retryTimer->isActive();
}

QByteArray ZQCloudClassManagerAdapter::request(const QString &host, const QString &path, Signing::Params params)
{
    // Token and timestamp are inserted before signing, so the signature covers them together with
    // the caller's values; sign is added last and is not part of what it signs.
    params.insert(QStringLiteral("token"), launch()->m_token);
    params.insert(QStringLiteral("timestamp"), Signing::timestamp());
    params.insert(QStringLiteral("sign"), Signing::signature(params));
    // The answer body is returned as it is; an empty body is what getLessonList treats as no
    // answer.
    return m_client->postForm(QStringLiteral("http://") + host + path, params);
}

bool ZQCloudClassManagerAdapter::succeeded(const QByteArray &answer, const char *failureLine, QJsonObject *object)
{
    // On failure *object is not written, and the failure line is logged together with the raw
    // answer.
    if (answerSucceeded(answer)) {
        if (object)
            *object = answerObject(answer);
        return true;
    }
    qDebug().noquote() << failureLine << answer;
    return false;
}

// ---------------------------------------------------------------- plan list

void ZQCloudClassManagerAdapter::getLessonList()
{
    // In a mini class the plans come from a local file instead of the service. The item map is
    // left as it was, and no error reasons are requested.
    if (ProcessGlobals::instance().isMiniClass == 2) {
        QFile file(m_miniCoursewareFile);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        else
            qDebug().noquote() << "ZQCloudClassManagerAdapter::getLessonList: cannot read" << m_miniCoursewareFile;
        // An unreadable file gives empty bytes, which parse to no plans, so an empty array is
        // still emitted.
        const LessonPlans::PlanList plans = LessonPlans::readMiniPlans(bytes);
        m_planImages = plans.images;
        qDebug() << "ZQCloudClassManagerAdapter::getLessonList::" << plans.data.size();
        emit sigMiniHandoutInfo(plans.data);
        return;
    }

    const QByteArray answer = request(m_apiHost, QStringLiteral("/api/lessonPlan/getLessonList"),
                                      {{QStringLiteral("lessonId"), launch()->m_lessonId},
                                       {QStringLiteral("userType"), QStringLiteral("TEA")},
                                       {QStringLiteral("appVersion"), launch()->m_appVersion},
                                       {QStringLiteral("apiVersion"), launch()->m_apiVersion}});
    // The limit is checked after the request. Once kMaxListRetries empty answers have been
    // counted, this call emits the failure and stops the timer, whatever its own answer was.
    if (m_retryCount >= kMaxListRetries) {
        emit sigLoadLessonFail();
        qDebug() << "ZQCloudClassManagerAdapter::getLessonList::Fail" << m_retryCount;
        m_retryTimer->stop();
        return;
    }
    if (answer.isEmpty()) {
        // start() restarts the interval, so the next attempt comes one full retry interval after
        // this empty answer.
        m_retryTimer->start();
        ++m_retryCount;
        qDebug() << "ZQCloudClassManagerAdapter::getLessonList::Fail" << m_retryCount;
        return;
    }

    const LessonPlans::PlanList plans = LessonPlans::readPlanList(answer);
    // Any non-empty answer ends retrying, even one that reports failure.
    m_retryTimer->stop();
    if (plans.ok) {
        m_planImages = plans.images;
        m_planItems = plans.items;
        // Each item plan's error reasons are fetched in turn before the handout info is emitted; a
        // non-numeric lesson or plan id converts to 0.
        for (const QString &planId : plans.itemPlanIds)
            getErrorReasons(launch()->m_lessonId.toLong(), planId.toInt());
    } else {
        qDebug().noquote() << "ZQCloudClassManagerAdapter::getLessonList" << answer;
    }
    // Emitted in both cases; after a failed answer the data is empty.
    emit sigHandoutInfo(plans.data);
}

// ---------------------------------------------------------------- history

QByteArray ZQCloudClassManagerAdapter::getLessonWriteTrail(QString lessonId)
{
    if (lessonId.isEmpty())
        lessonId = launch()->m_lessonId;
    QJsonObject object;
    const QByteArray answer = request(m_apiHost, QStringLiteral("/lesson/getTrailUrl"),
                                      {{QStringLiteral("lessonId"), lessonId},
                                       {QStringLiteral("userType"), QStringLiteral("TEA")},
                                       {QStringLiteral("appVersion"), launch()->m_appVersion},
                                       {QStringLiteral("apiVersion"), launch()->m_apiVersion}});
    if (!succeeded(answer, "ZQCloudClassManagerAdapter::getLessonWriteTrail", &object))
        return QByteArray();
    const QString url = object.value(QLatin1String("data")).toString();
    if (url.isEmpty()) {
        qDebug() << "ZQCloudClassManagerAdapter::getLessonWriteTrail: no recorded history";
        return QByteArray();
    }
    // Only addresses that WebUrl accepts are fetched; the log shows at most 300 characters of a
    // refused one.
    if (!WebUrl::isAllowed(url)) {
        qDebug().noquote() << "ZQCloudClassManagerAdapter::getLessonWriteTrail: refused, not a web address:" << url.left(300);
        return QByteArray();
    }

    // A local manager serves this one download, which is waited for up to m_downloadMs.
    QNetworkAccessManager manager;
    QNetworkRequest get{QUrl(url)};
    get.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    const BlockingResult file = waitForReply(manager.get(get), m_downloadMs);
    if (!file.ok()) {
        qDebug().noquote() << "ZQCloudClassManagerAdapter::getLessonWriteTrail: download failed" << url
                           << (file.timedOut ? QStringLiteral("time-out") : QString::number(file.error));
        return QByteArray();
    }
    const LessonTrail::Conversion conversion = LessonTrail::convert(file.body);
    // The process-wide layout flag changes only when the file has a version line; with none, the
    // earlier value stays.
    bool &oldVersion = ProcessGlobals::instance().currentIsOldVersion;
    if (conversion.version == LessonTrail::VersionMark::Old)
        oldVersion = true;
    else if (conversion.version == LessonTrail::VersionMark::Current)
        oldVersion = false;
    qDebug() << "ZQCloudClassManagerAdapter::getLessonWriteTrail:" << conversion.commands << "commands, old version"
             << oldVersion;
    // The result is empty on every failure above, so callers can treat an empty result as no
    // history.
    return conversion.text;
}

// ---------------------------------------------------------------- other requests

void ZQCloudClassManagerAdapter::getLessonInfoStatus(QString lessonId)
{
    // The answer is only checked and logged; nothing is emitted either way.
    succeeded(request(m_studyHost, QStringLiteral("/lessonListInfo/getLessonInfoStatus"),
                      {{QStringLiteral("lessonId"), lessonId}, {QStringLiteral("appVersion"), launch()->m_appVersion}}),
              "ZQCloudClassManagerAdapter::getLessonInfoStatus::");
}

void ZQCloudClassManagerAdapter::getLessonPlanQuestionInfo(QString lessonId, QString prePlanId, QString itemId)
{
    succeeded(request(m_studyHost, QStringLiteral("/api/lesson-plan/classwork/getLessonPlanQuestionInfo"),
                      {{QStringLiteral("lessonId"), lessonId},
                       {QStringLiteral("prePlanId"), prePlanId},
                       {QStringLiteral("itemId"), itemId}}),
              "ZQCloudClassManagerAdapter::getLessonPlanQuestionInfo::");
}

void ZQCloudClassManagerAdapter::getLessonPlanUrl()
{
    QJsonObject object;
    // On success the data array is passed on as media info; a failure is only logged.
    if (succeeded(request(m_studyHost, QStringLiteral("/api/lessonPlan/getLessonPlanUrl"),
                          {{QStringLiteral("lessonId"), launch()->m_lessonId}, {QStringLiteral("type"), QStringLiteral("TEA")}}),
                  "ZQCloudClassManagerAdapter::getLessonPlanUrl", &object))
        emit sigGetMeidiaInfo(object.value(QLatin1String("data")).toArray());
}

void ZQCloudClassManagerAdapter::getErrorReasons(long lessonId, int planId)
{
    QJsonObject object;
    if (succeeded(request(m_studyHost, QStringLiteral("/api/lessonPlan/getErrorReasons"),
                          {{QStringLiteral("lessonId"), num(lessonId)},
                           {QStringLiteral("planId"), num(planId)},
                           {QStringLiteral("appVersion"), launch()->m_appVersion},
                           {QStringLiteral("apiVersion"), launch()->m_apiVersion}}),
                  "ZQCloudClassManagerAdapter::getErrorReasons::errorArray", &object))
        emit sigErrorList(object.value(QLatin1String("data")).toArray());
}

void ZQCloudClassManagerAdapter::findQuestionDetailById(long lessonId, long planId, long itemId, QString questionId)
{
    // This request goes through postSigned with its own parameter list instead of request(), so
    // the token and timestamp are listed here by hand.
    SignedPost post;
    post.url = QStringLiteral("http://") + m_studyHost + QStringLiteral("/api/lessonPlan/findQuestionDetailById?");
    post.params = {{QStringLiteral("lessonId"), num(lessonId)},
                   {QStringLiteral("planId"), num(planId)},
                   {QStringLiteral("itemId"), num(itemId)},
                   {QStringLiteral("questionId"), questionId},
                   {QStringLiteral("userType"), QStringLiteral("TEA")},
                   {QStringLiteral("appVersion"), launch()->m_appVersion},
                   {QStringLiteral("apiVersion"), launch()->m_apiVersion},
                   {QStringLiteral("token"), launch()->m_token},
                   {QStringLiteral("timestamp"), Signing::timestamp()}};
    post.style = SignedPost::Form;
    // A question must not hold the window forever: the client's limit applies.
    post.timeoutMs = m_client->timeoutMs();
    QNetworkAccessManager manager;
    const BlockingResult result = postSigned(manager, post);
    // Only the body is checked: any answer that does not pass answerSucceeded emits
    // sigGetQuestionFail.
    if (!answerSucceeded(result.body)) {
        qDebug().noquote() << "ZQCloudClassManagerAdapter::findQuestionDetailById::dataObj" << result.body;
        emit sigGetQuestionFail();
        return;
    }
    const QJsonObject data = answerObject(result.body).value(QLatin1String("data")).toObject();
    m_answerArray = data.value(QLatin1String("answer")).toArray();
    m_photosArray = data.value(QLatin1String("photos")).toArray();
    m_questionObject = data;
    // Cached by question id, so showQuestion can later show this answer without asking again; a
    // repeated fetch replaces the entry.
    m_questions.insert(questionId, data);
    // false marks a fresh fetch; showQuestion emits the same signal with true for cached data.
    emit sigQuestionInfo(data, m_answerArray, m_photosArray, false);
}

void ZQCloudClassManagerAdapter::saveBaseImage(long lessonId, long planId, long itemId, QString questionId,
                                               QString resourceId, QString baseImageUrl, int width, int height)
{
    succeeded(request(m_studyHost, QStringLiteral("/api/lessonPlan/saveBaseImage"),
                      {{QStringLiteral("lessonId"), num(lessonId)},
                       {QStringLiteral("planId"), num(planId)},
                       {QStringLiteral("itemId"), num(itemId)},
                       {QStringLiteral("questionId"), questionId},
                       {QStringLiteral("resourceId"), resourceId},
                       {QStringLiteral("baseImageUrl"), baseImageUrl},
                       {QStringLiteral("width"), num(width)},
                       {QStringLiteral("height"), num(height)},
                       {QStringLiteral("appVersion"), launch()->m_appVersion},
                       {QStringLiteral("apiVersion"), launch()->m_apiVersion}}),
              "ZQCloudClassManagerAdapter::saveBaseImage:");
}

void ZQCloudClassManagerAdapter::saveStudentAnswer(QJsonObject answerParm)
{
    // Every field is read as text, so numbers and strings both work; a missing field becomes an
    // empty string.
    const auto field = [&answerParm](const char *key) { return LessonPlans::text(answerParm.value(QLatin1String(key))); };
    succeeded(request(m_studyHost, QStringLiteral("/api/lesson-plan/classwork/saveStudentAnswer"),
                      {{QStringLiteral("lessonId"), field("lessonId")},
                       {QStringLiteral("prePlanId"), field("prePlanId")},
                       {QStringLiteral("itemId"), field("itemId")},
                       {QStringLiteral("questionId"), field("questionId")},
                       {QStringLiteral("childQuestionId"), field("childQuestionId")},
                       {QStringLiteral("studentAnswer"), field("studentAnswer")},
                       {QStringLiteral("useTime"), num(field("useTime").toInt())},
                       {QStringLiteral("photos"), field("photos")},
                       {QStringLiteral("writeImages"), field("writeImages")},
                       {QStringLiteral("originImage"), field("originImage")}}),
              "ZQCloudClassManagerAdapter::saveStudentAnswer");
}

void ZQCloudClassManagerAdapter::saveTeacherComment(long lessonId, QString prePlanId, long itemId, QJsonObject commentParm)
{
    const auto field = [&commentParm](const char *key) { return LessonPlans::text(commentParm.value(QLatin1String(key))); };
    QJsonObject object;
    if (!succeeded(request(m_studyHost, QStringLiteral("/api/lessonPlan/saveTeacherComment"),
                           {{QStringLiteral("questionId"), field("questionId")},
                            {QStringLiteral("childQuestionId"), field("childQuestionId")},
                            {QStringLiteral("remarkUrl"), field("remarkUrl")},
                            {QStringLiteral("remarkTime"), num(field("remarkTime").toInt())},
                            {QStringLiteral("errorType"), num(field("errorType").toInt())},
                            {QStringLiteral("errorName"), field("errorName")},
                            {QStringLiteral("questionStatus"), num(field("questionStatus").toInt())},
                            {QStringLiteral("score"), QString::number(commentParm.value(QLatin1String("score")).toVariant().toDouble())},
                            {QStringLiteral("lessonId"), num(lessonId)},
                            {QStringLiteral("planId"), prePlanId},
                            {QStringLiteral("itemId"), num(itemId)}}),
                   "ZQCloudClassManagerAdapter::saveTeacherComment", &object))
        return;
    const QJsonObject data = object.value(QLatin1String("data")).toObject();
    // Only these members of the answer are kept as the current question; any member the server
    // leaves out stays absent rather than empty.
    static const char *const members[] = {"questionType", "analyse", "answer", "baseImage", "content", "difficulty",
                                          "haschild", "id", "isFavorite", "isRight", "knowledges", "lastUpdatedDate",
                                          "orderNumber", "photos", "qtype", "questionItems", "reply", "status",
                                          "studentAnswer", "studentScore", "teacherImages", "useTime", "writeImages",
                                          "childQuestionInfo"};
    QJsonObject question;
    for (const char *member : members)
        if (data.contains(QLatin1String(member)))
            question.insert(QLatin1String(member), data.value(QLatin1String(member)));
    m_questionObject = question;
    qDebug().noquote() << "ZQCloudClassManagerAdapter::saveTeacherComment::objectData" << question;
    emit sigCorreSuccess();
}

void ZQCloudClassManagerAdapter::saveTeacherTrajectory(QString lessonId, QString prePlanId, QString itemId,
                                                       QString questionId, QString childQuestionId, QString imageArray)
{
    succeeded(request(m_studyHost, QStringLiteral("/api/lesson-plan/classwork/saveTeacherTrajectory"),
                      {{QStringLiteral("lessonId"), lessonId},
                       {QStringLiteral("prePlanId"), prePlanId},
                       {QStringLiteral("itemId"), itemId},
                       {QStringLiteral("questionId"), questionId},
                       {QStringLiteral("childQuestionId"), childQuestionId},
                       {QStringLiteral("image"), imageArray}}),
              "ZQCloudClassManagerAdapter::saveTeacherTrajectory::");
}

void ZQCloudClassManagerAdapter::spliceImage(QString imageList, QString key)
{
    succeeded(request(m_studyHost, QStringLiteral("/api/lesson/montage/image"),
                      {{QStringLiteral("imageList"), imageList},
                       {QStringLiteral("key"), key},
                       {QStringLiteral("appVersion"), launch()->m_appVersion},
                       {QStringLiteral("apiVersion"), launch()->m_apiVersion}}),
              "ZQCloudClassManagerAdapter::spliceImage:");
}

// ---------------------------------------------------------------- local operations

void ZQCloudClassManagerAdapter::getIdByColumnInfo(long lessonId, long planId, int type, QString handoutName)
{
    // The type is not used. An unknown plan id gives an empty item list, and so a handout with no
    // columns and an empty menu.
    Q_UNUSED(type)
    const LessonPlans::HandoutMenu menu =
        LessonPlans::handoutMenu(m_planItems.value(num(planId)), num(lessonId), num(planId), handoutName);
    emit sigSendHandoutInfo(menu.handout);
    emit sigHandoutMenuInfo(menu.menu);
}

bool ZQCloudClassManagerAdapter::findItem(const QString &planId, const QString &itemId, QJsonObject *item) const
{
    // Ids are compared as text, so 12 and "12" match. The first matching item wins, and *item is
    // untouched when none matches.
    for (const QJsonValue &value : m_planItems.value(planId)) {
        const QJsonObject candidate = value.toObject();
        if (LessonPlans::text(candidate.value(QLatin1String("itemId"))) == itemId) {
            *item = candidate;
            return true;
        }
    }
    return false;
}

// Shows one question of an item: its position among the item's questions,
// whether it has child questions, and what is known of its answer.
void ZQCloudClassManagerAdapter::showQuestion(const QJsonObject &item, const QString &questionId)
{
    const QJsonArray questions = item.value(QLatin1String("questionInfos")).toArray();
    if (questions.isEmpty()) {
        // A column without questions shows its learning target.
        QJsonObject target = item;
        // Existing content is kept; only missing content is filled from resourceContents.
        if (!item.contains(QLatin1String("content")))
            target.insert(QStringLiteral("content"), item.value(QLatin1String("resourceContents")));
        emit sigLearningTarget(target);
        return;
    }
    int index = 0;
    // The last matching question wins; with no match, index stays 0 and the first question is
    // shown. With ids 7, 8 and 9 and questionId "8", the page is 2 of 3.
    for (int i = 0; i < questions.size(); ++i)
        if (LessonPlans::text(questions.at(i).toObject().value(QLatin1String("id"))) == questionId)
            index = i;
    const QJsonObject question = questions.at(index).toObject();
    const QString id = LessonPlans::text(question.value(QLatin1String("id")));
    emit sigShowPage(index + 1, questions.size());
    emit sigIsMenuMultiTopic(questions.size() > 1);
    emit sigIsChildTopic(question.contains(QLatin1String("childQuestionInfo")));
    emit sigTopicId(id);
    // A detail fetched earlier replaces the plan's own entry; an answer is emitted only when
    // something answer-like is present.
    const QJsonObject known = m_questions.value(id, question);
    if (known.contains(QLatin1String("answer")) || known.contains(QLatin1String("photos"))
        || known.contains(QLatin1String("writeImages")))
        emit sigQuestionInfo(known, known.value(QLatin1String("answer")).toArray(),
                             known.value(QLatin1String("photos")).toArray(), true);
}

void ZQCloudClassManagerAdapter::findItemById(long lessonId, long planId, long itemId, QString questionId)
{
    Q_UNUSED(lessonId)
    QJsonObject item;
    // m_itemFound keeps the outcome of the last lookup; on a miss only a log line is written and
    // no signal goes out.
    m_itemFound = findItem(num(planId), num(itemId), &item);
    if (!m_itemFound) {
        qDebug() << "ZQCloudClassManagerAdapter::findItemById: no item" << planId << itemId;
        return;
    }
    showQuestion(item, questionId);
}

void ZQCloudClassManagerAdapter::filterQuestionInfo(QString planId, QString columnId, QString questionId)
{
    QJsonObject item;
    // This is the same lookup with the ids already given as text; the column id is the item id.
    m_itemFound = findItem(planId, columnId, &item);
    if (!m_itemFound) {
        qDebug() << "ZQCloudClassManagerAdapter::filterQuestionInfo: no column" << planId << columnId;
        return;
    }
    showQuestion(item, questionId);
}

void ZQCloudClassManagerAdapter::getCoursewareList(long planId)
{
    // An unknown plan gives an empty image list but still a full command. In a mini class the
    // images are keyed by element index, so planId is looked up as that index.
    emit sigCourseware(LessonPlans::coursewareCommand(num(planId), m_planImages.value(num(planId))));
}

bool ZQCloudClassManagerAdapter::getIsOneQuestion()
{
    // Returns true only for the call that creates the mark; later calls, and any call whose file
    // cannot be written, return false.
    if (QFileInfo::exists(m_firstTimeMarkFile))
        return false;
    // The data folder may not exist yet on a first run.
    QDir().mkpath(QFileInfo(m_firstTimeMarkFile).absolutePath());
    QFile file(m_firstTimeMarkFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The content does not matter; only the file's existence is checked.
    file.write("open");
    return true;
}
