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
