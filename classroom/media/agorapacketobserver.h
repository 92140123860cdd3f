#pragma once

#include "mediaengine.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <atomic>

// The media engine's video frames as pictures: every local captured and
// remote decoded I420 frame is converted to 24-bit RGB on the engine's thread
// and emitted; receivers on the GUI thread get it through a queued
// connection. The engine's planes are used only inside the callback.
class AgoraPacketObserver : public QObject, public Media::FrameObserver
{
    Q_OBJECT
public:
    explicit AgoraPacketObserver(QObject *parent = nullptr);

    bool onCaptureVideoFrame(Media::VideoFrame &videoFrame) override;
    bool onRenderVideoFrame(unsigned int uid, Media::VideoFrame &videoFrame) override;

    // Pictures are emitted only once the channel state was set up.
    void setEmitFlag(bool enabled) { m_emitFlag = enabled; }
    bool emitFlag() const { return m_emitFlag; }

    // The conversion alone: an RGB888 picture of the frame, null when a plane
    // is missing.
    QImage convert(const Media::VideoFrame &frame);

signals:
    void renderVideoFrameImage(uint uid, QImage image, int rotation);

private:
    bool handle(unsigned int uid, const Media::VideoFrame &frame);

    std::atomic<bool> m_emitFlag{false};
};
