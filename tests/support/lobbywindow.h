#pragma once

#include "lobbycontext.h"
#include "lobbyglobals.h"
#include "services/zqaccountmanager.h"
#include "services/zqhttpclient.h"

#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// The version object of an update check that found nothing newer.
inline QJsonObject lobbyVersionWithoutUpdate()
{
    return QJsonObject{{QStringLiteral("version"), LobbyGlobals::instance().appVersion},
                       {QStringLiteral("update"), false},
                       {QStringLiteral("status"), 0}};
}

// Loads the lobby's main.qml (from the resources linked into the test) into a
// new engine, with the context properties the program sets; the window once
// it is active and exposed, or null.
inline QQuickWindow *loadLobbyWindow(std::unique_ptr<QQmlApplicationEngine> &engine,
                                     const QJsonObject &version = lobbyVersionWithoutUpdate())
{
    engine = std::make_unique<QQmlApplicationEngine>();
    setLobbyContextProperties(engine->rootContext(), ZQHttpClient::instance(), version,
                              ZQAccountManager::instance()->getUserLoginInfo());
    engine->load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine->rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (!window)
        return nullptr;
    window->requestActivate();
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}
