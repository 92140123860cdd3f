#pragma once

#include <QString>
#include <QtGlobal>

// The lobby's diagnostics at start-up: the QML type of the network checks,
// and the quality reporter with its "appLanuch" event.
namespace LobbyDiagnostics {

void registerQmlTypes();
// Initialises the reporter (user type "stu") and reports the launch, which
// took launchSeconds whole seconds.
void reportLaunch(const QString &appVersion, qint64 launchSeconds);

} // namespace LobbyDiagnostics
