/*
 * Builds the name a log upload is filed under. It prefers the lesson id from the last live-lesson
 * launch file and falls back to the current time stamp. Every failure on the way is logged and
 * keeps that fallback.
 */
#include "lobbylog.h"

#include "lobbyglobals.h"
#include "platform.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QString lobbyLogIdentifyingName()
{
    return lobbyLogIdentifyingName(Platform::tempDirectory(), LobbyGlobals::instance().userName);
}

QString lobbyLogIdentifyingName(const QString &tempDirectory, const QString &userName)
{
    QString id = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hhmmss"));
    const QDir dir(tempDirectory);
    const QString path = dir.filePath(QStringLiteral("stutemp.ini"));
    QFile file(path);
    if (!dir.exists()) {
        qDebug() << "!isDir.exists" << tempDirectory;
    } else if (!file.exists()) {
        qDebug() << "!QFile.exists" << "temp.ini";
    } else if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "!file.open" << path;
    } else {
        const QString text = QString::fromUtf8(file.readAll());
        if (text.length() < 1) {
            qDebug() << "backDatas.length() < 1";
        } else {
            // Only the document before the first "###" is parsed. Its data.lessonId may be a
            // number or a non-empty string: lesson 300101 with user name u gives "300101_u".
            const QJsonObject lesson = QJsonDocument::fromJson(text.section(QStringLiteral("###"), 0, 0).toUtf8()).object();
            const QJsonValue lessonId = lesson.value(QLatin1String("data")).toObject().value(QLatin1String("lessonId"));
            if (lessonId.isDouble())
                id = QString::number(qint64(lessonId.toDouble()));
            else if (lessonId.isString() && !lessonId.toString().isEmpty())
                id = lessonId.toString();
        }
    }
    return id + QLatin1Char('_') + userName;
}
