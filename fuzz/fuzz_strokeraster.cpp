// StrokeRaster: polylines of any points, pen radii and colour (non-finite
// values and huge ones included) drawn into a small layer, whole or in bands.
// Input: byte 0 picks the layer size and band split, bytes 1-16 the two pen
// radii (raw doubles), bytes 17-20 the colour, the rest the points (pairs of
// raw doubles, or of single bytes scaled to the layer when byte 0 says so, so
// that most inputs land on the layer). The same input is also drawn through
// StrokeLayer::drawStroke with the first radius as the view-unit width.
// Bands must give the very same pixels as one pass.

#include "fuzzsupport.h"
#include "whiteboard/strokelayer.h"
#include "whiteboard/strokeraster.h"

#include <QImage>
#include <QVector>

#include <cstring>

namespace {

double readDouble(const uint8_t *data)
{
    double value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr size_t kHeader = 21;
    if (size < kHeader)
        return 0;
    const uint8_t mode = data[0];
    const QSize layer(1 + (mode & 7) * 9, 1 + ((mode >> 3) & 7) * 7);
    const bool bytePoints = mode & 0x40;
    double radiusX = readDouble(data + 1);
    double radiusY = readDouble(data + 9);
    if (mode & 0x80) {
        // Small radii from the first bytes, so that most inputs draw.
        radiusX = data[1] / 16.0;
        radiusY = data[9] / 16.0;
    }
    const QColor color = QColor::fromRgba(qRgba(data[17], data[18], data[19], data[20]));

    QVector<QPointF> points;
    const uint8_t *rest = data + kHeader;
    const size_t restSize = size - kHeader;
    if (bytePoints) {
        for (size_t i = 0; i + 1 < restSize && points.size() < 4096; i += 2)
            points.append(QPointF(rest[i] * layer.width() / 200.0 - 10, rest[i + 1] * layer.height() / 200.0 - 10));
    } else {
        for (size_t i = 0; i + 15 < restSize && points.size() < 4096; i += 16)
            points.append(QPointF(readDouble(rest + i), readDouble(rest + i + 8)));
    }

    QImage whole(layer, QImage::Format_ARGB32_Premultiplied);
    whole.fill(0x20406080);
    QImage banded = whole;
    banded.detach();
    StrokeRaster(&whole).drawPolyline(points.constData(), points.size(), radiusX, radiusY, color);

    StrokeRaster bands(banded.bits(), banded.bytesPerLine(), layer.width(), layer.height(), 0, 0);
    const int split = 1 + data[17] % layer.height();
    for (int top = 0; top < layer.height(); top += split) {
        bands.setRows(top, top + split);
        bands.drawPolyline(points.constData(), points.size(), radiusX, radiusY, color);
    }
    if (banded != whole)
        abort();

    // Through the layer: view units, width as a fraction of the layer.
    StrokeLayer strokeLayer;
    strokeLayer.reset(layer);
    QVector<QPointF> view;
    for (const QPointF &p : points)
        view.append(QPointF(p.x() / layer.width(), p.y() / layer.height()));
    strokeLayer.drawStroke(view, color, radiusX / layer.width(), false);
    if (strokeLayer.image().size() != layer)
        abort();
    return 0;
}
