/*
 * Each operation builds its parameter map and sends it through call, which points it at the
 * homework service's "/api/homework/" path, or straight through post for the one request served
 * elsewhere. post adds the optional userType and appVersion fields that the Extra bits ask for,
 * then the token and a timestamp, and signs the whole map before a blocking form POST. Each answer
 * is tested with answerSucceeded. On failure the method logs its tag with the raw answer and
 * returns an empty object, an empty array or false. The only state is the client pointer.
 */
#include "zqhomeworkmanageradapter.h"

#include "blockingrequest.h"
#include "shell/studentdata.h"
#include "zqhttpclient.h"

#include <QDebug>

namespace {

// Every form value is a string, so integer arguments pass through this as decimal text.
QString text(int value) { return QString::number(value); }

} // namespace

ZQHomeWorkManagerAdapter::ZQHomeWorkManagerAdapter(QObject *parent)
    : ZQHomeWorkManagerAdapter(nullptr, parent)
{
}

// The client is borrowed, not owned; a null argument falls back to the shared instance.
ZQHomeWorkManagerAdapter::ZQHomeWorkManagerAdapter(ZQHttpClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client ? client : ZQHttpClient::instance())
{
}

// extras is a bit mask of Extra values: UserType | AppVersion (3) adds both fields, None (0) adds
// neither.
QByteArray ZQHomeWorkManagerAdapter::post(const QString &url, Signing::Params params, int extras)
{
    const StudentData *data = StudentData::instance();
    if (extras & UserType)
        params.insert(QStringLiteral("userType"), QStringLiteral("TEA"));
    if (extras & AppVersion)
        params.insert(QStringLiteral("appVersion"), data->m_appVersion);
    // The sign is inserted last so that the signature covers the token, the timestamp and every
    // field added above; any field inserted after it would fall outside the signature.
    params.insert(QStringLiteral("token"), data->m_token);
    params.insert(QStringLiteral("timestamp"), Signing::timestamp());
    params.insert(QStringLiteral("sign"), Signing::signature(params));
    return m_client->postForm(url, params);
}

// The operation name is appended after the service base and "/api/homework/", so "getAnswerCard"
// is posted to that base followed by "/api/homework/getAnswerCard".
QByteArray ZQHomeWorkManagerAdapter::call(const QString &operation, Signing::Params params, int extras)
{
    return post(m_client->homeworkBase() + QStringLiteral("/api/homework/") + operation, std::move(params), extras);
}

// Returns only the answer's "data" member as an object. A "data" that is not an object also yields
// an empty object, so callers cannot tell it apart from a failure.
QJsonObject ZQHomeWorkManagerAdapter::dataObject(const QByteArray &answer, const char *failureLine)
{
    if (answerSucceeded(answer))
        return answerObject(answer).value(QLatin1String("data")).toObject();
    qDebug().noquote() << failureLine << answer;
    return QJsonObject();
}

// Unlike the other reads, this returns the whole answer object, not its "data". pageIndex goes
// through toInt, so "03" is sent as "3" and non-numeric text as "0". The page size is fixed at 10.
QJsonObject ZQHomeWorkManagerAdapter::getLessonWorkList(QString pageIndex, QString lessonWorkStatus)
{
    // The list lives on the API host, not on the homework service.
    const QByteArray answer = post(QStringLiteral("http://") + m_client->getRunUrl(1) + QStringLiteral("/homework/getLessonWorkList"),
                                   {{QStringLiteral("pageIndex"), text(pageIndex.toInt())},
                                    {QStringLiteral("pageSize"), QStringLiteral("10")},
                                    {QStringLiteral("lessonWorkStatus"), lessonWorkStatus}},
                                   UserType | AppVersion);
    if (!answerSucceeded(answer)) {
        qDebug().noquote() << "ZQHomeWorkManagerAdapter::getLessonWorkList" << answer;
        return QJsonObject();
    }
    return answerObject(answer);
}

// Sent with None: only the token, the timestamp and the sign accompany the id.
QJsonObject ZQHomeWorkManagerAdapter::getAnswerCard(QString lessonWorkId)
{
    return dataObject(call(QStringLiteral("getAnswerCard"), {{QStringLiteral("lessonWorkId"), lessonWorkId}}, None),
                      "ZQHomeWorkManagerAdapter::getAnswerCard::dataObj");
}

// orderNumber goes out as decimal text, e.g. 4 becomes "4".
QJsonObject ZQHomeWorkManagerAdapter::getDetailByOne(QString lessonWorkId, int orderNumber)
{
    return dataObject(call(QStringLiteral("getDetailByOne"),
                           {{QStringLiteral("lessonWorkId"), lessonWorkId}, {QStringLiteral("orderNumber"), text(orderNumber)}},
                           UserType | AppVersion),
                      "ZQHomeWorkManagerAdapter::getDetailByOne::Fail");
}

// There are no fields beyond the extras and the signing ones. A failure returns an empty array,
// the same value as an empty reason list.
QJsonArray ZQHomeWorkManagerAdapter::getErrReason()
{
    const QByteArray answer = call(QStringLiteral("getErrReason"), {}, UserType | AppVersion);
    if (answerSucceeded(answer))
        return answerObject(answer).value(QLatin1String("data")).toArray();
    qDebug().noquote() << "ZQHomeWorkManagerAdapter::getErrReason::Fail" << answer;
    return QJsonArray();
}

