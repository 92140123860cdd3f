#pragma once

#include "whiteboard/layercache.h"
#include "whiteboard/model/messagemodel.h"

#include <QImage>
#include <QSize>

// The strokes of one page drawn the way the classroom's board draws them: a
// transparent layer of the given size, every stored command replayed in
// order through the stroke layer, reusing the layer cache so that a page shown
// again (or grown by a few strokes) is not replayed from its first command.
namespace BoardFrame {

// The board geometry of page on a board of this size. pictureRatio: the
// height of the page's picture drawn at the board's width, in board heights
// (0 when there is none or it is not known yet: then the page's own height).
TrailCommands::BoardGeometry geometryOf(const MessageModel &page, const QSize &size, double pictureRatio = 0.0);
// cache may be null (every command is replayed).
QImage render(const MessageModel &page, const QSize &size, LayerCache *cache, double pictureRatio = 0.0);

} // namespace BoardFrame
