/*
 * Implements the engine's event-handler and frame-observer callbacks for tests. Each event
 * callback becomes a Qt signal, and each video frame is copied into a packed Picture. Frame
 * callbacks run on engine threads, so the counters are atomics. store() swaps the last captured or
 * rendered picture in whole under the mutex, and lastCaptured() and lastRendered() return copies
 * of it. Tests poll the counters first, then read a picture.
 */
#pragma once

#include "mediaengine.h"

#include <QAtomicInt>
#include <QMutex>
#include <QObject>
#include <QVector>

// Records what a media engine reports, from its threads, and re-emits each
// event as a queued signal on the test's thread.
class EngineRecorder : public QObject, public Media::EventHandler, public Media::FrameObserver
{
    Q_OBJECT
public:
    struct Picture
    {
        int width = 0;
        int height = 0;
        QByteArray y, u, v; // tightly packed planes
        int pixelY(int x, int row) const { return uchar(y.at(row * width + x)); }
        // Chroma planes are half size, rounded up: for width 5 a chroma row holds 3 bytes, and
        // pixel (4, 3) reads index 1 * 3 + 2 = 5.
        int pixelU(int x, int row) const { return uchar(u.at((row / 2) * ((width + 1) / 2) + x / 2)); }
        int pixelV(int x, int row) const { return uchar(v.at((row / 2) * ((width + 1) / 2) + x / 2)); }
    };

    void onJoinChannelSuccess(const char *, unsigned int uid, int) override { emit joined(uid); }
    void onUserJoined(unsigned int uid, int) override { emit userJoined(uid); }
    void onUserOffline(unsigned int uid, int) override { emit userOffline(uid); }
    void onLeaveChannel(const Media::ChannelStats &) override { emit left(); }
    void onLastmileQuality(int quality) override { emit lastmile(quality); }
    void onAudioVolumeIndication(const Media::SpeakerVolume *speakers, unsigned int count, int total) override
    {
        // remote is the loudest volume among uids other than 0, or 0 if there are none; local
        // stays -1 when no entry has uid 0.
        int remote = 0;
        int local = -1;
        for (unsigned int i = 0; i < count; ++i) {
            if (speakers[i].uid == 0)
                local = speakers[i].volume;
            else
                remote = qMax(remote, speakers[i].volume);
        }
        emit volume(remote, local, total);
    }
    void onCameraReady() override { emit cameraReady(); }

    bool onCaptureVideoFrame(Media::VideoFrame &frame) override
    {
        captured.ref();
        store(frame, &m_lastCaptured);
        return true;
    }
    bool onRenderVideoFrame(unsigned int uid, Media::VideoFrame &frame) override
    {
        rendered.ref();
        lastRenderedUid.storeRelaxed(int(uid));
        store(frame, &m_lastRendered);
        return true;
    }

    Picture lastRendered()
    {
        QMutexLocker lock(&m_mutex);
        return m_lastRendered;
    }
    Picture lastCaptured()
    {
        QMutexLocker lock(&m_mutex);
        return m_lastCaptured;
    }

    QAtomicInt captured;
    QAtomicInt rendered;
    QAtomicInt lastRenderedUid;

signals:
    void joined(uint uid);
    void userJoined(uint uid);
    void userOffline(uint uid);
    void left();
    void lastmile(int quality);
    void volume(int remote, int local, int total);
    void cameraReady();

private:
    void store(const Media::VideoFrame &f, Picture *out)
    {
        Picture p;
        p.width = f.width;
        p.height = f.height;
        // Chroma dimensions round up, e.g. a 321x241 frame gives 161x121 chroma planes.
        const int cw = (f.width + 1) / 2;
        const int ch = (f.height + 1) / 2;
        // Copies row by row, taking width bytes from each stride-long row, so any padding at row
        // ends is dropped.
        for (int r = 0; r < f.height; ++r)
            p.y.append(reinterpret_cast<const char *>(f.yBuffer + r * f.yStride), f.width);
        for (int r = 0; r < ch; ++r) {
            p.u.append(reinterpret_cast<const char *>(f.uBuffer + r * f.uStride), cw);
            p.v.append(reinterpret_cast<const char *>(f.vBuffer + r * f.vStride), cw);
        }
        // The copy is built without the lock; only the assignment into the shared field holds the
        // mutex, so readers wait only briefly.
        QMutexLocker lock(&m_mutex);
        *out = p;
    }

    QMutex m_mutex;
    Picture m_lastRendered;
    Picture m_lastCaptured;
};
