#pragma once

#include <QByteArray>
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

// GET url and return the body; empty on error or after timeoutMs. SSL peer
// verification is off (courseware hosts use self-made certificates).
QByteArray download(const QUrl &url, int timeoutMs);

} // namespace PictureCache
