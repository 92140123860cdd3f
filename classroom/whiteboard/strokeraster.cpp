#include "strokeraster.h"

#include <QImage>

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "strokerasterkernel.h"

namespace {

// Bytes after each mask row: room for the last SIMD step of a row to run
// past the box, and for the blending to read 16 bytes at a time.
constexpr int kMaskPadding = 16;
static_assert(kMaskPadding >= StrokeRasterKernel::kMaxLanes, "a SIMD step may run past the box");

// Four lanes of SSE2, which every x86-64 processor has.
struct Sse2
{
    using F = __m128;
    static constexpr int kLanes = 4;
    static F set1(float v) { return _mm_set1_ps(v); }
    static F firstLanes() { return _mm_set_ps(3.5f, 2.5f, 1.5f, 0.5f); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F min(F a, F b) { return _mm_min_ps(a, b); }
    static F max(F a, F b) { return _mm_max_ps(a, b); }
    static F sqrt(F a) { return _mm_sqrt_ps(a); }
    static F rsqrt(F a) { return _mm_rsqrt_ps(a); }
    static void mergeLevels(F levels, unsigned char *bytes)
    {
        const __m128i words = _mm_cvtps_epi32(levels);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(words, words), _mm_setzero_si128());
        int old;
        std::memcpy(&old, bytes, sizeof old);
        const int merged = _mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(old), packed));
        std::memcpy(bytes, &merged, sizeof merged);
    }
};

void coverSse2(const StrokeRasterKernel::CoverJob &job)
{
    coverSegmentRows<Sse2>(job);
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}



// x * a / 255 on each byte of x, rounded as QPainter's blending does.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

// Clips the segment a-b to the rectangle [left, right] x [top, bottom]
// (Cohen-Sutherland): an end outside is moved onto the edge it crosses, that
// edge's coordinate set exactly and the other one found from the slope, which
// stays precise however far away the end was. False when nothing of the
// segment lies inside.
bool clipSegment(double *ax, double *ay, double *bx, double *by, double left, double top, double right,
                 double bottom)
{
    enum { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    const auto code = [&](double x, double y) {
        return (x < left ? Left : x > right ? Right : 0) | (y < top ? Top : y > bottom ? Bottom : 0);
    };
    int codeA = code(*ax, *ay);
    int codeB = code(*bx, *by);
    for (int step = 0; step < 4 && (codeA | codeB) != 0; ++step) {
        if ((codeA & codeB) != 0)
            return false;
        const bool moveA = codeA != 0;
        double &x = moveA ? *ax : *bx;
        double &y = moveA ? *ay : *by;
        const double ox = moveA ? *bx : *ax;
        const double oy = moveA ? *by : *ay;
        const int c = moveA ? codeA : codeB;
        if (c & (Left | Right)) {
            const double edge = (c & Left) ? left : right;
            y = oy + (edge - ox) * ((y - oy) / (x - ox));
            x = edge;
        } else {
            const double edge = (c & Top) ? top : bottom;
            x = ox + (edge - oy) * ((x - ox) / (y - oy));
            y = edge;
        }
        codeA = code(*ax, *ay);
        codeB = code(*bx, *by);
    }
    if ((codeA | codeB) != 0)
        return false;
    return std::isfinite(*ax) && std::isfinite(*ay) && std::isfinite(*bx) && std::isfinite(*by);
}

} // namespace

StrokeRaster::StrokeRaster(uchar *bits, qsizetype bytesPerLine, int width, int height, int firstRow, int endRow)
    : m_bits(bits)
    , m_bytesPerLine(bytesPerLine)
    , m_width(width)
    , m_height(height)
    , m_firstRow(qBound(0, firstRow, height))
    , m_endRow(qBound(0, endRow, height))
{
}

StrokeRaster::StrokeRaster(QImage *image)
    : StrokeRaster(nullptr, 0, 0, 0, 0, 0)
{
    if (image->format() != QImage::Format_ARGB32_Premultiplied || image->isNull())
        return;
    m_bits = image->bits();
    m_bytesPerLine = image->bytesPerLine();
    m_width = image->width();
    m_height = image->height();
    m_endRow = m_height;
}

void StrokeRaster::setLanes(Lanes lanes)
{
    m_lanes = lanes;
}

void StrokeRaster::setRows(int firstRow, int endRow)
{
    m_firstRow = qBound(0, firstRow, m_height);
    m_endRow = qBound(0, endRow, m_height);
}

bool StrokeRaster::accepts(double radiusX, double radiusY)
{
    // Written so that NaN fails every comparison.
    return radiusX >= kMinRadius && radiusY >= kMinRadius && radiusX <= kMaxRadius && radiusY <= kMaxRadius;
}

