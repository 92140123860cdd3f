/*
 * Loads the page background, keeps it in a disk cache and scales it to the board. It then
 * publishes a board-high slice at a scroll offset through the PublishedImage that the image
 * provider reads. getOffSetImage with a URL loads a new picture and discards the enlarged copy;
 * with an offset only, it re-cuts the current picture. While m_boardHeight exceeds the reference
 * board height, slices come from an enlarged copy at the full scale, made on first need. A
 * generation counter drops a load that a newer one has overtaken.
 */
#include "getoffsetimage.h"

#include "picturecache.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "weburl.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

GetOffsetImage::GetOffsetImage(const QString &cacheRoot, QObject *parent)
    : QObject(parent)
    , m_cacheRoot(cacheRoot.isEmpty() ? PictureCache::documentsDirectory() : cacheRoot)
    , m_published(new PublishedImage)
    , m_downloadTimeoutMs(PictureCache::kDownloadTimeoutMs)
{
    // Heights start equal to the reference board height, so imageHeightRatio is 1 before any
    // picture has loaded.
    const ReferenceSizes sizes = referenceSizes();
    m_boardHeight = sizes.boardHeight;
    m_imageHeight = sizes.boardHeight;
    m_imageReference = sizes.boardHeight;
    // Created with the own user id known at construction; cacheFolder reads the id on each call,
    // so later loads may use another folder.
    QDir().mkpath(cacheFolder());
}

GetOffsetImage::~GetOffsetImage() = default;

GetOffsetImage *GetOffsetImage::instance()
{
    static GetOffsetImage *image = new GetOffsetImage;
    return image;
}

ImageProvider *GetOffsetImage::imageProvider()
{
    // Made on first call and shares m_published, so the provider sees every later publish without
    // referring to this object.
    if (!m_imageProvider)
        m_imageProvider = new ImageProvider(m_published);
    return m_imageProvider;
}

void GetOffsetImage::setReferenceSizes(const ReferenceSizes &sizes)
{
    m_sizes = sizes;
    m_hasReferenceSizes = true;
}

GetOffsetImage::ReferenceSizes GetOffsetImage::referenceSizes() const
{
    // Sizes set explicitly take precedence; otherwise they are read fresh from StudentData on
    // every call.
    if (m_hasReferenceSizes)
        return m_sizes;
    const StudentData *data = StudentData::instance();
    ReferenceSizes sizes;
    sizes.boardWidth = data->m_boardWidth;
    sizes.boardHeight = data->m_boardHeight;
    sizes.fullWidth = data->m_fullWidthScaled;
    sizes.fullHeight = data->m_fullHeightScaled;
    return sizes;
}

QString GetOffsetImage::cacheFolder() const
{
    const QString id = StudentData::instance()->m_selfUser.id;
    // The user id becomes a safe folder name; with no id, pictures go straight into the image
    // folder.
    const QString user = id.isEmpty() ? QString() : PictureCache::safeFileName(id, QStringLiteral("_")) + QLatin1Char('/');
    const QString imageFolder = ProcessGlobals::instance().currentIsOldVersion ? QStringLiteral("ImageC") : QStringLiteral("ImageC16");
    return m_cacheRoot + QStringLiteral("/Qiro/") + imageFolder + QLatin1Char('/') + user;
}

void GetOffsetImage::setImageHeight(double height)
{
    m_imageHeight = height;
    // Records the board height the new height was measured against; a height of 1620 on an 810
    // board gives a ratio of 2.
    m_imageReference = referenceSizes().boardHeight;
}

double GetOffsetImage::imageHeightRatio() const
{
    // Zero or negative values mean unknown, and a ratio of 1 avoids dividing by zero.
    if (m_imageReference <= 0 || m_imageHeight <= 0)
        return 1.0;
    return m_imageHeight / m_imageReference;
}

void GetOffsetImage::clearImage()
{
    m_image = QImage();
    m_enlarged = QImage();
}

void GetOffsetImage::getOffSetImage(double offSetY)
{
    // The offset is validated against the window height of the scale in use, which is the full
    // height when the board is enlarged.
    const double windowHeight = m_boardHeight > referenceSizes().boardHeight ? referenceSizes().fullHeight : referenceSizes().boardHeight;
    const int pictureHeight = m_enlarged.isNull() ? m_image.height() : m_enlarged.height();
    // An offset outside the picture leaves the published window unchanged.
    if (!PictureCache::isOffsetInside(offSetY, windowHeight, pictureHeight)) {
        qDebug() << "GetOffsetImage::getOffSetImage: offset ignored" << offSetY;
        return;
    }
    publishWindow(offSetY);
}

