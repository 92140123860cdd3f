#pragma once

#include <QAbstractVideoSurface>
#include <QByteArray>
#include <QImage>

// The local camera's viewfinder: turns every frame into a 640 x 480 picture
// (24-bit, bytes in reverse order: turned by 180 degrees with red and blue
// exchanged, the layout the media channel takes) and emits it.
class CameraCapture : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    explicit CameraCapture(QObject *parent = nullptr);

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType handleType = QAbstractVideoBuffer::NoHandle) const override;

    QImage lastImage() const { return m_image; }

    // The conversion alone, for a picture already in memory.
    static QImage convertPicture(const QImage &picture);

public slots:
    bool present(const QVideoFrame &frame) override;

signals:
    void sendData(QImage image);

private:
    QImage m_image;
};

// A camera picture source that nothing creates; kept for the interface.
class PictureCapture : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void sendFpsPicture(QImage image);
};
