#pragma once

#include "imageprovider.h"
#include "picturecache.h"

#include <QImage>
#include <QObject>
#include <QSharedPointer>

// The background picture of the shown page: loads it (from the disk cache or
// the network), scales it to the board width, cuts the board-high window at
// the scroll offset and publishes that window to the "offsetImage" provider.
// One process-wide instance (instance()); tests make their own.
class GetOffsetImage : public QObject
{
    Q_OBJECT
public:
    // Reference board sizes (pixels): normal width/height and enlarged size.
    struct ReferenceSizes
    {
        double boardWidth = 0;
        double boardHeight = 0;
        double fullWidth = 0;
        double fullHeight = 0;
    };

    // cacheRoot: the folder holding "Qiro/ImageC/<user>/" (Documents by
    // default). The reference sizes are read from StudentData on every use
    // unless set with setReferenceSizes().
    explicit GetOffsetImage(const QString &cacheRoot = QString(), QObject *parent = nullptr);
    ~GetOffsetImage() override;

    static GetOffsetImage *instance();

    // The provider to register as "offsetImage"; created once. The engine it
    // is added to owns it (the published window outlives it safely).
    ImageProvider *imageProvider();

    void setReferenceSizes(const ReferenceSizes &sizes);
    ReferenceSizes referenceSizes() const;
    void setDownloadTimeout(int ms) { m_downloadTimeoutMs = ms; }
    // Bounds of a picture named by the server; larger ones are refused.
    void setPictureLimits(const PictureCache::PictureLimits &limits) { m_limits = limits; }
    // Folder used for loading and saving (ImageC, or ImageC16 for the new layout).
    QString cacheFolder() const;

    double boardHeight() const { return m_boardHeight; }
    void setBoardHeight(double height) { m_boardHeight = height; }
    double imageHeight() const { return m_imageHeight; }
    // Picture height at the normal board scale (set for pages up to one board high).
    void setImageHeight(double height);
    // Picture height in board heights of the scale it was measured at; 1 when unknown.
    double imageHeightRatio() const;
    QImage currentImage() const { return m_image; }
    QImage publishedWindow() const { return m_published->get(); }
    void clearImage();

public slots:
    void getOffSetImage(double offSetY);
    void getOffSetImage(QString imageUrl, double offSetY);

signals:
    void reShowOffsetImage(int width, int height);
    void sigCurrentImageHeight(double imageHeight);

private:
    QImage loadPicture(const QString &url);
    // Cuts and publishes the window; true when the enlarged scale was used.
    bool publishWindow(double offSetY);

    ImageProvider *m_imageProvider = nullptr;
    double m_boardHeight = 0;
    QImage m_image;
    double m_imageHeight = 0;
    QString m_cacheRoot;

    QSharedPointer<PublishedImage> m_published;
    bool m_hasReferenceSizes = false;
    ReferenceSizes m_sizes;
    double m_imageReference = 0;   // board height the picture height was measured at
    QImage m_enlarged;             // the picture at the enlarged scale, made on demand
    int m_downloadTimeoutMs;
    PictureCache::PictureLimits m_limits;
    // Counts picture loads: a load that finishes after a later one started
    // (a page change during its download) is dropped.
    quint64 m_loadGeneration = 0;
};
