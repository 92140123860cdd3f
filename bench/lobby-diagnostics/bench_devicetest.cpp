// The lobby's camera test: converting one I420 picture to RGB (floating point
// per pixel) and writing it as the preview JPEG, per picture size.

#include "diagnostics/previewconversion.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <vector>

namespace {

// Synthetic I420 frame: a full-size luma plane and chroma planes of a quarter the size; 320x240
// gives 76800 Y bytes and 19200 each for U and V.
struct I420
{
    int w, h;
    std::vector<uchar> y, u, v;
    I420(int width, int height) : w(width), h(height), y(size_t(w * h)), u(size_t(w * h / 4)), v(size_t(w * h / 4))
    {
        // The conversions to uchar keep the low eight bits, so the values wrap and give a
        // repeating, non-flat pattern.
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uchar(i * 7);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uchar(i * 3);
            v[i] = uchar(255 - i * 5);
        }
    }
};

void BM_PreviewConversion(benchmark::State &state)
{
    const I420 frame(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        // The luma stride equals the width because the planes are tightly packed.
        QImage image = PreviewConversion::toImage(frame.w, frame.h, frame.w, frame.y.data(), frame.u.data(), frame.v.data());
        benchmark::DoNotOptimize(image.constBits());
    }
    // Items are pixels, so the rate reads as pixels converted per second.
    state.SetItemsProcessed(state.iterations() * frame.w * frame.h);
}

void BM_PreviewJpeg(benchmark::State &state)
{
    const I420 frame(int(state.range(0)), int(state.range(1)));
    // The conversion is done once before the loop, so only the JPEG encoding is timed.
    const QImage image = PreviewConversion::toImage(frame.w, frame.h, frame.w, frame.y.data(), frame.u.data(), frame.v.data());
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Encoding into an in-memory buffer keeps disk writes out of the measured time.
        image.save(&buffer, "JPG");
        benchmark::DoNotOptimize(bytes.constData());
    }
}

} // namespace

BENCHMARK(BM_PreviewConversion)->Args({320, 240})->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewJpeg)->Args({320, 240})->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the JPEG writer is a plugin
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
