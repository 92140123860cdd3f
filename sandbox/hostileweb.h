#pragma once

#include "webservice.h"

#include <QStringList>

// A hostile web service for the programs' trust-boundary tests: each kind
// replaces a few endpoints of a running WebService with answers a broken or
// malicious service could give. The rest of the service keeps answering
// normally, so a program gets as far as the hostile answer.
namespace HostileWeb {

// Where each kind strikes.
//  "traversal-number"  recordings whose "number" climbs out of the replay folder
//  "traversal-start"   lessons whose "startTime" climbs out of the Qiro folder
//  "file-url"          an update (and a redirect) pointing at a local file
//  "bomb"              answers compressed from far more bytes than any cap
//  "huge"              answers and downloads announcing and sending endless bytes
//  "stall"             answers and downloads that stop half-way and stay silent
//  "cut-off"           downloads that end before their announced length
//  "markup"            texts holding rich-text markup and remote pictures
QStringList kinds();

// The body of a "bomb" answer (built once, on first use: building it takes a
// moment and, for that moment, kBombBytes of memory).
QByteArray bombBody();

// Installs kind on service; false for an unknown kind. The update check then
// reports a newer version whose download is hostile (for the download kinds).
bool install(WebService &service, const QString &kind);

// The path outside every program folder that the traversal kinds aim at:
// relative to the user's home ("victim/owned").
inline constexpr const char *kTraversalTarget = "victim/owned";
// How long "stall" keeps its connections silent.
inline constexpr int kStallMs = 60000;
// Bytes "huge" announces.
inline constexpr qint64 kHugeBytes = qint64(8) * 1024 * 1024 * 1024;
// Bytes a "bomb" answer decompresses to.
inline constexpr int kBombBytes = 96 * 1024 * 1024;

} // namespace HostileWeb
