#include "boardframe.h"

#include "whiteboard/strokelayer.h"

namespace BoardFrame {

TrailCommands::BoardGeometry geometryOf(const MessageModel &page, const QSize &size, double pictureRatio)
{
    // As on the classroom's board, command y is relative to the whole
    // picture scaled to the board's width.
    TrailCommands::BoardGeometry g;
    g.boardHeight = size.height();
    const double ratio = pictureRatio > 0 ? pictureRatio : page.height;
    g.imageHeight = page.url.isEmpty() ? 0.0 : ratio * size.height();
    g.offsetY = page.height > 1.0 ? page.offsetY : 0.0;
    return g;
}

QImage render(const MessageModel &page, const QSize &size, LayerCache *cache, double pictureRatio)
{
    LayerCache::Setting setting;
    setting.size = size.expandedTo(QSize(1, 1));
    setting.board = geometryOf(page, setting.size, pictureRatio);
    setting.penScale = 1.0;   // the replay board is its own reference height
    StrokeLayer layer;
    layer.renderCached(setting, page.commands, cache);
    return layer.image();
}

} // namespace BoardFrame
