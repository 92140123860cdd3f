// Compiled with full optimisation: the row loop must become vector code.
#pragma GCC optimize("O3")
#include "i420torgb.h"

#include <cmath>
#include <vector>

namespace I420ToRgb {

namespace {

Tables makeTables()
{
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        // std::lround rounds halves away from zero.
        t.tr[i] = int16_t(std::lround(1.402 * (i - 128)));
        t.tgv[i] = int16_t(std::lround(0.714136 * (i - 128)));
        t.tgu[i] = int16_t(std::lround(0.344136 * (i - 128)));
        t.tb[i] = int16_t(std::lround(1.772 * (i - 128)));
    }
    return t;
}

} // namespace

const Tables &tables()
{
    static const Tables t = makeTables();
    return t;
}

namespace {

// One output row: every step is plain arithmetic over arrays, so the compiler
// turns it into vector code; values are clamped with min/max. On x86-64 a
// copy for AVX2 and one for SSSE3 (which can interleave the three channels)
// are chosen at load time.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "ssse3", "default")))
#endif
void convertRow(const uint8_t *__restrict y, const int16_t *__restrict dr, const int16_t *__restrict dg,
                const int16_t *__restrict db, int width, uint8_t *__restrict dst)
{
    for (int c = 0; c < width; ++c) {
        const int16_t yy = y[c];
        const int16_t r = int16_t(yy + dr[c]);
        const int16_t g = int16_t(yy + dg[c]);
        const int16_t b = int16_t(yy + db[c]);
        dst[3 * c] = uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
        dst[3 * c + 1] = uint8_t(g < 0 ? 0 : (g > 255 ? 255 : g));
        dst[3 * c + 2] = uint8_t(b < 0 ? 0 : (b > 255 ? 255 : b));
    }
}

} // namespace

void convert(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
             int width, int height, uint8_t *dst, int dstStride)
{
    if (width <= 0 || height <= 0)
        return;
    const Tables &t = tables();
    // Chroma terms of one chroma row: per sample, then per pixel (shared by
    // the row's two luma rows).
    const int cw = (width + 1) / 2;
    std::vector<int16_t> terms(size_t(cw) * 3 + size_t(width + 1) * 3);
    int16_t *sr = terms.data();
    int16_t *sg = sr + cw;
    int16_t *sb = sg + cw;
    int16_t *dr = sb + cw;
    int16_t *dg = dr + width + 1;
    int16_t *db = dg + width + 1;
    for (int r = 0; r < height; ++r) {
        if (r % 2 == 0) {
            const uint8_t *uRow = u + (r / 2) * uStride;
            const uint8_t *vRow = v + (r / 2) * vStride;
            for (int i = 0; i < cw; ++i) {
                sr[i] = t.tr[vRow[i]];
                sg[i] = int16_t(-t.tgv[vRow[i]] - t.tgu[uRow[i]]);
                sb[i] = t.tb[uRow[i]];
            }
            for (int i = 0; i < cw; ++i) {
                dr[2 * i] = dr[2 * i + 1] = sr[i];
                dg[2 * i] = dg[2 * i + 1] = sg[i];
                db[2 * i] = db[2 * i + 1] = sb[i];
            }
        }
        convertRow(y + r * yStride, dr, dg, db, width, dst + size_t(r) * size_t(dstStride));
    }
}

void convert(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
             int width, int height, QByteArray *out)
{
    out->resize(qMax(0, width * height * 3));
    convert(y, yStride, u, uStride, v, vStride, width, height, reinterpret_cast<uint8_t *>(out->data()), width * 3);
}

} // namespace I420ToRgb