// Success is judged from the answer's result alone; its "data" is not read.
bool ZQHomeWorkManagerAdapter::getFinishLessonWork(QString lessonWorkId)
{
    const QByteArray answer = call(QStringLiteral("finishLessonWork"), {{QStringLiteral("lessonWorkId"), lessonWorkId}},
                                   UserType | AppVersion);
    if (answerSucceeded(answer))
        return true;
    qDebug().noquote() << "ZQHomeWorkManagerAdapter::getFinishLessonWork::dataObj" << answer;
    return false;
}

QJsonObject ZQHomeWorkManagerAdapter::getHomeworkDetailList(QString lessonWorkId)
{
    return dataObject(call(QStringLiteral("getHomeworkDetailList"), {{QStringLiteral("lessonWorkId"), lessonWorkId}},
                           UserType | AppVersion),
                      "ZQHomeWorkManagerAdapter::getHomeworkDetailList::Fail");
}

// Returns false both on failure and when "data" is false. A "data" that is not a boolean also
// reads as false.
bool ZQHomeWorkManagerAdapter::getIsCommented(QString lessonWorkId)
{
    const QByteArray answer = call(QStringLiteral("isCommented"), {{QStringLiteral("lessonWorkId"), lessonWorkId}},
                                   UserType | AppVersion);
    if (answerSucceeded(answer))
        return answerObject(answer).value(QLatin1String("data")).toBool();
    qDebug().noquote() << "ZQHomeWorkManagerAdapter::getIsCommented::Fail" << answer;
    return false;
}

QJsonObject ZQHomeWorkManagerAdapter::getQuestionStatus(QString lessonWorkId)
{
    return dataObject(call(QStringLiteral("getQuestionStatus"), {{QStringLiteral("lessonWorkId"), lessonWorkId}}, None),
                      "ZQHomeWorkManagerAdapter::getQuestionStatus::Fail");
}

// The same pattern as getIsCommented: a failed request and an unfinished student both give false.
bool ZQHomeWorkManagerAdapter::getStudentIsFinish(QString lessonWorkId)
{
    const QByteArray answer = call(QStringLiteral("isFinish"), {{QStringLiteral("lessonWorkId"), lessonWorkId}},
                                   UserType | AppVersion);
    if (answerSucceeded(answer))
        return answerObject(answer).value(QLatin1String("data")).toBool();
    qDebug().noquote() << "ZQHomeWorkManagerAdapter::getStudentIsFinish::Fail" << answer;
    return false;
}

// This save sends only appVersion, without userType. Success uses the ResultText test rather than
// the default one. useTime is normalised through toInt, so "12.5" or "abc" is sent as "0".
bool ZQHomeWorkManagerAdapter::saveStudentAnswer(QString lessonWorkId, QString questionId, QString studentAnswer,
                                                 QString useTime, QString photos, QString writeImages)
{
    const QByteArray answer = call(QStringLiteral("saveStudentAnswer"),
                                   {{QStringLiteral("lessonWorkId"), lessonWorkId},
                                    {QStringLiteral("questionId"), questionId},
                                    {QStringLiteral("studentAnswer"), studentAnswer},
                                    {QStringLiteral("useTime"), text(useTime.toInt())},
                                    {QStringLiteral("photos"), photos},
                                    {QStringLiteral("writeImages"), writeImages}},
                                   AppVersion);
    if (answerSucceeded(answer, AnswerTest::ResultText))
        return true;
    qDebug().noquote() << "ZQHomeWorkManagerAdapter::saveStudentAnswer" << answer;
    return false;
}

bool ZQHomeWorkManagerAdapter::saveTeacherComment(QString lessonWorkId, QString questionId, QString childQuestionId,
                                                  QString remarkUrl, int errorType, QString teacherImages,
                                                  QString originImages, int questionStatus, double score)
{
    const QByteArray answer = call(QStringLiteral("saveTeacherComment"),
                                   {{QStringLiteral("lessonWorkId"), lessonWorkId},
                                    {QStringLiteral("questionId"), questionId},
                                    {QStringLiteral("childQuestionId"), childQuestionId},
                                    {QStringLiteral("remarkUrl"), remarkUrl},
                                    {QStringLiteral("errorType"), text(errorType)},
                                    {QStringLiteral("teacherImages"), teacherImages},
                                    {QStringLiteral("originImages"), originImages},
                                    {QStringLiteral("questionStatus"), text(questionStatus)},
                                    {QStringLiteral("score"), QString::number(score)}},
                                   UserType | AppVersion);
    if (answerSucceeded(answer))
        return true;
    qDebug().noquote() << "===ZQHomeWorkManagerAdapter::saveTeacherComment::Fail" << answer;
    return false;
}

// Sent with None and tested with ResultText, like saveStudentAnswer's test.
bool ZQHomeWorkManagerAdapter::updateLessonWorkStatus(QString lessonWorkId)
{
    const QByteArray answer = call(QStringLiteral("updateLessonWorkStatus"), {{QStringLiteral("lessonWorkId"), lessonWorkId}}, None);
    if (answerSucceeded(answer, AnswerTest::ResultText))
        return true;
    qDebug().noquote() << "ZQHomeWorkManagerAdapter::updateLessonWorkStatus" << answer;
    return false;
}

// Only userType is added here, and success uses the ResultText test.
bool ZQHomeWorkManagerAdapter::updateReaded(QString lessonWorkId)
{
    const QByteArray answer = call(QStringLiteral("updateReaded"), {{QStringLiteral("lessonWorkId"), lessonWorkId}}, UserType);
    if (answerSucceeded(answer, AnswerTest::ResultText))
        return true;
    qDebug().noquote() << "ZQHomeWorkManagerAdapter::updateReaded::Fail" << answer;
    return false;
}
