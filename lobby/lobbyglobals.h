#pragma once

#include "qiroversion.h"

#include <QString>

// Process-wide values of the lobby, shared by all its services.
struct LobbyGlobals
{
    QString exePath;
    QString exeName;
    QString apiVersion = QStringLiteral("2.4");
    QString appVersion = QStringLiteral(QIRO_VERSION_TEXT); // "4.01.13.131", from the project version
    QString versionCode;
    bool isStageEnvironment = false;
    bool isPublicTest = false;
    QString environmentTag;                // "pre", "stage", "dev" or empty
    // Account values of the last successful login.
    QString token;
    QString userId;
    QString userName;                      // display name
    QString nickName;
    QString headPicture;
    QString serverPassword;                // as the service sends it ("MD5Pwd" of the launch files)
    QString mobileNo;
    QString loginName;                     // the user name typed at login
    QString loginTime;                     // "yyyy-MM-dd hh:mm:ss"
    QString typedPassword;                 // of the last login call, success or not
    QString location = QStringLiteral("0,0"); // "longitude,latitude"
    QString deviceInfo;
    QString evaluationId;
    bool isStudent = false;                // user type chosen by the interface

    static LobbyGlobals &instance();
};

// "4.01.13.131" -> "40113": major, then minor and patch as two digits each.
QString versionCodeFor(const QString &appVersion);
