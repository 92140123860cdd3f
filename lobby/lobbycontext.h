#pragma once

#include <QJsonArray>
#include <QJsonObject>

class QQmlContext;
class ZQHttpClient;

// The context properties the lobby's screens read, set before the QML is
// loaded: the environment flag, the nine web page addresses, the version
// object of the update check, the application version and the saved-login
// lines.
void setLobbyContextProperties(QQmlContext *context, ZQHttpClient *client, const QJsonObject &version,
                               const QJsonArray &userInfo);
