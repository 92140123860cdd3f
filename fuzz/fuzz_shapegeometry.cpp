// parsePanelShape: the panel text the board reads back when a shape is
// confirmed.

#include "fuzzsupport.h"
#include "whiteboard/shapegeometry.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const PanelShape shape = parsePanelShape(FuzzSupport::text(data, size));
    if (shape.kind == PanelShape::Invalid && (!shape.points.isEmpty() || !shape.rect.isNull()))
        abort();
    for (const QPointF &p : shape.points)
        shapeNumber(p.x() + p.y());
    shapeNumber(shape.angle);
    return 0;
}
