#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QUrl;

// Plain helpers of the courseware pictures: file names derived from urls,
// scaling to the board, the visible window of a long picture and the blocking
// download with a time limit.
namespace PictureCache {

// Default time limit of a picture or emotion download.
constexpr int kDownloadTimeoutMs = 15000;

// Documents folder, or the home folder when the system reports none.
QString documentsDirectory();

// A name that is safe as a single file name inside a cache folder: anything
// but letters, digits, '.', '-' and '_' becomes '_', and a name made only of
// dots (or empty) becomes fallback.
QString safeFileName(const QString &name, const QString &fallback);

// Cache name of a picture url: the second-to-last path segment directly
// followed by the last one (".../ab12/page3.jpg" -> "ab12page3.jpg"),
// "temp.jpg" for a url without "/". Always a safe file name.
QString cacheFileName(const QString &url);

// File name of an emotion picture: the last "/" segment of the url without
// "http://", plus "_pad.gif". Always a safe file name.
QString emotionFileName(const QString &url);

// Joins folder and a safe name; empty when the result would not lie directly
// inside folder.
QString pathInside(const QString &folder, const QString &name);

// Size a downloaded picture is scaled to for a board of reference width w0 and
// height h0: (w0, height * w0 / width), or with the old layout (w0, h0 * r)
// with r = (height / width) / 0.618. Invalid input gives an empty size.
QSize scaledPictureSize(const QSize &original, double w0, double h0, bool oldVersion);

// Rows shown at offset (board heights, sign ignored) on a board of
// windowHeight pixels: from windowHeight * |offset|, min(picture, window) high.
QRect windowRect(const QSize &picture, double windowHeight, double offset);

// Largest scroll offset (board heights) taken from a peer.
constexpr double kMaxOffset = 1000.0;
// A scroll offset that can be used: finite and at most kMaxOffset board
// heights (sign ignored). Anything else would reach an undefined conversion.
bool isUsableOffset(double offset);
// isUsableOffset, and the window it shows starts inside a picture of
// pictureHeight pixels (any picture height when it is 0 or less).
bool isOffsetInside(double offset, double windowHeight, int pictureHeight);

// Bounds of a picture a server hands us: a small file can declare a huge
// picture (a decompression bomb), and a narrow picture becomes huge once
// scaled to the board width. Far above any real courseware page.
struct PictureLimits
{
    qint64 maxBytes = 32 * 1024 * 1024;   // the file as downloaded or cached
    qint64 maxPixels = 50 * 1000 * 1000;  // width * height, before and after scaling
};

// Whether a picture of size may be held (a valid size of at most maxPixels).
bool fitsPixelLimit(const QSize &size, const PictureLimits &limits);

// Decodes bytes into a picture after reading only its header: a file over
// the byte limit, of unknown format or size, or declaring more pixels than
// the limit is refused without decoding (null image, *why says which).
QImage decodePicture(const QByteArray &bytes, const PictureLimits &limits = PictureLimits(),
                     QString *why = nullptr);
// The same check without decoding: true when decodePicture would decode it.
bool isAcceptablePicture(const QByteArray &bytes, const PictureLimits &limits = PictureLimits(),
                         QString *why = nullptr);

// GET url and return the body; empty on error or after timeoutMs, and for
// anything but an http or https address (never a local file). SSL peer
// verification is off (courseware hosts use self-made certificates).
// A body longer than maxBytes (announced or received) ends the transfer and
// gives nothing; maxBytes <= 0 sets no bound.
QByteArray download(const QUrl &url, int timeoutMs, qint64 maxBytes = PictureLimits().maxBytes);

} // namespace PictureCache
