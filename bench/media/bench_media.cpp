// Media benchmarks: our I420 to RGB conversion against libyuv's, the camera
// surface's present(), and the frame latency from the sender's capture to the
// receiver's frame observer through the loopback relay.

#include "gstmediaengine.h"
#include "media/agorapacketobserver.h"
#include "media/cameracapture.h"
#include "media/i420torgb.h"
#include "mediarelay.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QVideoFrame>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <mutex>
#include <vector>

#ifdef QIRO_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace {

// Same synthetic frame as the conversion benchmarks: chroma planes are half width and half height,
// so their strides are w / 2.
struct I420
{
    int w, h;
    std::vector<uint8_t> y, u, v;
    I420(int width, int height) : w(width), h(height), y(size_t(w * h)), u(size_t(w * h / 4)), v(size_t(w * h / 4))
    {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t(i * 7);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(i * 3);
            v[i] = uint8_t(255 - i * 5);
        }
    }
};

void BM_OurI420ToRgb(benchmark::State &state)
{
    const I420 frame(int(state.range(0)), int(state.range(1)));
    // The output array is reused across iterations, so after the first call the conversion may
    // write into the buffer it already has.
    QByteArray out;
    for (auto _ : state) {
        I420ToRgb::convert(frame.y.data(), frame.w, frame.u.data(), frame.w / 2, frame.v.data(), frame.w / 2, frame.w,
                           frame.h, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * frame.w * frame.h);
}
BENCHMARK(BM_OurI420ToRgb)->Args({640, 480})->Args({1280, 720});

#ifdef QIRO_HAVE_LIBYUV
void BM_LibyuvI420ToRGB24(benchmark::State &state)
{
    const I420 frame(int(state.range(0)), int(state.range(1)));
    // RGB24 needs three bytes per pixel with a row stride of w * 3: 921600 bytes at 640x480.
    std::vector<uint8_t> out(size_t(frame.w * frame.h * 3));
    for (auto _ : state) {
        libyuv::I420ToRGB24(frame.y.data(), frame.w, frame.u.data(), frame.w / 2, frame.v.data(), frame.w / 2,
                            out.data(), frame.w * 3, frame.w, frame.h);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * frame.w * frame.h);
}
BENCHMARK(BM_LibyuvI420ToRGB24)->Args({640, 480})->Args({1280, 720});
#endif

// The whole observer step: conversion plus the picture copy it emits.
void BM_ObserverConvert(benchmark::State &state)
{
    const I420 frame(int(state.range(0)), int(state.range(1)));
    AgoraPacketObserver observer;
    Media::VideoFrame f;
    f.width = frame.w;
    f.height = frame.h;
    f.yStride = frame.w;
    // U and V share the half-width stride; fields left unset keep their defaults.
    f.uStride = f.vStride = frame.w / 2;
    f.yBuffer = frame.y.data();
    f.uBuffer = frame.u.data();
    f.vBuffer = frame.v.data();
    for (auto _ : state)
        benchmark::DoNotOptimize(observer.convert(f));
}
BENCHMARK(BM_ObserverConvert)->Args({640, 480})->Args({1280, 720});

void BM_CameraCapturePresent(benchmark::State &state)
{
    QImage picture(1280, 720, QImage::Format_RGB32);
    picture.fill(qRgb(40, 120, 200));
    const QVideoFrame frame(picture);
    CameraCapture capture;
    // Only present() is timed; the last image is read once after the loop so the work is not
    // optimised away.
    for (auto _ : state)
        capture.present(frame);
    benchmark::DoNotOptimize(capture.lastImage());
}
// Process CPU time also counts work that present() does on other threads of the process.
BENCHMARK(BM_CameraCapturePresent)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Frame latency: the sender pushes flat grey pictures whose level names the
// frame; the receiver's observer maps the decoded level back to the frame
// and records the time since it was pushed.
class LatencyProbe : public Media::FrameObserver
{
public:
    // Frame index i is shown as grey level 32 + (i mod 12) * 16, from 32 up to 208; frame 13 gets
    // 48.
    static constexpr int kLevels = 12;
    static int level(int index) { return 32 + (index % kLevels) * 16; }
    // Expected luma of a slot: slot 0 gives about 43.5 and slot 11 about 194.6, and neighbouring
    // slots lie about 13.7 apart.
    static double lumaOf(int slot) { return 16 + 219.0 * level(slot) / 255.0; }

    std::mutex mutex;
    std::vector<qint64> pushedUs;  // by frame index
    std::vector<bool> seen;
    std::vector<double> latenciesMs;
    QElapsedTimer clock;

    bool onCaptureVideoFrame(Media::VideoFrame &) override { return true; }
    bool onRenderVideoFrame(unsigned int, Media::VideoFrame &f) override
    {
        const qint64 now = clock.nsecsElapsed() / 1000;
        long sum = 0;
        int n = 0;
        // Samples every eighth pixel in both directions inside the central half of the picture,
        // away from the edges.
        for (int r = f.height / 4; r < f.height * 3 / 4; r += 8)
            for (int c = f.width / 4; c < f.width * 3 / 4; c += 8, ++n)
                sum += f.yBuffer[r * f.yStride + c];
        const double mean = n ? double(sum) / n : 0;
        // The grey travels as studio-range luma: Y = 16 + 219 * level / 255.
        int slot = 0;
        // Picks the slot whose expected luma is nearest to the measured mean.
        for (int i = 1; i < kLevels; ++i)
            if (std::fabs(mean - lumaOf(i)) < std::fabs(mean - lumaOf(slot)))
                slot = i;
        // A mean more than 4 from its nearest slot is ignored, and no latency is recorded.
        if (std::fabs(mean - lumaOf(slot)) > 4)
            return true; // between two levels: the encoder still converging
        std::lock_guard<std::mutex> lock(mutex);
        // Looks back over at most the last 12 pushed frames for the newest index with the matching
        // slot; levels repeat every 12 frames, so the window holds at most one candidate, and the
        // first sighting records its latency while later copies are skipped.
        for (int i = int(pushedUs.size()) - 1; i >= 0 && i >= int(pushedUs.size()) - kLevels; --i) {
            if (i % kLevels == slot) {
                if (!seen[size_t(i)]) {
                    seen[size_t(i)] = true;
                    latenciesMs.push_back(double(now - pushedUs[size_t(i)]) / 1000.0);
                }
                break;
            }
        }
        return true;
    }
};

void BM_EndToEndFrameLatency(benchmark::State &state)
{
    // The relay starts first so that its port can go into the shared engine config.
    MediaRelay relay;
    relay.start();
    GstMediaEngine::Config config;
    config.relayHost = QStringLiteral("127.0.0.1");
    config.relayPort = relay.port();
    config.testDevices = true;
    config.videoWidth = int(state.range(0));
    config.videoHeight = int(state.range(1));
    GstMediaEngine sender(config);
    GstMediaEngine receiver(config);
    LatencyProbe probe;
    probe.clock.start();
    // The probe is registered before either engine is initialised, so its clock and observer are
    // in place before any frame arrives.
    receiver.registerFrameObserver(&probe);
    sender.initialize(QString());
    receiver.initialize(QString());
    sender.enableVideo();
    receiver.enableVideo();
    sender.disableAudio();
    receiver.disableAudio();
    receiver.enableLocalVideo(false);
    sender.startExternalCapture();
    // The receiver joins before the sender, with user id 2 against the sender's 1, and then the
    // engines get 1.5 s before frames are pushed.
    receiver.joinChannel(QString(), QStringLiteral("latency"), QString(), 2);
    sender.joinChannel(QString(), QStringLiteral("latency"), QString(), 1);
    QThread::msleep(1500);
    const int frames = 200;
    // Three bytes per pixel, filled with one grey level per frame.
    std::vector<uchar> picture(size_t(config.videoWidth * config.videoHeight * 3));
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            std::fill(picture.begin(), picture.end(), uchar(LatencyProbe::level(i)));
            {
                std::lock_guard<std::mutex> lock(probe.mutex);
                // The push time is recorded under the same mutex that the observer takes, before
                // the frame is handed to the sender.
                probe.pushedUs.push_back(probe.clock.nsecsElapsed() / 1000);
                probe.seen.push_back(false);
            }
            sender.pushExternalFrame(picture.data(), config.videoWidth, config.videoHeight, int(picture.size()));
            // 200 frames at 66 ms take about 13.2 s, followed by 1 s for the last frames to
            // arrive.
            QThread::msleep(66); // 15 frames per second
        }
        QThread::msleep(1000);
    }
    // The observer is unregistered before the results are read, so the list no longer grows.
    receiver.registerFrameObserver(nullptr);
    std::lock_guard<std::mutex> lock(probe.mutex);
    std::vector<double> l = probe.latenciesMs;
    std::sort(l.begin(), l.end());
    if (!l.empty()) {
        state.counters["median_ms"] = l[l.size() / 2];
        // For the p99 value, 150 latencies give index size_t(148.5) = 148; min keeps the index
        // inside the array when there are few samples.
        state.counters["p99_ms"] = l[std::min(l.size() - 1, size_t(double(l.size()) * 0.99))];
        state.counters["frames"] = double(l.size());
    }
}
// Each size runs once on real time, because the loop is mostly sleeping.
BENCHMARK(BM_EndToEndFrameLatency)->Args({320, 240})->Args({640, 480})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is constructed, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
