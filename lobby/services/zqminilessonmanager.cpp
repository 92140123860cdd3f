/*
 * Backs the mini-lesson screens. Synchronous signed GETs against the client's mini base URL fetch
 * lists, details, catalogs and enter answers; each emits its answer and then `lodingFinished`. A
 * repeating timer polls for enter-class tips asynchronously, with `m_tipsPending` keeping one
 * request outstanding until `onHttpResponse` clears it. Courseware preview writes the server's
 * answer to a temp file and opens `classroom` through LessonLaunch, keeping its process id.
 * `getH5Url` builds a page address with every value percent-encoded.
 */
#include "zqminilessonmanager.h"

#include "lessonlaunch.h"
#include "lobbyglobals.h"
#include "platform.h"
#include "zqhttpclient.h"

#include <QDebug>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>

namespace {

// The user name of the mini-lesson courseware file.
const char *const kMiniSampleUserName = "miniclass";
// Request id of the asynchronous tips poll.
constexpr int kTipsRequest = 1;

} // namespace

ZQMiniLessonManager::ZQMiniLessonManager(QObject *parent)
    : ZQMiniLessonManager(nullptr, 20000, parent)
{
}

ZQMiniLessonManager::ZQMiniLessonManager(ZQHttpClient *client, int tipsIntervalMs, QObject *parent)
    : QObject(parent)
    , m_client(client ? client : ZQHttpClient::instance())
    , m_requestTimer(new QTimer(this))
    , m_tipsTimer(new QTimer(this))
{
    // Single-shot 15 s timer whose timeout is re-emitted as `requestTimerOut`.
    m_requestTimer->setSingleShot(true);
    m_requestTimer->setInterval(15000);
    connect(m_requestTimer, &QTimer::timeout, this, &ZQMiniLessonManager::enterClassTimerOut);
    connect(m_client, &ZQHttpClient::onTimerOut, this, &ZQMiniLessonManager::requestTimerOut);
    connect(m_tipsTimer, &QTimer::timeout, this, &ZQMiniLessonManager::getEnterClassTips);
    m_tipsTimer->start(tipsIntervalMs);
}

ZQMiniLessonManager::~ZQMiniLessonManager()
{
    // Withdraws this object from the client, which was handed it as the handler of the tips
    // request in `jsonGetAsync`.
    m_client->forgetHandler(this);
}

Signing::Params ZQMiniLessonManager::commonParams()
{
    const LobbyGlobals &globals = LobbyGlobals::instance();
    Signing::Params params{{QStringLiteral("appVersion"), globals.appVersion},
                           {QStringLiteral("timestamp"), Signing::timestamp()},
                           {QStringLiteral("apiVersion"), globals.apiVersion}};
    // Signed after all three keys are in, with a fresh timestamp on every call, so each request
    // carries its own signature.
    ZQHttpClient::addSign(params);
    return params;
}

QJsonObject ZQMiniLessonManager::request(const QString &path)
{
    const Signing::Params params = commonParams();
    // `getRunUrl(1)` runs before `miniUrl()` is read, here and in every other request path.
    m_client->getRunUrl(1);
    const QByteArray body = m_client->jsonGet(m_client->miniUrl() + path, params);
    // A failed or non-JSON body gives an empty object, which is still emitted to the screens.
    return QJsonDocument::fromJson(body).object();
}

void ZQMiniLessonManager::getMiniLessonList(QString page, QString pageSize)
{
    const QJsonObject answer = request(QStringLiteral("/marketing/app/api/s/course/list?page=%1&pageSize=%2").arg(page, pageSize));
    qDebug() << "ZQMiniLessonManager::getMiniLessonList" << answer.value(QLatin1String("result"));
    emit studentLessonInfoChanged(answer);
    emit lodingFinished();
}

void ZQMiniLessonManager::getMiniLessonItemInfo(QString lessonId)
{
    emit studentLesonListInfoChanged(request(QStringLiteral("/marketing/app/api/s/course/info?courseId=") + lessonId));
    emit lodingFinished();
}

void ZQMiniLessonManager::getMiniLessonMyLesson(QString page, QString pageSize)
{
    // The screens always show every class on one page.
    Q_UNUSED(page)
    Q_UNUSED(pageSize)
    const QJsonObject answer = request(QStringLiteral("/marketing/app/api/s/myclass?page=1&pageSize=-1"));
    qDebug() << "ZQMiniLessonManager::getMiniLessonMyLesson" << answer.value(QLatin1String("result"));
    emit myMiniLessonInfoChanged(answer);
    emit lodingFinished();
}

QJsonObject ZQMiniLessonManager::getMiniLessonMyLessonItemInfo(QString planId, QString type)
{
    QJsonObject answer = request(QStringLiteral("/marketing/app/api/s/catalogs?classId=%1&type=%2").arg(planId, type));
    // The type is echoed into the answer, so a screen holding several catalogs can tell them
    // apart. Example: "2" gives requestType 2; a non-numeric type gives 0.
    answer.insert(QStringLiteral("requestType"), type.toInt());
    emit myMiniLessonItemInfoChanged(answer, type.toInt());
    emit lodingFinished();
    return answer;
}