void StrokeRaster::drawPolyline(const QPointF *points, int count, double radiusX, double radiusY, const QColor &color)
{
    if (count < 2 || !accepts(radiusX, radiusY) || m_bits == nullptr || m_width <= 0 || m_firstRow >= m_endRow)
        return;
    const quint32 premultiplied = qPremultiply(color.rgba());
    if (qAlpha(premultiplied) == 0)
        return;

    // The pen is a circle of the smaller radius once x and y are scaled by
    // these (at most 1, so a pixel step is at most one unit there).
    const double radius = std::min(radiusX, radiusY);
    const double scaleX = radius / radiusX;
    const double scaleY = radius / radiusY;
    // Farthest a touched pixel's centre lies from the line, with margin.
    const double reachX = radiusX + 2.0;
    const double reachY = radiusY + 2.0;

    double minX = HUGE_VAL;
    double minY = HUGE_VAL;
    double maxX = -HUGE_VAL;
    double maxY = -HUGE_VAL;
    for (int i = 0; i < count; ++i) {
        const double x = points[i].x();
        const double y = points[i].y();
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!(minX <= maxX))
        return;
    const int left = int(qBound(0.0, std::floor(minX - reachX), double(m_width)));
    const int right = int(qBound(0.0, std::ceil(maxX + reachX) + 1.0, double(m_width)));
    const int top = int(qBound(double(m_firstRow), std::floor(minY - reachY), double(m_endRow)));
    const int bottom = int(qBound(double(m_firstRow), std::ceil(maxY + reachY) + 1.0, double(m_endRow)));
    if (left >= right || top >= bottom)
        return;

    m_maskStride = right - left + kMaskPadding;
    const int rows = bottom - top;
    const size_t maskSize = size_t(m_maskStride) * size_t(rows);
    if (m_mask.size() < maskSize)
        m_mask.resize(maskSize, 0);
    m_rowFirst.assign(size_t(rows), INT_MAX);
    m_rowLast.assign(size_t(rows), -1);

    // Segments are clipped to the whole image (not to the band), so that
    // their numbers, and with them every pixel, are the same in any band.
    const double clipLeft = -reachX;
    const double clipTop = -reachY;
    const double clipRight = m_width + reachX;
    const double clipBottom = m_height + reachY;
    StrokeRasterKernel::CoverJob job;
    job.scaleX = float(scaleX);
    job.scaleY = float(scaleY);
    job.radius = float(radius);
    job.mask = m_mask.data();
    job.stride = m_maskStride;
    job.maskLeft = left;
    job.maskTop = top;
    job.maskRows = rows;
    job.lastColumn = right - 1;
    job.rowFirst = m_rowFirst.data();
    job.rowLast = m_rowLast.data();
    const auto cover = m_lanes == Lanes::Widest && haveAvx2() ? StrokeRasterKernel::coverAvx2 : coverSse2;
    for (int i = 0; i + 1 < count; ++i) {
        double ax = points[i].x();
        double ay = points[i].y();
        double bx = points[i + 1].x();
        double by = points[i + 1].y();
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
            continue;
        const bool inside = std::min(ax, bx) >= clipLeft && std::max(ax, bx) <= clipRight
            && std::min(ay, by) >= clipTop && std::max(ay, by) <= clipBottom;
        if (!inside) {
            if (!clipSegment(&ax, &ay, &bx, &by, clipLeft, clipTop, clipRight, clipBottom))
                continue;
        }
        job.ax = float(ax * scaleX);
        job.ay = float(ay * scaleY);
        job.dx = float(bx * scaleX) - job.ax;
        job.dy = float(by * scaleY) - job.ay;
        const float lengthSquared = job.dx * job.dx + job.dy * job.dy;
        job.inverseLengthSquared = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
        job.normalScale2 = lengthSquared > 0.0f
            ? (job.dy * job.dy * job.scaleX * job.scaleX + job.dx * job.dx * job.scaleY * job.scaleY)
                * job.inverseLengthSquared
            : 1.0f;
        cover(job);
    }
    blendMask(left, top, rows, premultiplied);
}

void StrokeRaster::blendMask(int maskLeft, int maskTop, int maskRows, quint32 premultiplied)
{
    const int boxWidth = m_maskStride - kMaskPadding;
    const bool opaque = qAlpha(premultiplied) == 255;
    const __m128i zero = _mm_setzero_si128();
    for (int row = 0; row < maskRows; ++row) {
        const int first = m_rowFirst[size_t(row)];
        const int last = m_rowLast[size_t(row)];
        if (last < first)
            continue;
        quint8 *mask = m_mask.data() + size_t(row) * size_t(m_maskStride);
        auto *pixels = reinterpret_cast<quint32 *>(m_bits + m_bytesPerLine * (maskTop + row)) + maskLeft;
        const int end = std::min(last, boxWidth - 1);
        for (int block = first; block <= end; block += 16) {
            // Most of a row's span is empty between the strokes' crossings.
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mask + block));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, zero)) == 0xffff)
                continue;
            const int blockEnd = std::min(end, block + 15);
            for (int x = block; x <= blockEnd; ++x) {
                const quint32 coverage = mask[x];
                if (coverage == 0)
                    continue;
                if (coverage == 255 && opaque) {
                    pixels[x] = premultiplied;
                    continue;
                }
                const quint32 source = coverage == 255 ? premultiplied : byteMul(premultiplied, coverage);
                pixels[x] = source + byteMul(pixels[x], 255 - qAlpha(source));
            }
        }
        std::memset(mask + first, 0, size_t(last - first + 1));
    }
}
