#pragma once

#include <QByteArray>
#include <cstdint>

// I420 to 24-bit RGB as the classroom shows remote pictures:
//   R = Y + TR(V), G = Y - TGV(V) - TGU(U), B = Y + TB(U), clamped to 0..255,
// where each table holds k * (i - 128) rounded half away from zero, with
// k = 1.402 (TR), 0.714136 (TGV), 0.344136 (TGU), 1.772 (TB).
namespace I420ToRgb {

struct Tables
{
    int16_t tr[256];
    int16_t tgv[256];
    int16_t tgu[256];
    int16_t tb[256];
};
const Tables &tables();

// Converts width x height pixels into out (resized to width * height * 3,
// rows packed, R G B order). Each plane is read with its own row stride; the
// chroma sample of pixel (c, r) is at row r / 2, column c / 2 of its plane.
void convert(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
             int width, int height, QByteArray *out);
// The same into rows of dstStride bytes (an RGB888 QImage's scan lines).
void convert(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
             int width, int height, uint8_t *dst, int dstStride);

} // namespace I420ToRgb
