#pragma once

#include <QColor>
#include <QPointF>
#include <QtGlobal>

#include <vector>

class QImage;

// Antialiased polylines of a round pen drawn straight into the pixels of an
// ARGB32 premultiplied image, without QPainter's stroker. Every segment is a
// capsule; a pixel's coverage comes from its distance to the nearest segment
// (the maximum over the segments), so joins and caps come out round. The
// pen may be an axis-aligned ellipse: a view-unit pen on a layer scaled
// differently along x and y, as QPainter draws it there.
//
// Only the rows [firstRow, endRow) are written, so several rasterisers can
// draw one image in horizontal bands at once. A pixel's value never depends
// on the band: any split of the rows gives the same image.
class StrokeRaster
{
public:
    StrokeRaster(uchar *bits, qsizetype bytesPerLine, int width, int height, int firstRow, int endRow);
    // All rows of image, which must be ARGB32 premultiplied (detached here).
    explicit StrokeRaster(QImage *image);

    // Draws into the rows [firstRow, endRow) from now on.
    void setRows(int firstRow, int endRow);

    // The vector width of the coverage loop: the widest the processor has
    // (AVX2 or SSE2), or SSE2 alone. Both give the same pixels.
    enum class Lanes { Widest, Sse2 };
    void setLanes(Lanes lanes);

    // Pens from kMinRadius up to kMaxRadius pixels; others are left to
    // QPainter (a thinner pen covers no pixel by a level of 1 in 255).
    static constexpr double kMinRadius = 1.0 / 1024;
    static constexpr double kMaxRadius = 4096.0;
    // Whether a pen of these radii (pixels) can be drawn here: both within
    // [kMinRadius, kMaxRadius] (so any ratio of them is a usable float).
    static bool accepts(double radiusX, double radiusY);

    // Draws the polyline through count points (pixel coordinates: pixel (i, j)
    // covers [i, i + 1) x [j, j + 1)) with a pen of the given radii, blended
    // source-over. Fewer than two points draw nothing; segments with a
    // non-finite end are skipped; a pen accepts() refuses draws nothing.
    void drawPolyline(const QPointF *points, int count, double radiusX, double radiusY, const QColor &color);

private:
    void blendMask(int maskLeft, int maskTop, int maskRows, quint32 premultiplied);

    uchar *m_bits;
    qsizetype m_bytesPerLine;
    int m_width;
    int m_height;
    int m_firstRow;
    int m_endRow;
    // Coverage of the stroke being drawn, one byte per pixel of its bounding
    // box (rows of m_maskStride bytes), all zero between strokes; each row's
    // written columns in m_rowFirst / m_rowLast.
    std::vector<quint8> m_mask;
    int m_maskStride = 0;
    std::vector<int> m_rowFirst;
    std::vector<int> m_rowLast;
    Lanes m_lanes = Lanes::Widest;
};
