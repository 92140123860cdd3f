/*
 * Fetches, names, bounds and decodes whiteboard pictures. Downloads are refused unless WebUrl
 * allows the address, and are bounded by time and bytes. isAcceptablePicture checks bytes, format
 * and pixel count from the header before decodePicture decodes. File names taken from URLs are
 * reduced to plain characters and must stay directly inside their folder. The scaling and window
 * helpers turn a page's width, height and scroll offset into pixel sizes and the visible slice of
 * a long picture.
 */
#include "picturecache.h"

#include "blockingrequest.h"
#include "weburl.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QUrl>
#include <QtMath>

namespace PictureCache {

QString documentsDirectory()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no documents location is reported.
    return docs.isEmpty() ? QDir::homePath() : docs;
}

QString safeFileName(const QString &name, const QString &fallback)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        // Only ASCII letters, digits, dot, dash and underscore survive; every other character
        // becomes an underscore, so "a/b c.png" gives "a_b_c.png".
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-')
            || c == QLatin1Char('_');
        out.append(plain ? c : QLatin1Char('_'));
    }
    // Keep names short enough for every file system.
    if (out.size() > 200)
        out = out.right(200);
    // Empty names and names made only of dots, such as "..", give the fallback because they cannot
    // serve as plain file names.
    bool onlyDots = true;
    for (const QChar c : qAsConst(out))
        onlyDots = onlyDots && c == QLatin1Char('.');
    return onlyDots ? fallback : out;
}

QString cacheFileName(const QString &url)
{
    const QString fallback = QStringLiteral("temp.jpg");
    if (!url.contains(QLatin1Char('/')))
        return fallback;
    const QStringList parts = url.split(QLatin1Char('/'));
    // The last two path segments are joined, e.g. ".../abc/page1.png" gives "abcpage1.png", so
    // equal names in different folders get different cache names.
    const QString name = parts.at(parts.size() - 2) + parts.last();
    return safeFileName(name, fallback);
}

QString emotionFileName(const QString &url)
{
    QString rest = url;
    // Only the plain http prefix is removed. The last segment then gets "_pad.gif", e.g. a URL
    // ending in "/smile" gives "smile_pad.gif".
    rest.remove(QStringLiteral("http://"));
    const QString last = rest.split(QLatin1Char('/')).last();
    return safeFileName(last + QStringLiteral("_pad.gif"), QStringLiteral("emotion_pad.gif"));
}

QString pathInside(const QString &folder, const QString &name)
{
    // Names with separators are refused outright; the parent check below catches names like ".."
    // that clean to another folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    const QString dir = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + name);
    // The cleaned path's parent must be the folder itself, so the file lands directly inside it.
    if (QFileInfo(path).absolutePath() != QFileInfo(dir).absoluteFilePath())
        return QString();
    return path;
}

QSize scaledPictureSize(const QSize &original, double w0, double h0, bool oldVersion)
{
    if (original.width() <= 0 || original.height() <= 0 || w0 <= 0)
        return QSize();
    const double width = original.width();
    const double height = original.height();
    // Height follows the aspect ratio at width w0: a 1000 x 3000 picture at w0 600 gives 600 x
    // 1800.
    double target = height * (w0 / width);
    if (oldVersion) {
        // The old formula scales h0 by the height-to-width ratio divided by 0.618 instead, e.g.
        // 1000 x 618 with h0 500 gives r 1 and height 500.
        const double r = (height / width) / 0.618;
        target = h0 * r;
    }
    // Height is at least 1 pixel, so a very flat picture still gives a non-empty size.
    return QSize(qRound(w0), qMax(1, qRound(target)));
}

QRect windowRect(const QSize &picture, double windowHeight, double offset)
{
    // An unusable offset or window height gives a zero-height rectangle at the top.
    if (!isUsableOffset(offset) || !qIsFinite(windowHeight) || windowHeight < 0 || windowHeight > 1e6)
        return QRect(0, 0, picture.width(), 0);
    // Example: window 600, offset 0.5 gives top 300. The height is the window height capped by the
    // picture height, and the offset's sign is ignored.
    const int top = int(windowHeight * qAbs(offset));
    const int height = int(qMin(double(picture.height()), windowHeight));
    return QRect(0, top, picture.width(), height);
}

