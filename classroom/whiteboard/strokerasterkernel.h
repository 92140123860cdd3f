#pragma once

// The inner loop of StrokeRaster: the coverage of one segment's capsule over
// the rows and spans it reaches, merged by maximum into the stroke's mask.
// Written once for any vector width; compiled for SSE2 in strokeraster.cpp
// and for AVX2 in strokerasteravx2.cpp (its own compiler target), hence in
// an unnamed namespace, one copy per file. This header includes nothing:
// everything it uses is included before it.

namespace StrokeRasterKernel {

// One segment and the mask it is merged into.
struct CoverJob
{
    // The segment in the pen's circle space (pixels scaled by scaleX, scaleY).
    float ax;
    float ay;
    float dx;
    float dy;
    float inverseLengthSquared;   // 0 for a segment of no length (a dot)
    // Squared length, after scaling, of the segment's unit normal.
    float normalScale2;
    float scaleX;
    float scaleY;
    float radius;                 // the pen's radius in circle space
    // The mask: rows of stride bytes, column 0 is pixel maskLeft, row 0 is
    // pixel row maskTop; columns up to lastColumn belong to the box, at
    // least kMaxLanes - 1 bytes follow each row. The written columns of each
    // row widen rowFirst / rowLast.
    unsigned char *mask;
    int stride;
    int maskLeft;
    int maskTop;
    int maskRows;
    int lastColumn;
    int *rowFirst;
    int *rowLast;
};

constexpr int kMaxLanes = 8;

void coverAvx2(const CoverJob &job);

} // namespace StrokeRasterKernel

namespace {

// Distance (circle space) below which a pixel's direction to the line gives
// way to the segment's normal when the pen's reach is turned into pixels.
constexpr float kNormalBlend = 0.5f;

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

inline float minOf(float a, float b)
{
    return b < a ? b : a;
}

inline float maxOf(float a, float b)
{
    return a < b ? b : a;
}

// V: the vector operations of one width (type F, kLanes lanes; set1, add,
// sub, mul, min, max, sqrt, rsqrt; firstLanes() = 0.5, 1.5, ...;
// mergeLevels(levels, bytes) keeps the larger of each lane's level 0..255
// rounded from levels and the mask byte).
template <class V>
inline void coverSegmentRows(const StrokeRasterKernel::CoverJob &job)
{
    using F = typename V::F;
    // Beyond this distance from the line (circle space) no pixel is covered:
    // with both scales at most 1, a pixel's distance in pixels is at least
    // its distance here, and coverage ends half a pixel outside the pen.
    const float reach = job.radius + 0.51f;
    const float inverseScaleX = 1.0f / job.scaleX;
    const float inverseScaleY = 1.0f / job.scaleY;
    // Rows whose centres come within reach of the segment.
    const float low = minOf(job.ay, job.ay + job.dy) - reach;
    const float high = maxOf(job.ay, job.ay + job.dy) + reach;
    const int firstRow = ceilToInt(low * inverseScaleY - 0.5f);
    const int endRow = floorToInt(high * inverseScaleY - 0.5f) + 1;
    const int rowBegin = firstRow > job.maskTop ? firstRow : job.maskTop;
    const int rowEnd = endRow < job.maskTop + job.maskRows ? endRow : job.maskTop + job.maskRows;
    const float inverseDy = job.dy != 0.0f ? 1.0f / job.dy : 0.0f;

    const F lanes = V::firstLanes();
    const F scaleX = V::set1(job.scaleX);
    const F scaleX2 = V::set1(job.scaleX * job.scaleX);
    const F scaleY2 = V::set1(job.scaleY * job.scaleY);
    const F ax = V::set1(job.ax);
    const F dx = V::set1(job.dx);
    const F dy = V::set1(job.dy);
    const F inverse = V::set1(job.inverseLengthSquared);
    const F zero = V::set1(0.0f);
    const F one = V::set1(1.0f);
    const F half = V::set1(0.5f);
    const F blend = V::set1(kNormalBlend * kNormalBlend);
    const F blendNormal = V::set1(kNormalBlend * kNormalBlend * job.normalScale2);
    const F radius = V::set1(job.radius);
    const F full = V::set1(255.0f);

    for (int y = rowBegin; y < rowEnd; ++y) {
        const float wyScalar = (float(y) + 0.5f) * job.scaleY - job.ay;
        // The part of the segment within reach of this row, then its x extent.
        float t0 = 0.0f;
        float t1 = 1.0f;
        if (job.dy != 0.0f) {
            const float u0 = (wyScalar - reach) * inverseDy;
            const float u1 = (wyScalar + reach) * inverseDy;
            t0 = maxOf(t0, minOf(u0, u1));
            t1 = minOf(t1, maxOf(u0, u1));
            if (t0 > t1)
                continue;
        }
        const float xa = job.ax + t0 * job.dx;
        const float xb = job.ax + t1 * job.dx;
        const int x0 = floorToInt((minOf(xa, xb) - reach) * inverseScaleX - 0.5f);
        const int x1 = ceilToInt((maxOf(xa, xb) + reach) * inverseScaleX - 0.5f);
        const int spanBegin = x0 > job.maskLeft ? x0 : job.maskLeft;
        const int spanLast = x1 < job.lastColumn ? x1 : job.lastColumn;
        if (spanBegin > spanLast)
            continue;

        const int row = y - job.maskTop;
        unsigned char *mask = job.mask + static_cast<long>(row) * job.stride;
        const F wy = V::set1(wyScalar);
        const F wyTerm = V::mul(wy, dy);
        int x = spanBegin;
        for (; x <= spanLast; x += V::kLanes) {
            const F wx = V::sub(V::mul(V::add(V::set1(float(x)), lanes), scaleX), ax);
            F t = V::mul(V::add(V::mul(wx, dx), wyTerm), inverse);
            t = V::min(V::max(t, zero), one);
            const F ex = V::sub(wx, V::mul(t, dx));
            const F ey = V::sub(wy, V::mul(t, dy));
            const F ex2 = V::mul(ex, ex);
            const F ey2 = V::mul(ey, ey);
            // Distance to the line here, and its ratio to the same distance's
            // growth per pixel step across the line: that ratio turns distance
            // and radius into pixels along the line's normal. Close to the
            // line, where the direction to it means little, the ratio leans
            // to that of the segment's normal (exact on the segment's body).
            const F length2 = V::add(ex2, ey2);
            const F length = V::sqrt(length2);
            const F toPixels = V::mul(V::sqrt(V::add(length2, blend)),
                                      V::rsqrt(V::add(V::add(V::mul(ex2, scaleX2), V::mul(ey2, scaleY2)), blendNormal)));
            const F distance = V::mul(length, toPixels);
            const F halfWidth = V::mul(radius, toPixels);
            // The share of the pixel's width across the line that the pen
            // covers: [d - 1/2, d + 1/2] against [-w/2, w/2].
            const F upper = V::min(V::add(distance, half), halfWidth);
            const F lower = V::max(V::sub(distance, half), V::sub(zero, halfWidth));
            const F coverage = V::min(V::max(V::sub(upper, lower), zero), one);
            V::mergeLevels(V::mul(coverage, full), mask + (x - job.maskLeft));
        }
        if (spanBegin - job.maskLeft < job.rowFirst[row])
            job.rowFirst[row] = spanBegin - job.maskLeft;
        if (x - 1 - job.maskLeft > job.rowLast[row])
            job.rowLast[row] = x - 1 - job.maskLeft;
    }
}

} // namespace
