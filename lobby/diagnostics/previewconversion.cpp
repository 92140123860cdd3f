/*
 * Converts one I420 frame into an RGB888 QImage. toImage walks each output row, takes the luma
 * byte for each pixel and the chroma byte it shares with its two-by-two block, and pixel applies
 * the fixed colour formula.
 */
#include "previewconversion.h"

namespace PreviewConversion {

namespace {

uchar clampToByte(double value)
{
    // int() drops the fraction toward zero before the bound is applied, so 254.9 gives 254 and
    // -0.7 gives 0.
    const int truncated = int(value); // toward zero, as the display has always done
    return uchar(qBound(0, truncated, 255));
}

} // namespace

Rgb pixel(int y, int u, int v)
{
    const double du = u - 128;
    const double dv = v - 128;
    Rgb out;
    out.r = clampToByte(y + 1.402 * dv);
    out.g = clampToByte(y - 0.34413 * du - 0.71414 * dv);
    out.b = clampToByte(y + 1.772 * du);
    return out;
}

QImage toImage(int width, int height, int yStride, const uchar *yBuffer, const uchar *uBuffer, const uchar *vBuffer)
{
    if (!yBuffer || !uBuffer || !vBuffer || width <= 0 || height <= 0 || yStride < width)
        return QImage();
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    for (int i = 0; i < height; ++i) {
        const uchar *luma = yBuffer + qsizetype(i) * yStride;
        // Chroma rows are half as many and half as wide as luma rows: with yStride 640, rows 4 and
        // 5 both start at 640 * 2 / 2 = 640 in the U and V planes.
        const qsizetype chromaRow = qsizetype(yStride) * (i / 2) / 2;
        uchar *out = image.scanLine(i);
        for (int j = 0; j < width; ++j) {
            const qsizetype c = chromaRow + j / 2;
            const Rgb p = pixel(luma[j], uBuffer[c], vBuffer[c]);
            *out++ = p.r;
            *out++ = p.g;
            *out++ = p.b;
        }
    }
    return image;
}

} // namespace PreviewConversion
