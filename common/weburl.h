#pragma once

#include <QString>

class QUrl;

// Addresses a server names (pictures, courseware, recordings, media) are
// fetched only from the web: "http" or "https" with a host. Anything else
// (file:, qrc:, data:, ftp:, a relative path) would let a server make the
// program read local files or resources.
namespace WebUrl {

bool isAllowed(const QUrl &url);
bool isAllowed(const QString &url);

} // namespace WebUrl
