#pragma once

#include "webservice.h"

// The lobby's side of the sandbox's web service: the classroom server look-up
// in its three answer types, the HTTP-DNS resolver with DES-protected query
// and answer, IP location, the update download, the lesson entry with its
// start flag, and the mini-lesson class list behind a redirect.
namespace LobbyEndpoints {

// Adds the lobby's rows to table; a row of the same path is replaced.
void addTo(QList<WebService::Endpoint> &table);

// How "/server/getCloudServerIp" answers for service: 2 (default) the first
// classroom listener's address, 1 a host name that only the HTTP-DNS resolver
// knows, anything else a type the lobby meets with its fallback server.
void setCloudServerType(const WebService *service, int type);
int cloudServerType(const WebService *service);

// The host name handed out with type 1, resolved to 127.0.0.1.
inline constexpr const char *kDnsHostName = "classroom.sandbox.qiro";
// The rectangle the IP-location service reports.
inline constexpr const char *kLocationRectangle = "116.0,39.0;117.0,40.0";
// The private key the IP-location service checks "sig" with.
inline constexpr const char *kLocationPrivateKey = "e1c47a0b9d3f582e6a1b0c7d4f9e2a65";

} // namespace LobbyEndpoints