bool isUsableOffset(double offset)
{
    return qIsFinite(offset) && qAbs(offset) <= kMaxOffset;
}

bool isOffsetInside(double offset, double windowHeight, int pictureHeight)
{
    if (!isUsableOffset(offset) || !qIsFinite(windowHeight))
        return false;
    // A picture height of 0 or less accepts any usable offset. Otherwise the scrolled distance
    // must stay within the picture, e.g. 600 * 2 = 1200 fits a picture 1800 pixels high.
    return pictureHeight <= 0 || windowHeight * qAbs(offset) <= double(pictureHeight);
}

bool fitsPixelLimit(const QSize &size, const PictureLimits &limits)
{
    // Multiplied in 64 bits, so large sides cannot overflow int before the comparison with
    // maxPixels.
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * qint64(size.height()) <= limits.maxPixels;
}

bool isAcceptablePicture(const QByteArray &bytes, const PictureLimits &limits, QString *why)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (bytes.isEmpty())
        return refuse(QStringLiteral("no data"));
    if (bytes.size() > limits.maxBytes)
        return refuse(QStringLiteral("%1 bytes, more than %2").arg(bytes.size()).arg(limits.maxBytes));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header alone tells the size; nothing is decoded here.
    const QSize size = reader.size();
    // Unknown formats are refused before the reported size is trusted.
    if (!reader.canRead())
        return refuse(QStringLiteral("not a picture"));
    if (!size.isValid())
        return refuse(QStringLiteral("picture of unknown size"));
    if (!fitsPixelLimit(size, limits))
        return refuse(QStringLiteral("%1 x %2 pixels, more than %3").arg(size.width()).arg(size.height()).arg(limits.maxPixels));
    return true;
}

QImage decodePicture(const QByteArray &bytes, const PictureLimits &limits, QString *why)
{
    if (!isAcceptablePicture(bytes, limits, why))
        return QImage();
    // A fresh buffer and reader start decoding from the first byte, independent of the reader used
    // by the check.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage picture = reader.read();
    // Bytes that pass the header check but fail to decode give a null image, with the reader's
    // error in why.
    if (picture.isNull() && why)
        *why = reader.errorString();
    return picture;
}

QByteArray download(const QUrl &url, int timeoutMs, qint64 maxBytes)
{
    // Refused addresses return an empty result without any request being made.
    if (!WebUrl::isAllowed(url)) {
        qDebug() << "PictureCache::download refused, not a web address:" << url.toString().left(300);
        return QByteArray();
    }
    // One manager per call, released with deleteLater once the wait is over.
    QNetworkAccessManager *manager = new QNetworkAccessManager;
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = manager->get(request);
    if (maxBytes > 0) {
        // Over the bound, announced or as it arrives: the transfer ends there.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes, url](qint64 received, qint64 total) {
            // total is -1 when no length is announced, so for such a reply only the received count
            // can stop the transfer.
            if (received > maxBytes || total > maxBytes) {
                qDebug() << "PictureCache::download stopped: more than" << maxBytes << "bytes from" << url.toString().left(300);
                reply->abort();
            }
        });
    }
    const BlockingResult result = waitForReply(reply, timeoutMs);
    manager->deleteLater();
    // A body that arrived whole before the bound was looked at.
    if (maxBytes > 0 && result.body.size() > maxBytes) {
        qDebug() << "PictureCache::download dropped: more than" << maxBytes << "bytes from" << url.toString().left(300);
        return QByteArray();
    }
    // Failure is only logged; result.body is returned either way, so callers still check the
    // bytes, for example with isAcceptablePicture.
    if (!result.ok())
        qDebug() << "PictureCache::download failed" << url.toString() << result.error << (result.timedOut ? "timed out" : "");
    return result.body;
}

} // namespace PictureCache
