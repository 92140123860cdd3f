/*
 * Registers the lobby's own QML types and the types that register themselves. Each gets version
 * 1.0 under a module named like the type. This must run before the engine loads any QML that
 * imports them.
 */
#include "lobbyqmltypes.h"

#include "services/passwordrule.h"
#include "services/zqaccountmanageradapter.h"
#include "services/zqlessonmanageradapter.h"
#include "services/zqmassgeremindmanager.h"
#include "services/zqminilessonmanager.h"
#include "weburlchecker.h"

#include <QtQml>

void registerLobbyQmlTypes()
{
    qmlRegisterType<ZQAccountManagerAdapter>("ZQAccountManagerAdapter", 1, 0, "ZQAccountManagerAdapter");
    qmlRegisterType<ZQMassgeRemindManager>("ZQMassgeRemindManager", 1, 0, "ZQMassgeRemindManager");
    qmlRegisterType<ZQLessonManagerAdapter>("ZQLessonManagerAdapter", 1, 0, "ZQLessonManagerAdapter");
    // "ZQdevicetesting" 1.1 and "PingThreadManagerAdapter" 1.0 are registered with their classes.
    qmlRegisterType<ZQMiniLessonManager>("ZQMiniLessonManager", 1, 0, "ZQMiniLessonManager");
    WebUrlChecker::registerQmlType();
    PasswordRules::registerQmlType();
}
