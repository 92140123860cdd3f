/*
 * Builds the files and arguments the lobby passes to the lesson programs, and writes those files.
 * A launch file is two JSON documents joined by "###", so every '#' inside them is escaped first.
 * Writes go through QSaveFile, so a reader finds either the old file or the complete new one.
 * Files holding secrets are made owner-only before any byte lands. The replay helpers turn
 * service-given start times and ids into paths inside the documents folder, and the player gets
 * its title and folder hex-encoded.
 */
#include "lessonlaunch.h"

#include "outsideprogram.h"
#include "platform.h"
#include "safefilename.h"
#include "scramble.h"
#include "replaytrail.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QVariantMap>

namespace LessonLaunch {

namespace {

// The readers split a launch file at "###": inside JSON a "#" can only stand in
// a string, where the escape u0023 (after a backslash) reads back as the same character.
QByteArray withoutHashes(QByteArray json)
{
    return json.replace('#', "\\u0023");
}

// A value inside a JSON string literal.
QString jsonEscaped(const QString &text)
{
    // A one-element array lets QJsonDocument do the escaping: a"b becomes ["a\"b"], and cutting
    // two bytes from each end leaves a\"b.
    const QByteArray quoted = withoutHashes(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    // ["..."] -> ...
    return QString::fromUtf8(quoted.mid(2, quoted.size() - 4));
}

QString numberOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // A number such as 300101.0 goes through a long long and becomes "300101".
    return QString::number(value.toVariant().toLongLong());
}

} // namespace

QPair<QString, QString> lngLat(const QString &location)
{
    const QStringList parts = location.split(QLatin1Char(','));
    // "116.4,39.9" gives ("116.4", "39.9"), while "1" or "1,2,3" gives ("0", "0").
    if (parts.size() != 2)
        return {QStringLiteral("0"), QStringLiteral("0")};
    return {parts.at(0), parts.at(1)};
}

QString listenerId(const QString &userId, int suffix)
{
    // The suffix is clamped before padding: user 123 with 7 gives "12307", with 150 gives "12399"
    // and with -1 gives "12300".
    return userId + QStringLiteral("%1").arg(qBound(0, suffix, 99), 2, 10, QLatin1Char('0'));
}

QByteArray liveLaunchFile(const QJsonObject &lessonAnswer, const LiveValues &v)
{
    const auto position = lngLat(v.location);
    // QVariantMap orders its keys, so the user document is written with its keys sorted; "plat" is
    // always "S".
    const QVariantMap user{
        {QStringLiteral("address"), v.address},       {QStringLiteral("port"), v.port},
        {QStringLiteral("udpPort"), v.udpPort},       {QStringLiteral("token"), v.token},
        {QStringLiteral("apiVersion"), v.apiVersion}, {QStringLiteral("appVersion"), v.appVersion},
        {QStringLiteral("deviceInfo"), v.deviceInfo}, {QStringLiteral("logTime"), v.logTime},
        {QStringLiteral("userName"), v.userName},     {QStringLiteral("plat"), QStringLiteral("S")},
        {QStringLiteral("lessonType"), v.lessonType}, {QStringLiteral("lng"), position.first},
        {QStringLiteral("lat"), position.second},     {QStringLiteral("id"), v.id},
        {QStringLiteral("mobileNo"), v.mobileNo},     {QStringLiteral("MD5Pwd"), v.md5Pwd},
    };
    // Neither half keeps a '#' after escaping, so the "###" added here is the only one in the file
    // and always the separator.
    return withoutHashes(QJsonDocument(lessonAnswer).toJson()) + "###"
           + withoutHashes(QJsonDocument::fromVariant(user).toJson());
}

QString liveLaunchFileName(bool isStudent)
{
    return isStudent ? QStringLiteral("stutemp.ini") : QStringLiteral("stutempattend.ini");
}

QString coursewareLaunchText(const CoursewareValues &v)
{
    // A canned enter-class answer with a sample teacher and student: `classroom`
    // shows the courseware of lesson %7 with it.
    static const QString lessonTemplate = QStringLiteral(
        R"({"code":-1,"data":{"lessonId":%7,"isMiniClass":%10,"startFlag":0,"socketFlag":1,)"
        R"("startTime":"2017-01-01 08:00:00","endTime":"2017-01-01 08:45:00","title_short":"%7 课件 08:00-08:45",)"
        R"("subject":"课件","title":"课件预览","qqSign":"",)"
        R"("teacher":{"teacherId":90001,"realName":"老师","mobileNo":"13900000000","headPicture":"",)"
        R"("functionSwitch":{"agora":"1","tencent":"0"}},)"
        R"("student":[{"id":%5,"realName":"学生","type":"A","headPicture":"",)"
        R"("functionSwitch":{"agora":"1","tencent":"0"}}]},)"
        R"("message":"SUCCESS","result":"success","success":true})");
    static const QString userTemplate = QStringLiteral(
        R"({"MD5Pwd":"%1","apiVersion":"%2","appVersion":"%3","deviceInfo":"%4","id":"%5","token":"%6",)"
        R"("lessonStatus":"%8","userName":"%9","lessonType":"A","port":"5122","udpPort":"5120",)"
        R"("address":"%11","lat":"0","lng":"0","logTime":"2017-01-01 08:00:00","mobileNo":"13800000000"})");
    // Numbers stand unquoted in the lesson document: written as JSON numbers ("007" would not be one).
    const auto number = [](const QString &text) {
        bool ok = false;
        // Text that is not a whole number becomes 0: "007" gives "7" and "12a" gives "0", so the
        // lesson document stays valid JSON.
        const qlonglong value = text.toLongLong(&ok);
        return ok ? QString::number(value) : QStringLiteral("0");
    };
    const QString lessonId = number(v.lessonId);
    // Lesson values are plain numbers, so they hold no placeholder text; isMiniClass is 2 for a
    // mini class and 1 otherwise.
    const QString lesson = QString(lessonTemplate)
                               .replace(QLatin1String("%10"), v.miniClass ? QStringLiteral("2") : QStringLiteral("1"))
                               .replace(QLatin1String("%7"), lessonId)
                               .replace(QLatin1String("%5"), number(v.userId));
    // One pass over all placeholders: a value holding "%2" stays as it is.
    const QString user = QString(userTemplate)
                             .replace(QLatin1String("%11"), QStringLiteral("\x01ADDR\x01"))
                             .arg(jsonEscaped(v.password), jsonEscaped(v.apiVersion), jsonEscaped(v.appVersion),
                                  jsonEscaped(v.deviceInfo), jsonEscaped(v.userId), jsonEscaped(v.token),
                                  jsonEscaped(v.lessonStatus), jsonEscaped(v.userName))
                             .replace(QStringLiteral("\x01ADDR\x01"), jsonEscaped(v.address));
    // The eight arg() values fill the user template's eight placeholders %1 to %6, %8 and %9 in
    // rising order. %11 is kept out of arg() behind a marker and gets the escaped address
    // afterwards. Every value passes through jsonEscaped, so none adds a '#' and the separator
    // stays unique.
    return lesson + QStringLiteral("###") + user;
}

namespace {

bool saveFile(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    // Missing parent folders are created first; if that fails, the open below fails and is logged.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "LessonLaunch::writeFile: cannot write" << path << file.errorString();
        return false;
    }
    // Set on the temporary file before a byte is written: the secret is never
    // readable by others, not even for a moment.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qDebug() << "LessonLaunch::writeFile: cannot restrict" << path << file.errorString();
        // Abandons the temporary file, so the file already at path stays as it was.
        file.cancelWriting();
        return false;
    }
    // Nothing replaces the old file until commit succeeds; a QSaveFile that is not committed is
    // discarded when it goes out of scope.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qDebug() << "LessonLaunch::writeFile: short write" << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool writeFile(const QString &path, const QByteArray &bytes)
{
    return saveFile(path, bytes, false);
}

bool writePrivateFile(const QString &path, const QByteArray &bytes)
{
    return saveFile(path, bytes, true);
}

bool openCourseware(const CoursewareValues &values, QString *message, qint64 *pid)
{
    // Written owner-only because it holds the typed password and the token; when the write fails,
    // classroom is not started.
    const QString path = Platform::tempDirectory() + QStringLiteral("courware.ini");
    if (!writePrivateFile(path, coursewareLaunchText(values).toUtf8()))
        return false;
    return OutsideProgram::startDetached(QStringLiteral("classroom"), {}, message, pid);
}

QString qiroDirectory()
{
    QString temp = Platform::tempDirectory();   // ".../Qiro/temp/"
    // Drops the trailing "temp/" (five characters), so a path ending in "X/temp/" becomes one
    // ending in "X/".
    temp.chop(int(qstrlen("temp/")));
    return temp;
}

QString replayDateFolder(const QString &startTime, const QString &lessonId)
{
    QString digits = startTime;
    // With a yyyy-MM-dd start time, dropping dashes and spaces leaves the date digits first, and
    // the first six are the year and month; the lesson id follows after a slash.
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char(' '));
    return digits.left(6) + QLatin1Char('/') + lessonId;
}