void GetOffsetImage::getOffSetImage(QString imageUrl, double offSetY)
{
    const ReferenceSizes sizes = referenceSizes();
    // Incremented before loading; a call that starts during loadPicture increments it again, which
    // makes this load stale.
    const quint64 generation = ++m_loadGeneration;
    const QImage picture = loadPicture(imageUrl);
    if (generation != m_loadGeneration) {
        // Another page was shown while this picture was downloading.
        qDebug() << "GetOffsetImage::getOffSetImage: dropped the older picture" << imageUrl;
        return;
    }
    // For a new picture, an invalid offset falls back to the top instead of keeping the old
    // picture.
    if (!PictureCache::isOffsetInside(offSetY, sizes.boardHeight, picture.height())) {
        qDebug() << "GetOffsetImage::getOffSetImage: offset ignored" << offSetY;
        offSetY = 0;
    }
    // A null picture from a refused or failed load still replaces the current one, so an empty
    // window is published.
    m_image = picture;
    // Cleared so that publishWindow builds the enlarged copy from the new picture.
    m_enlarged = QImage();
    m_imageHeight = m_image.height();
    m_imageReference = sizes.boardHeight;
    // When the enlarged scale is used, the height and its reference both switch to full scale, so
    // imageHeightRatio keeps the same proportion.
    if (publishWindow(offSetY)) {
        m_imageHeight = m_enlarged.height();
        m_imageReference = sizes.fullHeight;
    }
    qDebug() << "tempHeightToGet" << m_boardHeight << sizes.boardHeight;
    emit sigCurrentImageHeight(m_imageHeight);
}

QImage GetOffsetImage::loadPicture(const QString &url)
{
    if (url.isEmpty())
        return QImage();
    if (!WebUrl::isAllowed(url)) {
        qDebug() << "GetOffsetImage::loadPicture refused, not a web address:" << url.left(300);
        return QImage();
    }
    const QString folder = cacheFolder();
    QDir().mkpath(folder);
    const QString path = PictureCache::pathInside(folder, PictureCache::cacheFileName(url));
    if (path.isEmpty()) {
        qDebug() << "GetOffsetImage::loadPicture refused cache name for" << url;
        return QImage();
    }
    const ReferenceSizes sizes = referenceSizes();
    const auto target = [&](const QSize &original) {
        return PictureCache::scaledPictureSize(original, sizes.boardWidth, sizes.boardHeight,
                                               ProcessGlobals::instance().currentIsOldVersion);
    };
    // A picture is held only when it fits the limits as sent and as scaled
    // to the board (a narrow picture grows with the board width).
    const auto decode = [&](const QByteArray &bytes, QString *why) {
        // decodePicture enforces the limits on the picture as sent, and the check below applies
        // them again at the size the board will scale it to.
        QImage picture = PictureCache::decodePicture(bytes, m_limits, why);
        const QSize scaledSize = target(picture.size());
        if (!picture.isNull() && scaledSize.isValid() && !PictureCache::fitsPixelLimit(scaledSize, m_limits)) {
            *why = QStringLiteral("%1 x %2 pixels on the board, more than %3")
                       .arg(scaledSize.width()).arg(scaledSize.height()).arg(m_limits.maxPixels);
            picture = QImage();
        }
        return picture;
    };

    // The cache keeps the picture as downloaded; it is scaled for the board
    // of this run on every load, so a copy never drifts from its original
    // proportions and any file name (a query string's too) can hold it.
    QImage picture;
    QString why;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        // Files over maxBytes are not read at all; the read asks for one byte more than the limit.
        if (file.open(QIODevice::ReadOnly) && file.size() <= m_limits.maxBytes)
            picture = decode(file.read(m_limits.maxBytes + 1), &why);
        // A cache file that fails to open, is too large or does not decode is deleted and
        // downloaded again.
        if (picture.isNull()) {
            qDebug() << "GetOffsetImage::loadPicture unusable cache file removed" << path << why;
            file.close();
            QFile::remove(path);
        }
    }
    if (picture.isNull()) {
        // The download is capped at maxBytes.
        const QByteArray bytes = PictureCache::download(QUrl(url), m_downloadTimeoutMs, m_limits.maxBytes);
        picture = decode(bytes, &why);
        if (picture.isNull()) {
            qDebug() << "GetOffsetImage::loadPicture no picture from" << url.left(300) << why;
            return QImage();
        }
        // The raw bytes are stored rather than the scaled image, and a failed write is only
        // logged; the picture is still returned.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            qDebug() << "GetOffsetImage::loadPicture cannot write" << path;
    }
    const QSize scaledSize = target(picture.size());
    // Scaled to the target size exactly, ignoring aspect ratio; the picture is returned as is when
    // the target is invalid or already matches.
    return scaledSize.isValid() && scaledSize != picture.size()
               ? picture.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
               : picture;
}

bool GetOffsetImage::publishWindow(double offSetY)
{
    const ReferenceSizes sizes = referenceSizes();
    // Enlarging needs a board taller than the reference, a non-zero reference height and a loaded
    // picture.
    const bool enlarged = m_boardHeight > sizes.boardHeight && sizes.boardHeight > 0 && !m_image.isNull();
    QImage window;
    if (enlarged) {
        if (m_enlarged.isNull()) {
            // Width becomes fullWidth and height grows by fullHeight / boardHeight; a 1620-high
            // picture with an 810 board and a 1080 full height becomes 2160 high.
            const QSize size(qRound(sizes.fullWidth), qRound(m_image.height() * sizes.fullHeight / sizes.boardHeight));
            m_enlarged = m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        window = m_enlarged.copy(PictureCache::windowRect(m_enlarged.size(), sizes.fullHeight, offSetY));
    } else if (!m_image.isNull()) {
        window = m_image.copy(PictureCache::windowRect(m_image.size(), sizes.boardHeight, offSetY));
    }
    // Published before the signal, so a reload triggered by reShowOffsetImage fetches the new
    // window.
    m_published->set(window);
    emit reShowOffsetImage(window.width(), window.height());
    return enlarged;
}
