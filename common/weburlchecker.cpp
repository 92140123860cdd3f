/*
 * Exposes WebUrl::isAllowed to QML as a singleton; both methods first convert the QVariant to
 * text.
 */
#include "weburlchecker.h"

#include "weburl.h"

#include <QQmlEngine>

bool WebUrlChecker::allowed(const QVariant &url) const
{
    return WebUrl::isAllowed(url.toString());
}

QString WebUrlChecker::orEmpty(const QVariant &url) const
{
    // Checked and returned trimmed, so the caller gets exactly the text that passed.
    const QString text = url.toString().trimmed();
    return WebUrl::isAllowed(text) ? text : QString();
}

void WebUrlChecker::registerQmlType()
{
    qmlRegisterSingletonType<WebUrlChecker>("WebUrl", 1, 0, "WebUrl",
                                            [](QQmlEngine *, QJSEngine *) -> QObject * { return new WebUrlChecker; });
}
