/*
 * Posts two kinds of topic report as signed forms through the classroom HTTP client. lessonFields
 * supplies the base fields, reportFields and contentFields add each report's own fields, and post
 * adds token, timestamp and sign last.
 */
#include "topicreport.h"

#include "blockingrequest.h"
#include "exercises/zqhttpclient.h"
#include "shell/studentdata.h"

#include <QDebug>

// client is dereferenced here when apiHost is empty and again on every post, so it must not be
// null.
TopicReport::TopicReport(ZQHttpClient *client, const StudentData *data, const QString &apiHost)
    : m_client(client)
    , m_data(data)
    , m_apiHost(apiHost.isEmpty() ? client->apiHost() : apiHost)
{
}

Signing::Params TopicReport::lessonFields() const
{
    return {{QStringLiteral("lessonId"), m_data->m_lessonId},
            {QStringLiteral("userId"), m_data->m_selfUser.id},
            {QStringLiteral("userType"), QStringLiteral("TEA")},
            {QStringLiteral("apiVersion"), m_data->m_apiVersion},
            {QStringLiteral("appVersion"), m_data->m_appVersion}};
}

Signing::Params TopicReport::reportFields(const QString &tags, const QString &names, bool status) const
{
    Signing::Params params = lessonFields();
    params.insert(QStringLiteral("tags"), tags);
    params.insert(QStringLiteral("names"), names);
    params.insert(QStringLiteral("status"), status ? QStringLiteral("1") : QStringLiteral("0"));
    return params;
}

Signing::Params TopicReport::contentFields(const QString &param1, const QString &param2, const QString &param3) const
{
    Signing::Params params = lessonFields();
    params.insert(QStringLiteral("param1"), param1);
    params.insert(QStringLiteral("param2"), param2);
    params.insert(QStringLiteral("param3"), param3);
    return params;
}

bool TopicReport::sendTopicContent(const QString &tags, const QString &names, bool status)
{
    return post(kReportPath, reportFields(tags, names, status), "TopicReport::sendTopicContent");
}

bool TopicReport::setSendTopicContent(const QString &param1, const QString &param2, const QString &param3)
{
    return post(kContentPath, contentFields(param1, param2, param3), "TopicReport::setSendTopicContent");
}

bool TopicReport::post(const char *path, Signing::Params params, const char *failureLine)
{
    params.insert(QStringLiteral("token"), m_data->m_token);
    params.insert(QStringLiteral("timestamp"), Signing::timestamp());
    // sign is computed over the map after token and timestamp have been inserted; inserting it
    // earlier would leave those two outside the signed fields.
    params.insert(QStringLiteral("sign"), Signing::signature(params));
    const QByteArray answer = m_client->postForm(QStringLiteral("http://") + m_apiHost + QLatin1String(path), params);
    if (answerSucceeded(answer))
        return true;
    // The log keeps at most 512 bytes of the answer, and an empty answer is shown as "(no
    // answer)".
    qDebug().noquote() << failureLine << (answer.isEmpty() ? QByteArray("(no answer)") : answer.left(512));
    return false;
}
