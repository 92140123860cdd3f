/*
 * Turns the engine's capture and render callbacks into one path. Each frame is converted, then
 * emitted under a uid, where 0 stands for the local camera.
 */
#include "agorapacketobserver.h"

#include "i420torgb.h"

AgoraPacketObserver::AgoraPacketObserver(QObject *parent)
    : QObject(parent)
{
}

QImage AgoraPacketObserver::convert(const Media::VideoFrame &frame)
{
    // A missing plane or an empty size gives a null picture, which handle reports to the engine as
    // false.
    if (!frame.yBuffer || !frame.uBuffer || !frame.vBuffer || frame.width <= 0 || frame.height <= 0)
        return QImage();
    // Converted straight into the picture's rows: the picture owns its bytes
    // and stays valid after the engine's planes are gone.
    QImage image(frame.width, frame.height, QImage::Format_RGB888);
    // A null picture here means the allocation failed, and it is returned as the failure.
    if (image.isNull())
        return image;
    I420ToRgb::convert(frame.yBuffer, frame.yStride, frame.uBuffer, frame.uStride, frame.vBuffer, frame.vStride,
                       frame.width, frame.height, image.bits(), image.bytesPerLine());
    return image;
}

bool AgoraPacketObserver::handle(unsigned int uid, const Media::VideoFrame &frame)
{
    const QImage image = convert(frame);
    if (image.isNull())
        return false;
    // The conversion runs even while emitting is off, so the return value still tells whether the
    // frame was usable.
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
