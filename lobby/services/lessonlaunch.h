#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QObject;

// The files the lobby hands to the programs it starts, and the small rules
// around them: the live-lesson launch file, the courseware launch file of
// `classroom`, the replay folder, trail conversion and player arguments.
namespace LessonLaunch {

// Values of the user document of a live-lesson launch file.
struct LiveValues
{
    QString address;
    QString port;
    QString udpPort;
    QString token;
    QString apiVersion;
    QString appVersion;
    QString deviceInfo;
    QString logTime;
    QString userName;     // login name
    QString lessonType;
    QString location;     // "lng,lat"
    QString id;
    QString mobileNo;
    QString md5Pwd;
};

// "lng,lat" -> (lng, lat); both "0" unless the text splits into exactly two parts.
QPair<QString, QString> lngLat(const QString &location);
// A listener's id: the user id and a two-digit suffix (0..99, zero-padded).
QString listenerId(const QString &userId, int suffix);
// The lesson answer (indented JSON), "###", the user document (indented, keys sorted).
QByteArray liveLaunchFile(const QJsonObject &lessonAnswer, const LiveValues &values);
// "stutemp.ini" for a student, "stutempattend.ini" for others.
QString liveLaunchFileName(bool isStudent);

// Values of the courseware launch file "courware.ini".
struct CoursewareValues
{
    QString password;      // typed password of the last login
    QString apiVersion;
    QString appVersion;
    QString deviceInfo;
    QString userId;
    QString token;
    QString lessonId;      // a decimal number
    QString lessonStatus;
    QString userName;      // login name (mini lessons: a fixed sample name)
    QString address;       // classroom server of the installation
    bool miniClass = false;
};
// One line: a canned enter-class answer, "###", the user document. Values are
// escaped for JSON, so any name or password reads back unchanged.
QString coursewareLaunchText(const CoursewareValues &values);

// Writes bytes to path (directory created when missing) through a QSaveFile:
// the old content stays until the new one is complete. False on failure, logged.
bool writeFile(const QString &path, const QByteArray &bytes);
// writeFile, readable and writable by the owner only (0600): files that hold
// a password or a token.
bool writePrivateFile(const QString &path, const QByteArray &bytes);
// Writes "courware.ini" (UTF-8) into the temporary directory and starts
// `classroom` from the program directory on its own (it outlives the lobby;
// *pid gets its process id). When `classroom` is missing nothing starts and
// *message names it.
bool openCourseware(const CoursewareValues &values, QString *message, qint64 *pid = nullptr);

// Documents + "/Qiro/".
QString qiroDirectory();
// "2026-12-09 19:00:00", "300101" -> "202612/300101".
QString replayDateFolder(const QString &startTime, const QString &lessonId);
// The replay folder of a lesson under qiroDir: qiroDir + replayDateFolder + "/".
// Empty when either part is not a plain file name (SafeFileName) or the
// folder would not lie inside qiroDir: the service chose the values.
QString replayDirectory(const QString &qiroDir, const QString &startTime, const QString &lessonId);
// dir + number + suffix when number is a plain file name and the file lies
// directly inside dir; empty otherwise.
QString replayFile(const QString &dir, const QString &number, const QString &suffix);
// Converts a trail text file line by line into the player's scrambled file:
// each line's UTF-8 bytes scrambled, Base64-encoded and written as a QString
// through a QDataStream. False when either file cannot be opened.
bool convertTrail(const QString &textPath, const QString &encryptPath);
// "【编号<lessonId>】 <subject>/<name> <teacherName>" as UTF-8, in hexadecimal.
QByteArray playerTitleHex(const QJsonObject &lesson);
// The player's ten arguments.
QStringList playerArguments(const QJsonObject &lesson, const QString &replayDirectory, const QString &trailFileName,
                            const QString &token, const QString &apiVersion, const QString &appVersion,
                            const QString &loginName);

} // namespace LessonLaunch