QString replayDirectory(const QString &qiroDir, const QString &startTime, const QString &lessonId)
{
    const QString folder = replayDateFolder(startTime, lessonId);
    const int slash = folder.indexOf(QLatin1Char('/'));
    // Each step takes only a plain name and stays directly inside its folder,
    // so the lesson's folder lies inside qiroDir.
    const QString monthDir = SafeFileName::pathInside(qiroDir, folder.left(slash));
    // Each step must pass pathInside; an empty result at either step makes the whole directory
    // empty rather than a partial path.
    const QString dir = monthDir.isEmpty() ? QString() : SafeFileName::pathInside(monthDir, folder.mid(slash + 1));
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/');
}

QString replayFile(const QString &dir, const QString &number, const QString &suffix)
{
    return SafeFileName::pathInside(dir, number + suffix);
}

bool convertTrail(const QString &textPath, const QString &encryptPath)
{
    QFile in(textPath);
    if (!in.open(QIODevice::ReadOnly)) {
        qDebug() << "LessonLaunch::convertTrail: cannot read" << textPath;
        return false;
    }
    // Complete or not at all: the player never finds half a trail.
    QSaveFile out(encryptPath);
    // The output is opened only after the input opened, so a missing trail leaves an existing
    // output file untouched.
    if (!out.open(QIODevice::WriteOnly)) {
        qDebug() << "LessonLaunch::convertTrail: cannot write" << encryptPath;
        return false;
    }
    QDataStream stream(&out);
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        // Trailing CR and LF are both stripped, so CRLF and LF files encode the same lines.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Re-encoded through QString so that invalid UTF-8 becomes replacement characters.
        const QByteArray bytes = QString::fromUtf8(line).toUtf8();
        stream << ReplayTrail::encodeLine(bytes);
    }
    // A failed stream write cancels the temporary file, so any old output stays.
    if (stream.status() != QDataStream::Ok) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QByteArray playerTitleHex(const QJsonObject &lesson)
{
    const auto text = [&lesson](const char *key) { return lesson.value(QLatin1String(key)).toString().toUtf8(); };
    QByteArray title = QStringLiteral("【编号").toUtf8();
    // Without a lessonId the brackets hold no number; missing text fields add empty strings.
    if (lesson.contains(QLatin1String("lessonId")))
        title += numberOf(lesson.value(QLatin1String("lessonId"))).toLatin1();
    title += QStringLiteral("】 ").toUtf8();
    title += text("subject") + "/" + text("name") + " " + text("teacherName");
    return title.toHex();
}

QStringList playerArguments(const QJsonObject &lesson, const QString &replayDirectory, const QString &trailFileName,
                            const QString &token, const QString &apiVersion, const QString &appVersion,
                            const QString &loginName)
{
    // The player reads its arguments by position: the second is always empty, the fourth is the
    // replay directory's UTF-8 bytes in hex, and the sixth is the fixed role STU.
    return {numberOf(lesson.value(QLatin1String("lessonId"))),
            QString(),
            QString::fromLatin1(playerTitleHex(lesson)),
            QString::fromLatin1(replayDirectory.toUtf8().toHex()),
            trailFileName,
            QStringLiteral("STU"),
            token,
            apiVersion,
            appVersion,
            loginName};
}

} // namespace LessonLaunch
