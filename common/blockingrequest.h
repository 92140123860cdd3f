#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>

// The one blocking request loop: the caller waits in a nested event loop that
// ends on the reply's finished signal or when the time limit runs out.
struct BlockingResult
{
    QByteArray body;             // empty on error or time-out
    bool timedOut = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int httpStatus = 0;
    QUrl redirectTarget;         // the "Location" of a redirect, resolved against the request

    bool ok() const { return !timedOut && error == QNetworkReply::NoError; }
};

// Takes ownership of reply: it is aborted on time-out and released with
// deleteLater in every case. timeoutMs <= 0 waits without a limit.
// bodyOnError: keep what was read even when the reply failed (requests whose
// callers take whatever arrived).
BlockingResult waitForReply(QNetworkReply *reply, int timeoutMs, bool bodyOnError = false);

// ---- Signed requests and their answers ------------------------------------
#include "signing.h"

#include <QJsonObject>

class QNetworkAccessManager;
class QHttpMultiPart;

// How a service tells success in its answer.
enum class AnswerTest {
    ResultField,      // a JSON object whose "result" in lower case is "success"
    ResultText,       // the raw text "result":"success" (quotes included, no blanks)
    ResultAndMessage, // ResultField, and "message" in upper case is "SUCCESS"
};

// The body as a JSON object; empty when it is not one.
QJsonObject answerObject(const QByteArray &body);
bool answerSucceeded(const QByteArray &body, AnswerTest test = AnswerTest::ResultField);

// One signed POST: the signed parameter text goes either into the URL after
// url (Query, the body is then the given multipart or nothing) or into an
// "application/x-www-form-urlencoded" body (Form).
struct SignedPost
{
    enum Style { Query, Form };
    QString url;
    Signing::Params params;
    Style style = Form;
    Signing::TextBytes encoding = Signing::TextBytes::Utf8;
    int timeoutMs = 0;                   // <= 0: no limit
    QHttpMultiPart *multiPart = nullptr; // Query only; owned by the reply once sent
};

// The urlencoded body of a Form post: the pairs in key order and "&sign=" +
// upper-case MD5 of the plain parameter text. Values holding "&", "=", "%" or
// "+" are percent-encoded there (and only those characters), so free text
// reaches the service unchanged; for other values the body is the signed
// text itself.
QByteArray signedFormBody(const Signing::Params &params, Signing::TextBytes encoding);
// The URL a SignedPost goes to: the signed text follows it for Query.
QString signedPostUrl(const SignedPost &post);
// Sends and waits (waitForReply); the manager must outlive the call.
BlockingResult postSigned(QNetworkAccessManager &manager, const SignedPost &post);
