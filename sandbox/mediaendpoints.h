#pragma once

#include "webservice.h"

// The classroom's media keys: "/getDynamicKey" (the channel key for the first
// media channel) and "/lesson/getQQSign" (the signature for the second).
// Both are signed forms hashed over Latin-1; the service checks the
// signature and the token before these handlers run.
QList<WebService::Endpoint> mediaEndpoints();

namespace MediaKeys {
// The key the sandbox hands out for a channel and user, and the signature for
// a login key: stable, so tests can predict them.
QString channelKey(const QString &channelName, const QString &userId);
QString mediaSignature(const QString &key);
}
