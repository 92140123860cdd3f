#pragma once

#include <QString>

// Process-wide values of the lobby, shared by all its services.
struct LobbyGlobals
{
    QString exePath;
    QString exeName;
    QString apiVersion = QStringLiteral("2.4");
    QString appVersion = QStringLiteral("4.01.13.131");
    QString versionCode;
    bool isStageEnvironment = false;
    bool isPublicTest = false;
    QString environmentTag;                // "pre", "stage", "dev" or empty
    QString token;
    QString userId;
    QString userName;
    QString location = QStringLiteral("0,0");

    static LobbyGlobals &instance();
};

// "4.01.13.131" -> "40113": major, then minor and patch as two digits each.
QString versionCodeFor(const QString &appVersion);
