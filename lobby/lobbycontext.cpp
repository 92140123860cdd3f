/*
 * Publishes the lobby's startup values as properties of a QML context; it must run before the root
 * QML is loaded, because the screens read these names as soon as they are created.
 */
#include "lobbycontext.h"

#include "environment.h"
#include "lobbyglobals.h"
#include "services/zqhttpclient.h"

#include <QQmlContext>

void setLobbyContextProperties(QQmlContext *context, ZQHttpClient *client, const QJsonObject &version,
                               const QJsonArray &userInfo)
{
    const LobbyGlobals &globals = LobbyGlobals::instance();
    context->setContextProperty(QStringLiteral("isStageEnvironment"), globals.isStageEnvironment);
    static const char *const urlProperties[] = {
        "URL_ForgetPassword", "URL_SignUp", "URL_LiveLesson", "URL_ClassroomReport", "URL_Plan",
        "URL_SqReport", "URL_MyLive", "URL_MiniClassOrderList", "URL_MiniClassHomePage"};
    // Property names pair with the environment's page keys by position, so both lists must stay in
    // the same order.
    const QStringList &pageKeys = Environment::webPageKeys();
    for (int i = 0; i < pageKeys.size(); ++i)
        context->setContextProperty(QLatin1String(urlProperties[i]), client->webPageUrl(pageKeys.at(i)));
    context->setContextProperty(QStringLiteral("version"), version);
    context->setContextProperty(QStringLiteral("appversion"), globals.appVersion);
    context->setContextProperty(QStringLiteral("userInfo"), userInfo);
}
