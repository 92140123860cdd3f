// TrailCommands: reading a received draw command back, and mapping its
// points to the board.

#include "fuzzsupport.h"
#include "whiteboard/model/trailcommands.h"

#include <QColor>

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);
    const TrailCommands::DrawCommand cmd = TrailCommands::parseDrawCommand(text);

    // Values read from a command are finite: they go into painters and texts.
    for (const QPointF &p : cmd.points) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            abort();
    }
    // Width, angle and every rectangle edge must also be finite, even for kinds that never use
    // them.
    if (!std::isfinite(cmd.width) || !std::isfinite(cmd.angle) || !std::isfinite(cmd.rect.x())
        || !std::isfinite(cmd.rect.y()) || !std::isfinite(cmd.rect.width())
        || !std::isfinite(cmd.rect.height()))
        abort();

    // One fixed board for every input; the mapping results are not checked, only that no call
    // crashes or aborts.
    const TrailCommands::BoardGeometry board{480.0, 960.0, 0.5};
    const QVector<QPointF> view = TrailCommands::viewPoints(cmd.points, board);
    TrailCommands::commandPoints(view, board);
    TrailCommands::strokeChunks(view);
    // The colour text is read as a "#" name; an invalid name gives an invalid QColor, which the
    // calls below still receive.
    const QColor color(QLatin1Char('#') + cmd.color);
    TrailCommands::trailCommand(cmd.points, cmd.width, color, cmd.eraser);
    TrailCommands::widthType(cmd.width);
    TrailCommands::widthText(cmd.width);
    // The ellipse builder runs only for ellipse commands, fed the rectangle and angle that were
    // checked above.
    if (cmd.kind == TrailCommands::DrawCommand::Ellipse)
        TrailCommands::ellipseCommand(cmd.rect.x(), cmd.rect.y(), cmd.rect.width(),
                                      cmd.rect.height(), cmd.angle, color);
    return 0;
}
