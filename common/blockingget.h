#pragma once

#include "blockingrequest.h"

#include <QByteArray>
#include <QMap>
#include <QUrl>

// The blocking GET both programs use: given headers, an optional time limit,
// and the redirect rule of the web service (a 302 answer is followed once; a
// second 302 is returned as it is).
namespace BlockingGet {

struct Options
{
    QMap<QByteArray, QByteArray> headers;
    int timeoutMs = 0;            // <= 0: no limit
    bool followOneRedirect = false;
    bool bodyOnError = false;     // keep what was read when the reply failed
};

BlockingResult get(const QUrl &url, const Options &options);

} // namespace BlockingGet
