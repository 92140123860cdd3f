#include "i420torgb.h"

#include <cmath>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QIRO_I420_SSSE3 1
#endif

// Full optimisation for the loops below: they must become vector code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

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

// One output row (or its tail) from per-pixel chroma terms, clamped to 0..255.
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

#ifdef QIRO_I420_SSSE3

// 16 pixels at a time: 16-bit sums, saturating packs (the same clamp to
// 0..255) and byte shuffles that interleave R, G and B.
__attribute__((target("ssse3"))) int convertRowSsse3(const uint8_t *y, const int16_t *sr, const int16_t *sg,
                                                     const int16_t *sb, int width, uint8_t *dst)
{
    const __m128i zero = _mm_setzero_si128();
    // byte i of the 48 output bytes comes from channel i % 3, pixel i / 3
    const __m128i r0 = _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5);
    const __m128i g0 = _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1);
    const __m128i b0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i r1 = _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1);
    const __m128i g1 = _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10);
    const __m128i b1 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1);
    const __m128i r2 = _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1);
    const __m128i g2 = _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1);
    const __m128i b2 = _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15);
    int c = 0;
    for (; c + 16 <= width; c += 16) {
        const __m128i yy = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y + c));
        const __m128i ylo = _mm_unpacklo_epi8(yy, zero);
        const __m128i yhi = _mm_unpackhi_epi8(yy, zero);
        // 8 chroma terms serve 16 pixels: each term twice
        const auto channel = [&](const int16_t *terms) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(terms + c / 2));
            const __m128i lo = _mm_add_epi16(ylo, _mm_unpacklo_epi16(t, t));
            const __m128i hi = _mm_add_epi16(yhi, _mm_unpackhi_epi16(t, t));
            return _mm_packus_epi16(lo, hi);
        };
        const __m128i r = channel(sr);
        const __m128i g = channel(sg);
        const __m128i b = channel(sb);
        __m128i *out = reinterpret_cast<__m128i *>(dst + 3 * c);
        _mm_storeu_si128(out, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r0), _mm_shuffle_epi8(g, g0)), _mm_shuffle_epi8(b, b0)));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r1), _mm_shuffle_epi8(g, g1)), _mm_shuffle_epi8(b, b1)));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r2), _mm_shuffle_epi8(g, g2)), _mm_shuffle_epi8(b, b2)));
    }
    return c; // pixels done
}

bool haveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

// The table values computed without look-ups, so the loop becomes vector
// code: k * x rounded half away from zero equals sign(x) * ((|x| * K + 2^14) >> 15)
// with K = k * 2^15 rounded, for every x in -128..127 (checked against the
// tables by the tests).
constexpr int kTR = 45941;
constexpr int kTGV = 23401;
constexpr int kTGU = 11277;
constexpr int kTB = 58065;

inline int scaled(int x, int k)
{
    const int a = x < 0 ? -x : x;
    const int t = (a * k + 16384) >> 15;
    return x < 0 ? -t : t;
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "ssse3", "default")))
#endif
void chromaTerms(const uint8_t *__restrict uRow, const uint8_t *__restrict vRow, int count, int16_t *__restrict sr,
                 int16_t *__restrict sg, int16_t *__restrict sb)
{
    for (int i = 0; i < count; ++i) {
        const int xu = int(uRow[i]) - 128;
        const int xv = int(vRow[i]) - 128;
        sr[i] = int16_t(scaled(xv, kTR));
        sg[i] = int16_t(-scaled(xv, kTGV) - scaled(xu, kTGU));
        sb[i] = int16_t(scaled(xu, kTB));
    }
}

} // namespace

const Tables &tables()
{
    static const Tables t = makeTables();
    return t;
}

void convert(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
             int width, int height, uint8_t *dst, int dstStride)
{
    if (width <= 0 || height <= 0)
        return;
    // Chroma terms of one chroma row, per sample, shared by the row's two luma
    // rows; the scalar path also spreads them per pixel.
    const int cw = (width + 1) / 2;
    std::vector<int16_t> terms(size_t(cw) * 3 + size_t(width + 1) * 3);
    int16_t *sr = terms.data();
    int16_t *sg = sr + cw;
    int16_t *sb = sg + cw;
    int16_t *dr = sb + cw;
    int16_t *dg = dr + width + 1;
    int16_t *db = dg + width + 1;
    bool expanded = false; // the per-pixel terms of the current chroma row are ready
    for (int r = 0; r < height; ++r) {
        const uint8_t *yRow = y + r * yStride;
        uint8_t *out = dst + size_t(r) * size_t(dstStride);
        if (r % 2 == 0) {
            chromaTerms(u + (r / 2) * uStride, v + (r / 2) * vStride, cw, sr, sg, sb);
            expanded = false;
        }
        int done = 0;
#ifdef QIRO_I420_SSSE3
        if (haveSsse3())
            done = convertRowSsse3(yRow, sr, sg, sb, width, out);
#endif
        if (done == width)
            continue;
        if (!expanded) {
            for (int i = 0; i < cw; ++i) {
                dr[2 * i] = dr[2 * i + 1] = sr[i];
                dg[2 * i] = dg[2 * i + 1] = sg[i];
                db[2 * i] = db[2 * i + 1] = sb[i];
            }
            expanded = true;
        }
        convertRow(yRow + done, dr + done, dg + done, db + done, width - done, out + 3 * done);
    }
}

void convert(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
             int width, int height, QByteArray *out)
{
    out->resize(qMax(0, width * height * 3));
    convert(y, yStride, u, uStride, v, vStride, width, height, reinterpret_cast<uint8_t *>(out->data()), width * 3);
}

} // namespace I420ToRgb
