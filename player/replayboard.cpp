/*
 * A QML item that shows one page's strokes. Each change of page, size or picture ratio redraws the
 * page through BoardFrame::render into m_frame, using the layer cache kept across redraws, and
 * asks for a repaint. paint only scales that image over the item.
 */
#include "replayboard.h"

#include "boardframe.h"

#include <QPainter>

ReplayBoard::ReplayBoard(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_cache(8)
{
    connect(this, &QQuickItem::widthChanged, this, &ReplayBoard::rerender);
    connect(this, &QQuickItem::heightChanged, this, &ReplayBoard::rerender);
}

void ReplayBoard::showPage(const MessageModel &page)
{
    m_page = page;
    rerender();
}

void ReplayBoard::setPictureRatio(double ratio)
{
    // Adding 1.0 to both lets a ratio near 0 compare correctly, since qFuzzyCompare cannot match
    // values at zero.
    if (qFuzzyCompare(ratio + 1.0, m_pictureRatio + 1.0))
        return;
    m_pictureRatio = ratio;
    emit pictureRatioChanged();
    rerender();
}

void ReplayBoard::rerender()
{
    // A size of at least 1×1 is used while the item has not yet been laid out.
    const QSize size(qMax(1, int(width())), qMax(1, int(height())));
    m_frame = BoardFrame::render(m_page, size, &m_cache, m_pictureRatio);
    update();
}

void ReplayBoard::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), size()), m_frame);
}
