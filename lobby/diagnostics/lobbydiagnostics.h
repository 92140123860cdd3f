#pragma once

#include <QString>
#include <QtGlobal>

// The lobby's diagnostics at start-up: the QML type of the network checks,
// and the quality reporter with its "appLanuch" event.
namespace LobbyDiagnostics {

void registerQmlTypes();
// Initialises the reporter with an empty configuration and the user type "stu".
void initReporter();
// Logs, once, which checks the installation has not set up (no network test
// host: no delay check; no collector: no quality reports).
void logSetUp(const QString &environmentFile = QString());
// Reports the launch, which took launchSeconds whole seconds.
void reportLaunch(const QString &appVersion, qint64 launchSeconds);

} // namespace LobbyDiagnostics
