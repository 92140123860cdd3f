/*
 * Keeps a folder of screenshot files. Construction creates the folder and deletes any pictures
 * left in it. grabImage starts an asynchronous grab of a Quick item, and its ready signal runs
 * saveimage. saveImage writes the grab as a JPEG named after the current time and announces the
 * path. deleteTempImage removes that file and the file at the published tempGrabPicture path.
 */
#include "screenshotsaveimage.h"

#include "picturecache.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQuickItem>
#include <QQuickItemGrabResult>

void purgePictures(const QString &folder)
{
    QDir().mkpath(folder);
    const QStringList patterns = {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.PNG"), QStringLiteral("*.JPG")};
    // Subdirectories makes the purge recursive; only files matching the listed patterns are
    // removed.
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}

ScreenshotSaveImage::ScreenshotSaveImage(QObject *parent)
    : ScreenshotSaveImage(QString(), parent)
{
}

ScreenshotSaveImage::ScreenshotSaveImage(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? PictureCache::documentsDirectory() + QStringLiteral("/Qiro/tempimages") : folder)
{
    purgePictures(m_folder);
}

void ScreenshotSaveImage::grabImage(QObject *itemObj)
{
    m_item = qobject_cast<QQuickItem *>(itemObj);
    if (!m_item) {
        qDebug() << "ScreenshotSaveImage::grabImage not an item";
        return;
    }
    // The result is held in m_grabResult until ready fires; a null result means the grab was
    // refused, and no save follows.
    m_grabResult = m_item->grabToImage(QSize(int(m_item->width()), int(m_item->height())));
    if (!m_grabResult) {
        qDebug() << "ScreenshotSaveImage::grabImage grab refused";
        return;
    }
    connect(m_grabResult.data(), &QQuickItemGrabResult::ready, this, &ScreenshotSaveImage::saveimage);
}

void ScreenshotSaveImage::saveimage()
{
    if (!m_grabResult)
        return;
    const QImage image = m_grabResult->image();
    // Dropping the reference makes a second call without a new grab return at once.
    m_grabResult.clear();
    saveImage(image);
}

bool ScreenshotSaveImage::saveImage(const QImage &image)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString name1 = QStringLiteral("/%1.jpg").arg(now.toSecsSinceEpoch());
    // tempGrabPicture is built from the milliseconds cut to 32 bits, so its name differs from the
    // seconds-based screenshot name; this method only publishes that path and writes nothing
    // there.
    const QString name2 = QStringLiteral("/%1.jpg").arg(qint32(now.toMSecsSinceEpoch()));
    m_tempGrabPicture = m_folder + name2;
    emit tempGrabPictureChanged();

    const QString path = m_folder + name1;
    // On failure m_lastScreenshot keeps the previous screenshot and no name is emitted.
    if (image.isNull() || !image.save(path)) {
        qDebug() << "ScreenshotSaveImage::saveimage cannot save" << path;
        return false;
    }
    m_lastScreenshot = path;
    emit sigSendScreenshotName(path);
    return true;
}

void ScreenshotSaveImage::deleteTempImage()
{
    if (!m_lastScreenshot.isEmpty() && QFile::exists(m_lastScreenshot))
        QFile::remove(m_lastScreenshot);
    if (!m_tempGrabPicture.isEmpty() && QFile::exists(m_tempGrabPicture))
        QFile::remove(m_tempGrabPicture);
    m_lastScreenshot.clear();
    m_tempGrabPicture.clear();
    emit tempGrabPictureChanged();
}
