#include "weburl.h"

#include <QUrl>

namespace WebUrl {

bool isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();   // QUrl keeps schemes in lower case
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isAllowed(const QString &url)
{
    return isAllowed(QUrl(url.trimmed()));
}

} // namespace WebUrl
