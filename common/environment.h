#pragma once

#include <QMap>
#include <QString>

// Environment selection from the installation file "Dazod.dll" (an INI file
// beside the program): which API and study bases, mini-class bases and web
// pages a program talks to.
namespace Environment {

inline constexpr const char *kFileName = "Dazod.dll";
// Production bases, used when the file names none.
inline constexpr const char *kProductionApiBase = "api.qiro.com/v2.4";
inline constexpr const char *kProductionStudyBase = "study.qiro.com";
inline constexpr const char *kMiniClassApiHost = "mini.qiro.com";
inline constexpr const char *kMiniClassWebHost = "minih5.qiro.com";
inline constexpr const char *kApiHost = "api.qiro.com";
inline constexpr const char *kStudyHost = "study.qiro.com";

enum UrlType { StudyBase = 0, ApiBase = 1 };

// Keys of the nine web pages in group "V2.4", in the order of the lobby's
// context properties.
const QStringList &webPageKeys();

struct Selection
{
    bool fileExists = false;
    int type = -1;                 // 1 production, 0 test, anything else: none
    bool isStageEnvironment = false;
    bool isPublicTest = false;
    QString tag;                   // "pre", "stage", "dev" or empty
    QString webPrefix;             // "http://", "http://pre-", ...
    QString base;                  // without scheme; the production API base when empty
    QString miniUrl;
    QString miniH5;
    QMap<QString, QString> webPages; // key of webPageKeys() -> prefix + value
};

Selection select(const QString &filePath, int urlType);
// select(), for the programs: without the file they cannot reach any service,
// so a missing file is reported to the user and ends the program (exit code 1).
Selection selectRequired(const QString &filePath, int urlType);

// Rewrites the file for another environment: netType 1 production, 0 test
// ("stage-", "pre-" or "dev-" in stageInfo). Other values write nothing.
bool writeStage(const QString &filePath, int netType, const QString &stageInfo);

} // namespace Environment
