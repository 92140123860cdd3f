#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>

// The one blocking request loop: the caller waits in a nested event loop that
// ends on the reply's finished signal or when the time limit runs out.
struct BlockingResult
{
    QByteArray body;             // empty on error, time-out, an oversized or a cut-off answer
    bool timedOut = false;       // the overall or the idle limit struck
    bool tooLarge = false;       // the answer (announced or received) passed its byte cap
    bool incomplete = false;     // fewer bytes arrived than the answer announced
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int httpStatus = 0;
    QUrl redirectTarget;         // the "Location" of a redirect, resolved against the request

    bool ok() const { return !timedOut && !tooLarge && !incomplete && error == QNetworkReply::NoError; }
    // A short text for log lines: "ok", "time-out", "too large", "cut off" or the error.
    QString failure() const;
};

// The limits of one transfer. Every wait has all three: a silent server, an
// endless body or a slow trickle each end it.
struct TransferLimits
{
    // Whole answers of a service (JSON, short texts).
    static constexpr qint64 kAnswerBytes = 4 * 1024 * 1024;
    // Files fetched whole into memory (pictures, trails).
    static constexpr qint64 kFileBytes = 64 * 1024 * 1024;
    static constexpr int kTotalMs = 120000;
    static constexpr int kIdleMs = 30000;

    int totalMs = kTotalMs;          // from sending to the last byte; <= 0: kTotalMs
    int idleMs = kIdleMs;            // longest time without a byte; <= 0: no idle limit beyond totalMs
    qint64 maxBytes = kAnswerBytes;  // body bytes after decoding; <= 0: kAnswerBytes

    static TransferLimits within(int totalMs, qint64 maxBytes = kAnswerBytes, int idleMs = kIdleMs);
};

// Takes ownership of reply: it is aborted on time-out, on passing the byte cap,
// and released with deleteLater in every case. The wait delivers every event,
// user input included, so the window stays responsive; a wait started inside
// another one ends no later than the outer one's limit, so that no wait
// outlives its limits. bodyOnError: keep what was read when the reply failed
// with a server error status (an error page); a cut-off, oversized or timed-out
// body is never kept.
BlockingResult waitForReply(QNetworkReply *reply, const TransferLimits &limits, bool bodyOnError = false);
// timeoutMs <= 0: the default overall limit; the default idle limit and the
// file cap (callers that know what they fetch pass their own limits).
BlockingResult waitForReply(QNetworkReply *reply, int timeoutMs, bool bodyOnError = false);
// The same limits for a reply read asynchronously: it is aborted (its
// finished signal then carries OperationCanceledError) when it passes the byte
// cap, stays silent past the idle limit or outlives the overall limit.
void limitReply(QNetworkReply *reply, const TransferLimits &limits);
// Asks for the answer as it is stored ("Accept-Encoding: identity"). Qt then
// leaves any compressed answer undecoded, so the byte caps count what really
// arrives and a small compressed answer cannot expand into gigabytes in memory
// before the first byte is counted.
void askUncompressed(QNetworkRequest &request);
// How many waits are running on this thread (0 outside any).
int blockingWaitDepth();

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
    int timeoutMs = 0;                   // <= 0: the default overall limit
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
