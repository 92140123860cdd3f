#include "lobbydiagnostics.h"

#include "pingthreadmanageradapter.h"
#include "zqqosmanager.h"

#include <QJsonObject>
#include <QtQml>

namespace LobbyDiagnostics {

void registerQmlTypes()
{
    qmlRegisterType<PingThreadManagerAdapter>("PingThreadManagerAdapter", 1, 0, "PingThreadManagerAdapter");
}

void reportLaunch(const QString &appVersion, qint64 launchSeconds)
{
    ZQQosManager *qos = ZQQosManager::instance();
    qos->initQosManager(QString(), QStringLiteral("stu"));
    qos->addBePushedMsg(QStringLiteral("appLanuch"),
                        QJsonObject{{QStringLiteral("appVersion"), appVersion},
                                    {QStringLiteral("time"), QString::number(launchSeconds)}});
}

} // namespace LobbyDiagnostics
