#pragma once

#include "mediaengine.h"

#include <QObject>

// The media engine's pictures for the lobby's camera test: each frame's size
// and planes, forwarded as they are. The planes belong to the engine and are
// valid only during the callback, so receivers use them on the engine's
// thread (direct connection) or copy them there.
class AgoraPacketObserver : public QObject, public Media::FrameObserver
{
    Q_OBJECT
public:
    explicit AgoraPacketObserver(QObject *parent = nullptr);

    bool onCaptureVideoFrame(Media::VideoFrame &videoFrame) override;
    bool onRenderVideoFrame(unsigned int uid, Media::VideoFrame &videoFrame) override;

signals:
    void renderVideoFrame(uint uid, int w, int h, int y, void *yb, int u, void *ub, int v, void *vb);

private:
    bool forward(unsigned int uid, const Media::VideoFrame &frame);
};
