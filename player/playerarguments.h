#pragma once

#include <QString>
#include <QStringList>

// The ten arguments the lobby starts the player with, in order: lessonId, an
// empty text, the title in hexadecimal (UTF-8), the replay folder in
// hexadecimal (UTF-8), the trail file name, "STU", token, apiVersion,
// appVersion and the login name.
struct PlayerArguments
{
    QString lessonId;
    QString title;
    QString folder;          // ends with "/"
    QString trailFileName;
    QString userType;        // "STU"
    QString token;
    QString apiVersion;
    QString appVersion;
    QString loginName;

    QString trailPath() const { return folder + trailFileName; }

    struct Parsed;
    // args without the program name. The folder must exist and the trail
    // file name must be a plain ".encrypt" name inside it.
    static Parsed parse(const QStringList &args);
    // One line saying how the program is started.
    static QString usage();
};

struct PlayerArguments::Parsed
{
    bool ok = false;
    QString error;           // why the arguments were refused, for the user
    PlayerArguments values;
};
