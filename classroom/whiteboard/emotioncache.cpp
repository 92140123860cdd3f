/*
 * Turns an emotion picture's web address into a file URL for a local copy. The picture
 * "<url>_pad.gif" is downloaded once into the cache folder, and the stored file is reused after
 * that. Any refusal or failure returns an empty string.
 */
#include "emotioncache.h"

#include "picturecache.h"
#include "weburl.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

EmotionCache::EmotionCache(const QString &folder, int timeoutMs)
    : m_folder(folder.isEmpty() ? PictureCache::documentsDirectory() + QStringLiteral("/Qiro/emotion/") : folder)
    , m_timeoutMs(timeoutMs)
{
}

QString EmotionCache::localUrl(const QString &url) const
{
    // Only addresses that WebUrl::isAllowed accepts are ever fetched.
    if (!WebUrl::isAllowed(url)) {
        qDebug() << "EmotionCache::localUrl refused, not a web address:" << url.left(300);
        return QString();
    }
    QDir().mkpath(m_folder);
    const QString path = PictureCache::pathInside(m_folder, PictureCache::emotionFileName(url));
    // An empty path means pathInside rejected the file name derived from the URL.
    if (path.isEmpty()) {
        qDebug() << "EmotionCache::localUrl refused name for" << url;
        return QString();
    }
    const QString local = QUrl::fromLocalFile(path).toString();
    // An existing file is returned without checking its content again.
    if (QFileInfo::exists(path))
        return local;

    const QByteArray body = PictureCache::download(QUrl(url + QStringLiteral("_pad.gif")), m_timeoutMs);
    QString why;
    // The downloaded body must pass the default picture limits before anything is written.
    if (!PictureCache::isAcceptablePicture(body, PictureCache::PictureLimits(), &why)) {
        qDebug() << "EmotionCache::localUrl no usable picture from" << url.left(300) << why;
        return QString();
    }
    // Written whole or not at all: a half-written picture is never cached.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        qDebug() << "EmotionCache::localUrl cannot write" << path;
        return QString();
    }
    return local;
}
