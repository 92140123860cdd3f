#include "i420torgb.h"

#include <cmath>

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

// Clamp through a table: index value + 512 covers -512..767, wider than any sum.
struct ClampTable
{
    uint8_t v[1280];
    ClampTable()
    {
        for (int i = 0; i < 1280; ++i)
            v[i] = uint8_t(i < 512 ? 0 : (i > 512 + 255 ? 255 : i - 512));
    }
};

} // namespace

const Tables &tables()
{
    static const Tables t = makeTables();
    return t;
}

void convert(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
             int width, int height, QByteArray *out)
{
    static const ClampTable clampTable;
    const Tables &t = tables();
    const uint8_t *clamp = clampTable.v + 512;
    out->resize(width * height * 3);
    auto *dst = reinterpret_cast<uint8_t *>(out->data());
    for (int r = 0; r < height; ++r) {
        const uint8_t *yRow = y + r * yStride;
        const uint8_t *uRow = u + (r / 2) * uStride;
        const uint8_t *vRow = v + (r / 2) * vStride;
        int c = 0;
        for (; c + 1 < width; c += 2) {
            const int cu = uRow[c / 2];
            const int cv = vRow[c / 2];
            const int dr = t.tr[cv];
            const int dg = -t.tgv[cv] - t.tgu[cu];
            const int db = t.tb[cu];
            const int y0 = yRow[c];
            const int y1 = yRow[c + 1];
            dst[0] = clamp[y0 + dr];
            dst[1] = clamp[y0 + dg];
            dst[2] = clamp[y0 + db];
            dst[3] = clamp[y1 + dr];
            dst[4] = clamp[y1 + dg];
            dst[5] = clamp[y1 + db];
            dst += 6;
        }
        if (c < width) { // odd width: the last column has its own chroma sample
            const int cu = uRow[c / 2];
            const int cv = vRow[c / 2];
            const int y0 = yRow[c];
            dst[0] = clamp[y0 + t.tr[cv]];
            dst[1] = clamp[y0 - t.tgv[cv] - t.tgu[cu]];
            dst[2] = clamp[y0 + t.tb[cu]];
            dst += 3;
        }
    }
}

} // namespace I420ToRgb
