#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The web-address rule of common/weburl for QML, as the singleton "WebUrl"
// (module "WebUrl" 1.0): WebUrl.allowed(url), and WebUrl.orEmpty(url) for an
// image or media source (an empty source loads nothing).
class WebUrlChecker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE bool allowed(const QVariant &url) const;
    // url, trimmed, when it may be loaded; else "".
    Q_INVOKABLE QString orEmpty(const QVariant &url) const;

    // Registers the singleton; both programs call it with their other types.
    static void registerQmlType();
};
