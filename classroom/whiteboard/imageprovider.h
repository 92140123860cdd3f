#pragma once

#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QSharedPointer>

// The visible window of the current courseware picture, shared between the
// picture loader (GUI thread) and the image provider (QML loader threads).
class PublishedImage
{
public:
    void set(const QImage &image);
    QImage get() const;

private:
    mutable QMutex m_mutex;
    QImage m_image;
};

// Serves "image://offsetImage/<anything>": always the published window,
// whatever the id and the requested size.
class ImageProvider : public QQuickImageProvider
{
public:
    explicit ImageProvider(QSharedPointer<PublishedImage> image);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QSharedPointer<PublishedImage> m_image;
};
