#include "getoffsetimage.h"

#include "picturecache.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

GetOffsetImage::GetOffsetImage(const QString &cacheRoot, QObject *parent)
    : QObject(parent)
    , m_cacheRoot(cacheRoot.isEmpty() ? PictureCache::documentsDirectory() : cacheRoot)
    , m_published(new PublishedImage)
    , m_downloadTimeoutMs(PictureCache::kDownloadTimeoutMs)
{
    const ReferenceSizes sizes = referenceSizes();
    m_boardHeight = sizes.boardHeight;
    m_imageHeight = sizes.boardHeight;
    m_imageReference = sizes.boardHeight;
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
    const QString user = id.isEmpty() ? QString() : PictureCache::safeFileName(id, QStringLiteral("_")) + QLatin1Char('/');
    const QString imageFolder = ProcessGlobals::instance().currentIsOldVersion ? QStringLiteral("ImageC") : QStringLiteral("ImageC16");
    return m_cacheRoot + QStringLiteral("/Qiro/") + imageFolder + QLatin1Char('/') + user;
}

void GetOffsetImage::setImageHeight(double height)
{
    m_imageHeight = height;
    m_imageReference = referenceSizes().boardHeight;
}

double GetOffsetImage::imageHeightRatio() const
{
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
    publishWindow(offSetY);
}

void GetOffsetImage::getOffSetImage(QString imageUrl, double offSetY)
{
    const ReferenceSizes sizes = referenceSizes();
    m_image = loadPicture(imageUrl);
    m_enlarged = QImage();
    m_imageHeight = m_image.height();
    m_imageReference = sizes.boardHeight;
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
    const QString folder = cacheFolder();
    QDir().mkpath(folder);
    const QString path = PictureCache::pathInside(folder, PictureCache::cacheFileName(url));
    if (path.isEmpty()) {
        qDebug() << "GetOffsetImage::loadPicture refused cache name for" << url;
        return QImage();
    }
    const ReferenceSizes sizes = referenceSizes();
    const auto scaled = [&](const QImage &picture) {
        const QSize target = PictureCache::scaledPictureSize(picture.size(), sizes.boardWidth, sizes.boardHeight,
                                                             ProcessGlobals::instance().currentIsOldVersion);
        return target.isValid() && target != picture.size()
                   ? picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   : picture;
    };

    if (QFileInfo::exists(path)) {
        const QImage cached(path);
        // The cache holds the picture scaled for the board of the run that
        // stored it; another screen size needs it scaled again (the rule only
        // depends on the aspect ratio, so scaling the stored copy is exact).
        if (!cached.isNull() && cached.width() == qRound(sizes.boardWidth))
            return cached;
        if (!cached.isNull()) {
            const QImage picture = scaled(cached);
            if (!picture.save(path))
                qDebug() << "GetOffsetImage::loadPicture cannot write" << path;
            return picture;
        }
        qDebug() << "GetOffsetImage::loadPicture unreadable cache file" << path;
    }

    const QByteArray body = PictureCache::download(QUrl(url), m_downloadTimeoutMs);
    const QImage downloaded = QImage::fromData(body);
    if (downloaded.isNull()) {
        qDebug() << "GetOffsetImage::loadPicture no picture from" << url;
        return QImage();
    }
    const QImage picture = scaled(downloaded);
    if (!picture.save(path))
        qDebug() << "GetOffsetImage::loadPicture cannot write" << path;
    return picture;
}

bool GetOffsetImage::publishWindow(double offSetY)
{
    const ReferenceSizes sizes = referenceSizes();
    const bool enlarged = m_boardHeight > sizes.boardHeight && sizes.boardHeight > 0 && !m_image.isNull();
    QImage window;
    if (enlarged) {
        if (m_enlarged.isNull()) {
            const QSize size(qRound(sizes.fullWidth), qRound(m_image.height() * sizes.fullHeight / sizes.boardHeight));
            m_enlarged = m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        window = m_enlarged.copy(PictureCache::windowRect(m_enlarged.size(), sizes.fullHeight, offSetY));
    } else if (!m_image.isNull()) {
        window = m_image.copy(PictureCache::windowRect(m_image.size(), sizes.boardHeight, offSetY));
    }
    m_published->set(window);
    emit reShowOffsetImage(window.width(), window.height());
    return enlarged;
}
