/*
 * Start-up hooks for the lobby's diagnostics: registering the QML types, setting up the shared
 * quality reporter, logging which checks the settings leave off, and posting the launch event.
 * These functions keep no state of their own; initReporter and reportLaunch both work on the
 * ZQQosManager singleton.
 */
#include "lobbydiagnostics.h"

#include "diagnosticssettings.h"
#include "networkgrading.h"
#include "pingthreadmanageradapter.h"
#include "zqqosmanager.h"

#include <QDebug>
#include <QJsonObject>
#include <QtQml>

namespace LobbyDiagnostics {

void registerQmlTypes()
{
    qmlRegisterType<PingThreadManagerAdapter>("PingThreadManagerAdapter", 1, 0, "PingThreadManagerAdapter");
    NetworkGrading::registerQmlType();
}

void initReporter()
{
    // The empty first argument gives the reporter no configuration text; "stu" is passed as the
    // user type.
    ZQQosManager::instance()->initQosManager(QString(), QStringLiteral("stu"));
}

void logSetUp(const QString &environmentFile)
{
    const DiagnosticsSettings settings = DiagnosticsSettings::read(environmentFile);
    if (settings.netTestHost.isEmpty())
        qDebug() << "LobbyDiagnostics: no network test host (Diagnostics/netTestHost) is set up, the delay check is off";
    // pushUrl is empty whenever the collector value is blank, so this line also covers a file that
    // is missing altogether.
    if (settings.pushUrl().isEmpty())
        qDebug() << "LobbyDiagnostics: no quality collector (Diagnostics/qosCollector) is set up, no reports are sent";
}

void reportLaunch(const QString &appVersion, qint64 launchSeconds)
{
    ZQQosManager *qos = ZQQosManager::instance();
    // launchSeconds goes out as a decimal string, so 12 becomes "12", beside the version under the
    // event name "appLanuch".
    qos->addBePushedMsg(QStringLiteral("appLanuch"),
                        QJsonObject{{QStringLiteral("appVersion"), appVersion},
                                    {QStringLiteral("time"), QString::number(launchSeconds)}});
}

} // namespace LobbyDiagnostics
