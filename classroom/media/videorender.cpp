/*
 * Paints the frames of one uid, taken from the channel singleton and scaled to cover the item,
 * centered in it.
 */
#include "videorender.h"

#include "operationchannel.h"

#include <QPainter>
#include <QTransform>

VideoRender::VideoRender(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    connect(OperationChannel::instance(), &OperationChannel::renderVideoFrameImage, this,
            &VideoRender::onRenderVideoFrameImage);
}

void VideoRender::setImageId(const QString &id)
{
    bool ok = false;
    const int value = id.toInt(&ok);
    // A non-numeric id becomes -1, which stops both frame updates and painting; imageIdChanged
    // fires only when the value really changes.
    const int next = ok ? value : -1;
    if (next == m_imageId)
        return;
    m_imageId = next;
    emit imageIdChanged();
}

void VideoRender::onRenderVideoFrameImage(uint uid, QImage image, int rotation)
{
    if (m_imageId < 0 || uid != uint(m_imageId) || image.isNull())
        return;
    if (rotation % 360 != 0)
        image = image.transformed(QTransform().rotate(rotation));
    // KeepAspectRatioByExpanding covers the item and may overflow it. For example, a 640x480 frame
    // in a 200x100 item becomes 200x150, and pictureOrigin gives (0,-25), which crops 25 pixels at
    // the top and at the bottom.
    m_image = image.scaled(int(width()), int(height()), Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
    update();
}

QPoint VideoRender::pictureOrigin() const
{
    return QPoint(int((width() - m_image.width()) / 2), int((height() - m_image.height()) / 2));
}

void VideoRender::paint(QPainter *painter)
{
    if (m_imageId == -1 || m_image.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawImage(pictureOrigin(), m_image);
}
