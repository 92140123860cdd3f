#pragma once

#include "whiteboard/layercache.h"
#include "whiteboard/model/messagemodel.h"

#include <QImage>
#include <QQuickPaintedItem>

// The replay's board: the strokes of the page on show, drawn through the
// classroom's stroke layer and layer cache, over the courseware picture that
// the window places below it. Registered for QML as "ReplayBoard".
class ReplayBoard : public QQuickPaintedItem
{
    Q_OBJECT
public:
    explicit ReplayBoard(QQuickItem *parent = nullptr);

    void showPage(const MessageModel &page);
    // The strokes as drawn at the item's size.
    QImage frame() const { return m_frame; }
    void paint(QPainter *painter) override;

private:
    void rerender();

    MessageModel m_page;
    LayerCache m_cache;
    QImage m_frame;
};
