#pragma once

#include "signing.h"

#include <QString>

class StudentData;
class ZQHttpClient;

// Reports the lesson's topics (the exercise questions worked on in class) to
// the web service: which topic is open or closed, and content sent for a
// topic. Each report is one signed form POST through the classroom's HTTP
// client, to the API host, waited for within the client's time limit.
class TopicReport
{
public:
    static constexpr const char *kReportPath = "/lesson/sendTopicContent";
    static constexpr const char *kContentPath = "/lesson/setSendTopicContent";

    // client and data not owned; apiHost: the client's API host unless given.
    TopicReport(ZQHttpClient *client, const StudentData *data, const QString &apiHost = QString());

    // A topic's tags and names, and whether it is now open ("1") or closed ("0").
    bool sendTopicContent(const QString &tags, const QString &names, bool status);
    // Content sent for a topic, three values passed through unchanged.
    bool setSendTopicContent(const QString &param1, const QString &param2, const QString &param3);

    // The fields of each report before token, timestamp and sign are added.
    Signing::Params reportFields(const QString &tags, const QString &names, bool status) const;
    Signing::Params contentFields(const QString &param1, const QString &param2, const QString &param3) const;

private:
    // Adds token, timestamp and sign, posts, and logs an unsuccessful answer
    // with failureLine; true when the answer's "result" is "success".
    bool post(const char *path, Signing::Params params, const char *failureLine);
    Signing::Params lessonFields() const;

    ZQHttpClient *m_client;
    const StudentData *m_data;
    QString m_apiHost;
};
