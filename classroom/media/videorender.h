#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// One user's video tile: paints the latest picture of the user whose id it
// shows, scaled once on arrival to cover the item and centred. (A Quick item
// is already a QQmlParserStatus.)
class VideoRender : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString imageId READ imageId WRITE setImageId NOTIFY imageIdChanged)
public:
    explicit VideoRender(QQuickItem *parent = nullptr);

    QString imageId() const { return QString::number(m_imageId); }
    void setImageId(const QString &id);

    void paint(QPainter *painter) override;

    // What paint draws, for tests: the kept picture and its top-left corner.
    QImage picture() const { return m_image; }
    QPoint pictureOrigin() const;

public slots:
    void onRenderVideoFrameImage(uint uid, QImage image, int rotation);

signals:
    void imageIdChanged();

private:
    int m_imageId = -1;
    QImage m_image;
};
