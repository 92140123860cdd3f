/*
 * Receives camera frames as a Qt video surface that accepts only 32-bit RGB. Each frame is mapped,
 * wrapped without copying, converted to a fixed 640 x 480 picture and emitted. The last picture is
 * kept for lastImage.
 */
#include "cameracapture.h"

#include <algorithm>

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
}

CameraCapture::CameraCapture(QObject *parent)
    : QAbstractVideoSurface(parent)
{
}

QList<QVideoFrame::PixelFormat> CameraCapture::supportedPixelFormats(QAbstractVideoBuffer::HandleType) const
{
    return {QVideoFrame::Format_RGB32};
}

QImage CameraCapture::convertPicture(const QImage &picture)
{
    // The aspect ratio is dropped: any camera size is stretched to exactly 640 x 480, and the byte
    // count below relies on that size.
    const QImage scaled = picture.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    // 640 * 3 bytes per row: no padding, so reversing all bytes turns the
    // picture by 180 degrees and exchanges red and blue in one pass.
    QImage out(kWidth, kHeight, QImage::Format_RGB888);
    const int size = kWidth * kHeight * 3;
    std::reverse_copy(scaled.constBits(), scaled.constBits() + size, out.bits());
    return out;
}

bool CameraCapture::present(const QVideoFrame &frame)
{
    QVideoFrame mapped(frame);
    // A frame that arrives already mapped is left mapped; only a mapping made here is undone
    // afterwards.
    const bool wasMapped = mapped.isMapped();
    // A frame that cannot be mapped is skipped, but present still answers true rather than
    // signalling an error.
    if (!wasMapped && !mapped.map(QAbstractVideoBuffer::ReadOnly))
        return true;
    const QImage::Format format = QVideoFrame::imageFormatFromPixelFormat(mapped.pixelFormat());
    // Pixel formats with no QImage equivalent are skipped without emitting anything.
    if (format != QImage::Format_Invalid && mapped.bits()) {
        const QImage view(mapped.bits(), mapped.width(), mapped.height(), mapped.bytesPerLine(), format);
        m_image = convertPicture(view);
        emit sendData(m_image);
    }
    if (!wasMapped)
        mapped.unmap();
    return true;
}
