// StrokeLayer::replay: one received command drawn onto a small layer. The
// first input byte picks the board geometry, the rest is the command.

#include "fuzzsupport.h"
#include "whiteboard/strokelayer.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    TrailCommands::BoardGeometry board;
    board.boardHeight = (mode & 1) ? 48.0 : 0.0;
    board.imageHeight = (mode & 2) ? 96.0 : 0.0;
    board.offsetY = (mode & 4) ? 0.5 : 0.0;
    const double penScale = (mode & 8) ? 10.0 : 1.0;

    StrokeLayer layer;
    layer.reset(QSize(64, 48));
    layer.replay(FuzzSupport::text(data + 1, size - 1), board, penScale);
    if (layer.size() != QSize(64, 48))
        abort();
    return 0;
}
