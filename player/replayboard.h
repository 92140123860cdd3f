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
    // Height of the courseware picture at the board's width, in board
    // heights; 0 while there is none.
    Q_PROPERTY(double pictureRatio READ pictureRatio WRITE setPictureRatio NOTIFY pictureRatioChanged)
public:
    explicit ReplayBoard(QQuickItem *parent = nullptr);

    void showPage(const MessageModel &page);
    // The strokes as drawn at the item's size.
    QImage frame() const { return m_frame; }
    void paint(QPainter *painter) override;
    double pictureRatio() const { return m_pictureRatio; }
    void setPictureRatio(double ratio);

signals:
    void pictureRatioChanged();

private:
    void rerender();

    MessageModel m_page;
    LayerCache m_cache;
    QImage m_frame;
    double m_pictureRatio = 0.0;
};
