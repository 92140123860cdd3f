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
    LayerCache::Parsed parsed;
    int done = -1;
    QImage cached;
    if (cache)
        done = cache->find(setting, page.commands, &cached, &parsed);
    if (done > 0 || (done == 0 && page.commands.isEmpty()))
        layer.restore(cached);
    else
        layer.reset(setting.size);
    const int count = page.commands.size();
    parsed.reserve(count);
    for (int i = parsed.size(); i < count; ++i)
        parsed.append(TrailCommands::parseDrawCommand(page.commands.at(i).command));
    layer.replayAll(parsed, qMax(0, done), setting.board, setting.penScale);
    const QImage image = layer.image();
    if (cache)
        cache->store(setting, page.commands, image, parsed);
    return image;
}

} // namespace BoardFrame
