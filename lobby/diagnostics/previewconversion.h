#pragma once

#include <QImage>
#include <QtGlobal>

// The camera test's picture: one I420 frame to a 24-bit RGB image.
namespace PreviewConversion {

struct Rgb
{
    uchar r = 0;
    uchar g = 0;
    uchar b = 0;
};

// One pixel: R = Y + 1.402 V', G = Y - 0.34413 U' - 0.71414 V',
// B = Y + 1.772 U' with U' = U - 128 and V' = V - 128, each truncated to an
// integer and clamped to 0..255.
Rgb pixel(int y, int u, int v);

// The frame as an RGB888 image of width x height. Row i, column j takes its
// luma at yBuffer[i * yStride + j] and its chroma at
// yStride * (i / 2) / 2 + j / 2 of the U and V planes (integer halving).
// A null image for missing planes or sizes that do not fit the stride.
QImage toImage(int width, int height, int yStride, const uchar *yBuffer, const uchar *uBuffer, const uchar *vBuffer);

} // namespace PreviewConversion
