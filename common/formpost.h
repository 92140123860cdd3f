#pragma once

#include "blockingrequest.h"
#include "signing.h"

#include <QUrl>

class QHttpMultiPart;

// The multipart form POST both programs send to the web service: one
// form-data part per parameter, named by its key, the value's UTF-8 bytes as
// its body.
namespace FormPost {

// A new multi-part (no parent) holding one part per parameter.
QHttpMultiPart *formData(const Signing::Params &params);

// Blocking POST of formData(params) to url with its own network manager.
// timeoutMs <= 0: the default overall limit. The answer is a service's
// answer: it is capped at maxBytes.
BlockingResult post(const QUrl &url, const Signing::Params &params, int timeoutMs,
                    qint64 maxBytes = TransferLimits::kAnswerBytes);

} // namespace FormPost
