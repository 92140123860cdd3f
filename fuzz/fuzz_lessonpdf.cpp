// LessonPdf::paintPage: one exported page drawn from received command texts
// (one per input line) onto a small picture. The first input byte picks the
// board shape and whether the page has a normal or a long picture.

#include "export/lessonpdf.h"
#include "fuzzsupport.h"

#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    LessonPdf::Board board;
    board.size = (mode & 1) ? QSizeF(16, 10) : QSizeF(16, 9);
    board.oldLayout = (mode & 2) != 0;
    QImage picture;
    if (mode & 4)
        picture = QImage((mode & 8) ? QSize(8, 40) : QSize(16, 9), QImage::Format_RGB32);
    if (!picture.isNull())
        picture.fill(Qt::gray);

    LessonPdf::Page page;
    page.commands = FuzzSupport::lines(data + 1, size - 1);
    QImage target(96, 64, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    LessonPdf::paintPage(&painter, QRectF(0, 0, 96, 64), page, picture, board);
    painter.end();
    if (target.size() != QSize(96, 64))
        abort();
    return 0;
}
