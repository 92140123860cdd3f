#include "agorapacketobserver.h"

#include "i420torgb.h"

AgoraPacketObserver::AgoraPacketObserver(QObject *parent)
    : QObject(parent)
{
}

QImage AgoraPacketObserver::convert(const Media::VideoFrame &frame)
{
    if (!frame.yBuffer || !frame.uBuffer || !frame.vBuffer || frame.width <= 0 || frame.height <= 0)
        return QImage();
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    m_buffer.clear();
    I420ToRgb::convert(frame.yBuffer, frame.yStride, frame.uBuffer, frame.uStride, frame.vBuffer, frame.vStride,
                       frame.width, frame.height, &m_buffer);
    // copy(): the picture outlives the buffer, which the next frame reuses
    const QImage wrapped(reinterpret_cast<const uchar *>(m_buffer.constData()), frame.width, frame.height,
                         frame.width * 3, QImage::Format_RGB888);
    return wrapped.copy(0, 0, frame.width, frame.height);
}

bool AgoraPacketObserver::handle(unsigned int uid, const Media::VideoFrame &frame)
{
    const QImage image = convert(frame);
    if (image.isNull())
        return false;
    if (m_emitFlag)
        emit renderVideoFrameImage(uid, image, frame.rotation);
    return true;
}

bool AgoraPacketObserver::onCaptureVideoFrame(Media::VideoFrame &videoFrame)
{
    return handle(0, videoFrame);
}

bool AgoraPacketObserver::onRenderVideoFrame(unsigned int uid, Media::VideoFrame &videoFrame)
{
    return handle(uid, videoFrame);
}
