#pragma once

#include "blockingrequest.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QUrl>

// The blocking GET both programs use: given headers, limits, and the redirect
// rule of the web service (a 302 answer is followed once; a second 302 is
// returned as it is). Only http and https URLs are fetched, the redirect
// target included.
namespace BlockingGet {

struct Options
{
    QMap<QByteArray, QByteArray> headers;
    // Headers (the sign-in token) sent on to a redirect target only while it
    // stays on the same site (sameSite); elsewhere the redirect is followed
    // without them.
    QList<QByteArray> siteHeaders;
    int timeoutMs = 0;            // overall limit; <= 0: the default one
    int idleMs = TransferLimits::kIdleMs;
    qint64 maxBytes = TransferLimits::kAnswerBytes;
    bool followOneRedirect = false;
    bool bodyOnError = false;     // keep a server's error page
};

// True for http and https URLs with a host.
// True when to is on from's host, or both lie under the same parent domain
// (api.example.com and cdn.example.com, or example.com and cdn.example.com).
// Addresses and one-label names only match themselves.
bool sameSite(const QUrl &from, const QUrl &to);

BlockingResult get(const QUrl &url, const Options &options);

} // namespace BlockingGet
