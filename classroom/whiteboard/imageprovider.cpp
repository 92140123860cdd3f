/*
 * A mutex-guarded QImage lets the GUI thread publish a window while QML loader threads read it.
 * The provider ignores both the id and the requested size and returns the window published last.
 */
#include "imageprovider.h"

#include <QMutexLocker>

void PublishedImage::set(const QImage &image)
{
    QMutexLocker locker(&m_mutex);
    m_image = image;
}

QImage PublishedImage::get() const
{
    QMutexLocker locker(&m_mutex);
    return m_image;
}

ImageProvider::ImageProvider(QSharedPointer<PublishedImage> image)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_image(std::move(image))
{
}

QImage ImageProvider::requestImage(const QString &, QSize *size, const QSize &)
{
    const QImage image = m_image->get();
    if (size)
        *size = image.size();
    return image;
}
