/*
 * Forwards every captured and every rendered frame through the single renderVideoFrame signal as
 * its size, strides and raw plane pointers, without copying. A captured frame is tagged with uid
 * 0.
 */
#include "agorapacketobserver.h"

AgoraPacketObserver::AgoraPacketObserver(QObject *parent)
    : QObject(parent)
{
}

bool AgoraPacketObserver::forward(unsigned int uid, const Media::VideoFrame &f)
{
    // const_cast is needed only because the signal carries void pointers. The planes still belong
    // to the engine and last only for this callback.
    emit renderVideoFrame(uid, f.width, f.height, f.yStride, const_cast<uint8_t *>(f.yBuffer), f.uStride,
                          const_cast<uint8_t *>(f.uBuffer), f.vStride, const_cast<uint8_t *>(f.vBuffer));
    // Returning true tells the engine the frame was used.
    return true;
}

bool AgoraPacketObserver::onCaptureVideoFrame(Media::VideoFrame &videoFrame)
{
    // Uid 0 marks the local picture, the same value the engine uses for the local user.
    return forward(0, videoFrame);
}

bool AgoraPacketObserver::onRenderVideoFrame(unsigned int uid, Media::VideoFrame &videoFrame)
{
    return forward(uid, videoFrame);
}
