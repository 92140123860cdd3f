#include "strokeraster.h"

#include <QImage>

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

struct StrokeRaster::Segment
{
    // In the pen's circle space (pixels scaled by m_scaleX, m_scaleY).
    float ax;
    float ay;
    float dx;
    float dy;
    float inverseLengthSquared;   // 0 for a segment of no length (a dot)
    // Squared length, after scaling by m_scaleX, m_scaleY, of the unit
    // normal of the segment (1 for a dot).
    float normalScale2;
};

namespace {

// Lanes of one SIMD step.
constexpr int kLanes = 4;
// Bytes after each mask row: room for the last SIMD step of a row to run
// past the box, and for the blending to read 16 bytes at a time.
constexpr int kMaskPadding = 16;

inline int floorToInt(float v)
{
    const int i = int(v);
    return i - (v < float(i) ? 1 : 0);
}

inline int ceilToInt(float v)
{
    const int i = int(v);
    return i + (v > float(i) ? 1 : 0);
}
// Distance (circle space) below which a pixel's direction to the line gives
// way to the segment's normal when the pen's reach is turned into pixels.
constexpr float kNormalBlend = 0.5f;

// x * a / 255 on each byte of x, rounded as QPainter's blending does.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

// Clips the segment a-b to the rectangle [left, right] x [top, bottom]
// (Liang-Barsky). False when nothing of it lies inside.
bool clipSegment(double *ax, double *ay, double *bx, double *by, double left, double top, double right,
                 double bottom)
{
    const double dx = *bx - *ax;
    const double dy = *by - *ay;
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {*ax - left, right - *ax, *ay - top, bottom - *ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1)
        return false;
    const double x0 = *ax + t0 * dx;
    const double y0 = *ay + t0 * dy;
    *bx = *ax + t1 * dx;
    *by = *ay + t1 * dy;
    *ax = x0;
    *ay = y0;
    return true;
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

void StrokeRaster::setRows(int firstRow, int endRow)
{
    m_firstRow = qBound(0, firstRow, m_height);
    m_endRow = qBound(0, endRow, m_height);
}

bool StrokeRaster::accepts(double radiusX, double radiusY)
{
    // Written so that NaN fails every comparison.
    return radiusX > 0.0 && radiusY > 0.0 && radiusX <= kMaxRadius && radiusY <= kMaxRadius;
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
    m_scaleX = float(scaleX);
    m_scaleY = float(scaleY);
    m_radius = float(radius);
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
    for (int i = 0; i + 1 < count; ++i) {
        double ax = points[i].x();
        double ay = points[i].y();
        double bx = points[i + 1].x();
        double by = points[i + 1].y();
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
            continue;
        const bool inside = std::min(ax, bx) >= clipLeft && std::max(ax, bx) <= clipRight
            && std::min(ay, by) >= clipTop && std::max(ay, by) <= clipBottom;
        if (!inside && !clipSegment(&ax, &ay, &bx, &by, clipLeft, clipTop, clipRight, clipBottom))
            continue;
        Segment s;
        s.ax = float(ax * scaleX);
        s.ay = float(ay * scaleY);
        s.dx = float(bx * scaleX) - s.ax;
        s.dy = float(by * scaleY) - s.ay;
        const float lengthSquared = s.dx * s.dx + s.dy * s.dy;
        s.inverseLengthSquared = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
        s.normalScale2 = lengthSquared > 0.0f
            ? (s.dy * s.dy * m_scaleX * m_scaleX + s.dx * s.dx * m_scaleY * m_scaleY) * s.inverseLengthSquared
            : 1.0f;
        coverSegment(s, left, top, rows);
    }
    blendMask(left, top, rows, premultiplied);
}

void StrokeRaster::coverSegment(const Segment &s, int maskLeft, int maskTop, int maskRows)
{
    // Beyond this distance from the line (circle space) no pixel is covered:
    // with both scales at most 1, a pixel's distance in pixels is at least
    // its distance here, and coverage ends half a pixel outside the pen.
    const float reach = m_radius + 0.51f;
    const float inverseScaleX = 1.0f / m_scaleX;
    const float inverseScaleY = 1.0f / m_scaleY;
    // Rows whose centres come within reach of the segment.
    const float low = std::min(s.ay, s.ay + s.dy) - reach;
    const float high = std::max(s.ay, s.ay + s.dy) + reach;
    const int firstRow = std::max(maskTop, ceilToInt(low * inverseScaleY - 0.5f));
    const int endRow = std::min(maskTop + maskRows, floorToInt(high * inverseScaleY - 0.5f) + 1);
    const int lastColumn = maskLeft + (m_maskStride - kMaskPadding) - 1;
    const float inverseDy = s.dy != 0.0f ? 1.0f / s.dy : 0.0f;

    const __m128 lanes = _mm_set_ps(3.5f, 2.5f, 1.5f, 0.5f);
    const __m128 scaleX = _mm_set1_ps(m_scaleX);
    const __m128 scaleX2 = _mm_set1_ps(m_scaleX * m_scaleX);
    const __m128 scaleY2 = _mm_set1_ps(m_scaleY * m_scaleY);
    const __m128 ax = _mm_set1_ps(s.ax);
    const __m128 dx = _mm_set1_ps(s.dx);
    const __m128 dy = _mm_set1_ps(s.dy);
    const __m128 inverse = _mm_set1_ps(s.inverseLengthSquared);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 blend = _mm_set1_ps(kNormalBlend * kNormalBlend);
    const __m128 blendNormal = _mm_set1_ps(kNormalBlend * kNormalBlend * s.normalScale2);
    const __m128 radius = _mm_set1_ps(m_radius);
    const __m128 full = _mm_set1_ps(255.0f);

    for (int y = firstRow; y < endRow; ++y) {
        const float wyScalar = (float(y) + 0.5f) * m_scaleY - s.ay;
        // The part of the segment within reach of this row, then its x extent.
        float t0 = 0.0f;
        float t1 = 1.0f;
        if (s.dy != 0.0f) {
            const float u0 = (wyScalar - reach) * inverseDy;
            const float u1 = (wyScalar + reach) * inverseDy;
            t0 = std::max(t0, std::min(u0, u1));
            t1 = std::min(t1, std::max(u0, u1));
            if (t0 > t1)
                continue;
        }
        const float xa = s.ax + t0 * s.dx;
        const float xb = s.ax + t1 * s.dx;
        const int x0 = std::max(maskLeft, floorToInt((std::min(xa, xb) - reach) * inverseScaleX - 0.5f));
        const int x1 = std::min(lastColumn, ceilToInt((std::max(xa, xb) + reach) * inverseScaleX - 0.5f));
        if (x0 > x1)
            continue;

        const int row = y - maskTop;
        quint8 *mask = m_mask.data() + size_t(row) * size_t(m_maskStride);
        const __m128 wy = _mm_set1_ps(wyScalar);
        const __m128 wyTerm = _mm_mul_ps(wy, dy);
        int x = x0;
        for (; x <= x1; x += kLanes) {
            const __m128 wx = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(_mm_set1_ps(float(x)), lanes), scaleX), ax);
            __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(wx, dx), wyTerm), inverse);
            t = _mm_min_ps(_mm_max_ps(t, zero), one);
            const __m128 ex = _mm_sub_ps(wx, _mm_mul_ps(t, dx));
            const __m128 ey = _mm_sub_ps(wy, _mm_mul_ps(t, dy));
            const __m128 ex2 = _mm_mul_ps(ex, ex);
            const __m128 ey2 = _mm_mul_ps(ey, ey);
            // Distance to the line here, and its ratio to the same distance's
            // growth per pixel step across the line: that ratio turns distance
            // and radius into pixels along the line's normal. Close to the
            // line, where the direction to it means little, the ratio leans
            // to that of the segment's normal (exact on the segment's body).
            const __m128 length2 = _mm_add_ps(ex2, ey2);
            const __m128 length = _mm_sqrt_ps(length2);
            const __m128 toPixels = _mm_mul_ps(
                _mm_sqrt_ps(_mm_add_ps(length2, blend)),
                _mm_rsqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(ex2, scaleX2), _mm_mul_ps(ey2, scaleY2)), blendNormal)));
            const __m128 distance = _mm_mul_ps(length, toPixels);
            const __m128 halfWidth = _mm_mul_ps(radius, toPixels);
            // The share of the pixel's width across the line that the pen
            // covers: [d - 1/2, d + 1/2] against [-w/2, w/2].
            const __m128 upper = _mm_min_ps(_mm_add_ps(distance, half), halfWidth);
            const __m128 lower = _mm_max_ps(_mm_sub_ps(distance, half), _mm_sub_ps(zero, halfWidth));
            const __m128 coverage = _mm_min_ps(_mm_max_ps(_mm_sub_ps(upper, lower), zero), one);
            const __m128i levels = _mm_cvtps_epi32(_mm_mul_ps(coverage, full));
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(levels, levels), _mm_setzero_si128());
            int old;
            std::memcpy(&old, mask + (x - maskLeft), sizeof old);
            const int merged = _mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(old), bytes));
            std::memcpy(mask + (x - maskLeft), &merged, sizeof merged);
        }
        m_rowFirst[size_t(row)] = std::min(m_rowFirst[size_t(row)], x0 - maskLeft);
        m_rowLast[size_t(row)] = std::max(m_rowLast[size_t(row)], x - 1 - maskLeft);
    }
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
