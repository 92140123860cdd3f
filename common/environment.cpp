/*
 * Reads and writes the INI file that picks the service environment. select turns the type into a
 * base from the Study or V2.4 group, derives a tag and web prefix from that base, and builds the
 * web page URLs. writeStage stores production bases or test-prefixed bases for a later select to
 * read.
 */
#include "environment.h"

#include "usernotice.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>

#include <cstdlib>

namespace Environment {

const QStringList &webPageKeys()
{
    static const QStringList keys = {
        QStringLiteral("stu_ForgetPassword"), QStringLiteral("stu_SignUp"),
        QStringLiteral("stu_LiveLesson"), QStringLiteral("stu_ClassroomReport"),
        QStringLiteral("stu_Plan"), QStringLiteral("stu_SqReport"),
        QStringLiteral("stu_MyLive"), QStringLiteral("stu_miniClassOrderList"),
        QStringLiteral("stu_miniClassMiniHome")};
    return keys;
}

Selection select(const QString &filePath, int urlType)
{
    Selection s;
    s.fileExists = QFileInfo::exists(filePath);
    if (!s.fileExists)
        return s;

    QSettings ini(filePath, QSettings::IniFormat);
    // A missing type reads as -1, which selects no base, so the production API base applies below.
    s.type = ini.value(QStringLiteral("EnvironmentType/type"), -1).toInt();
    s.isPublicTest = ini.value(QStringLiteral("EnvironmentType/isPublic_Test")).toInt() == 1;

    // Any urlType other than StudyBase reads the V2.4 group.
    const QString group = urlType == StudyBase ? QStringLiteral("Study") : QStringLiteral("V2.4");
    if (s.type == 1) {
        s.base = ini.value(group + QStringLiteral("/formal")).toString();
    } else if (s.type == 0) {
        s.isStageEnvironment = true;
        s.base = ini.value(group + QStringLiteral("/stage")).toString();
    }
    s.miniUrl = ini.value(QStringLiteral("MiniClass/miniUrl")).toString();
    s.miniH5 = ini.value(QStringLiteral("MiniClass/miniH5")).toString();

    static const char *const tags[] = {"pre", "stage", "dev"};
    s.webPrefix = QStringLiteral("http://");
    for (const char *tag : tags) {
        const QString marker = QLatin1String(tag) + QLatin1Char('-');
        if (s.base.contains(marker)) {
            s.tag = QLatin1String(tag);
            s.webPrefix = QStringLiteral("http://") + marker;
            break;
        }
    }
    // Page URLs always come from group V2.4, whatever urlType is; a missing key leaves just the
    // prefix.
    for (const QString &key : webPageKeys())
        s.webPages.insert(key, s.webPrefix + ini.value(QStringLiteral("V2.4/") + key).toString());

    // The fallback is applied after tag detection, so a missing base leaves the tag empty.
    if (s.base.isEmpty())
        s.base = QLatin1String(kProductionApiBase);
    return s;
}

Selection selectRequired(const QString &filePath, int urlType)
{
    qDebug() << "ZQHttpClient::getRunUrl" << filePath << urlType;
    Selection selection = select(filePath, urlType);
    if (!selection.fileExists) {
        qDebug() << "ZQHttpClient::getRunUrl file not exist, file: " << filePath;
        UserNotice::critical(UserNotice::productName(), QStringLiteral("文件: %1, 不存在, 程序将退出.").arg(filePath));
        std::exit(1);
    }
    qDebug() << "ZQHttpClient::getRunUrl: " << selection.base;
    return selection;
}

bool writeStage(const QString &filePath, int netType, const QString &stageInfo)
{
    if (netType != 0 && netType != 1)
        return false;
    QSettings ini(filePath, QSettings::IniFormat);
    // Both mini-class URLs take stageInfo as their prefix for either netType, so a production
    // write with a non-empty stageInfo still prefixes the mini hosts.
    const QString miniUrl = QStringLiteral("https://") + stageInfo + QLatin1String(kMiniClassApiHost) + QStringLiteral("/v1.0.0");
    const QString miniH5 = QStringLiteral("http://") + stageInfo + QLatin1String(kMiniClassWebHost) + QStringLiteral("/classAssignment");
    if (netType == 1) {
        ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
        ini.setValue(QStringLiteral("V2.4/formal"), QLatin1String(kProductionApiBase));
        ini.setValue(QStringLiteral("Study/formal"), QLatin1String(kProductionStudyBase));
    } else {
        ini.setValue(QStringLiteral("EnvironmentType/type"), 0);
        // With stageInfo "pre-", this stores "pre-" + the API host + "/v2.4", which select later
        // reads as tag "pre".
        ini.setValue(QStringLiteral("V2.4/stage"), stageInfo + QLatin1String(kApiHost) + QStringLiteral("/v2.4"));
        ini.setValue(QStringLiteral("Study/stage"), stageInfo + QLatin1String(kStudyHost));
    }
    ini.setValue(QStringLiteral("MiniClass/miniUrl"), miniUrl);
    ini.setValue(QStringLiteral("MiniClass/miniH5"), miniH5);
    // sync forces the write, so status reports whether the file could be written.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace Environment
