#pragma once

#include "whiteboard/model/messagemodel.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class DocumentMap;
class QPainter;

// Writing a lesson's whiteboard pages into a PDF: one A4 landscape page per
// whiteboard page, the page's picture at the bottom and its strokes and
// shapes on top as vector paths. Plain functions over copies of the pages,
// so the writing can run on a worker thread while the board goes on.
namespace LessonPdf {

// One whiteboard page as it is exported.
struct Page
{
    QString docId;
    int index = 0;               // page index inside its document
    QString url;                 // background picture, empty on a blank page
    QStringList commands;        // the page's command texts, in order
};

// The pages of every document in order: the blank "DEFAULT" document first,
// then the other documents by id, each with its pages in page order.
QList<Page> lessonPages(const DocumentMap &documents);
Page pageOf(const QString &docId, int index, const MessageModel &model);

// The board the strokes were drawn on: only its proportions matter, and the
// layout rule the pictures are scaled with (the old 16:10 one or not).
struct Board
{
    QSizeF size = QSizeF(16, 9);
    bool oldLayout = false;
};

// Height of the whole page drawing in board heights: the picture scaled to
// the board width, or one board height when it is shorter or missing.
double pageExtent(const QSize &picture, const Board &board);

// Draws one page into target (device units of painter): the picture scaled
// to the board width at the top, then every trail, polygon and ellipse as a
// vector path. An eraser stroke hides the strokes drawn before it, never the
// picture. The drawing keeps the board's proportions and is centred in target.
void paintPage(QPainter *painter, const QRectF &target, const Page &page, const QImage &picture,
               const Board &board);
// The rectangle of target paintPage draws into.
QRectF drawingRect(const QRectF &target, double extent, const Board &board);

// Returns the picture of a url (a null image when it cannot be had).
using PictureLoader = std::function<QImage(const QString &url)>;
// Called after each written page with (pages done, pages in all).
using Progress = std::function<void(int done, int total)>;

struct Result
{
    bool ok = false;
    QString error;               // why nothing was written, for the user
    int pages = 0;
    int missingPictures = 0;     // pages whose picture could not be loaded
};

// Writes pages into a PDF at path. The file appears only once it is
// complete; a failure or a cancel leaves whatever was at path untouched.
Result writePdf(const QList<Page> &pages, const QString &path, const Board &board,
                const PictureLoader &loader, const Progress &progress = Progress(),
                const std::atomic_bool *cancel = nullptr);

// The loader of the board: the picture cache folder first, then the network
// ("https" is asked for as "http", as the board does), within timeoutMs.
PictureLoader cachedPictureLoader(const QString &cacheFolder, int timeoutMs);

} // namespace LessonPdf