QJsonObject ZQMiniLessonManager::getEnterClass(QString planId, QString handleStatus)
{
    const QJsonObject answer = request(
        QStringLiteral("/marketing/app/api/s/catalog/go?executionPlanId=%1&handleStatus=%2").arg(planId, handleStatus));
    qDebug() << "ZQMiniLessonManager::getEnterClass" << answer.value(QLatin1String("result"));
    emit lodingFinished();
    return answer;
}

QJsonObject ZQMiniLessonManager::tipsFrom(const QJsonObject &answer)
{
    const QJsonObject data = answer.value(QLatin1String("data")).toObject();
    // Normalises the fields: a numeric plan id 345 becomes "345" and a status "3" becomes 3.
    // Missing fields give "" and 0.
    return QJsonObject{{QStringLiteral("isShow"), data.value(QLatin1String("isShow"))},
                       {QStringLiteral("executionPlanId"), data.value(QLatin1String("executionPlanId")).toVariant().toString()},
                       {QStringLiteral("handleStatus"), data.value(QLatin1String("handleStatus")).toVariant().toInt()}};
}

QJsonObject ZQMiniLessonManager::getDoHomeWorkTips(QString classId)
{
    // Unlike the polled tips, this request is synchronous and names the class and type=1.
    return tipsFrom(request(QStringLiteral("/marketing/app/api/s/notice/class?type=1&classId=%1").arg(classId)));
}

void ZQMiniLessonManager::getEnterClassTips()
{
    // Polled every 20 s while the student works: sent asynchronously, so the
    // window never waits for it, and never twice at once.
    if (m_tipsPending)
        return;
    // Cleared only when `onHttpResponse` receives the `kTipsRequest` reply; until then, every
    // timer tick returns here.
    m_tipsPending = true;
    m_client->getRunUrl(1);
    m_client->jsonGetAsync(m_client->miniUrl() + QStringLiteral("/marketing/app/api/s/notice/class"), commonParams(),
                           this, kTipsRequest);
}

void ZQMiniLessonManager::enterClassTimerOut()
{
    emit requestTimerOut();
}

void ZQMiniLessonManager::getLookCourse(QString executionPlanId)
{
    const LobbyGlobals &globals = LobbyGlobals::instance();
    const Signing::Params params = commonParams();
    m_client->getRunUrl(1);
    const QByteArray body = m_client->jsonGet(
        m_client->miniUrl() + QStringLiteral("/marketing/app/api/s/catalog/preview/courseware?executionPlanId=%1").arg(executionPlanId),
        params);
    qDebug() << "ZQMiniLessonManager::getLookCourse" << executionPlanId << body.size();
    // The server's answer is written to miniCourware.ini before `openCourseware` runs.
    LessonLaunch::writeFile(Platform::tempDirectory() + QStringLiteral("miniCourware.ini"), body);

    LessonLaunch::CoursewareValues values;
    values.password = globals.typedPassword;
    values.apiVersion = globals.apiVersion;
    values.appVersion = globals.appVersion;
    values.deviceInfo = globals.deviceInfo;
    values.userId = globals.userId;
    values.token = globals.token;
    values.lessonId = executionPlanId;
    values.userName = QLatin1String(kMiniSampleUserName);
    values.address = m_client->fallbackClassroomAddress();
    values.miniClass = true;
    QString message;
    // On failure, a box is shown only when LessonLaunch supplied a message. `m_classroomPid` is
    // passed so the opened program's id is kept.
    if (!LessonLaunch::openCourseware(values, &message, &m_classroomPid) && !message.isEmpty())
        emit sigMessageBoxInfo(message);
}

QString ZQMiniLessonManager::getH5Url(QString executionPlanId, QString handleStatus, QString className, QString title)
{
    m_client->getRunUrl(1);
    // Each value percent-encoded: a title holding "&", "=", "#" or "%" stays one
    // value and cannot add or change a parameter of the page.
    const auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    // Example: the title "A&B" is sent as "A%26B".
    const QString url = m_client->miniH5()
                        + QStringLiteral("?executionPlanId=%1&handleStatus=%2&token=%3&className=%4&title=%5")
                              .arg(encoded(executionPlanId), encoded(handleStatus),
                                   encoded(LobbyGlobals::instance().token), encoded(className), encoded(title));
    qDebug() << "getH5Url(" << url;
    return url;
}

void ZQMiniLessonManager::onHttpResponse(int requestId, const QString &answer)
{
    // Replies for any other request id are ignored and leave the pending flag set.
    if (requestId != kTipsRequest)
        return;
    m_tipsPending = false;
    // An unparsable answer gives an empty object, so the tips carry "" and 0, and the screens are
    // still told loading finished.
    emit enterClassTips(tipsFrom(QJsonDocument::fromJson(answer.toUtf8()).object()));
    emit lodingFinished();
}
