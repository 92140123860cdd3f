// Export of a lesson to PDF: whole lessons written to a file, and single
// pages drawn with many eraser strokes (the clipping of earlier strokes).

#include "commandtexts.h"
#include "export/lessonpdf.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Draws the 800x600 picture that the loader callback returns, in copies, for every page: a framed
// background, horizontal lines and a filled circle.
QImage coursewarePicture()
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor(250, 248, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 120, 200), 6));
    p.drawRect(image.rect().adjusted(10, 10, -11, -11));
    // The lines sit at y = 120, 200, … 520: six lines in all.
    for (int y = 120; y < 560; y += 80)
        p.drawLine(40, y, 760, y);
    p.setBrush(QColor(120, 200, 160));
    p.drawEllipse(QPoint(680, 110), 60, 60);
    return image;
}

// Builds a 21-point zigzag across x 0.1 to 0.9 at height 0.2 + 0.1 * row; the 0.03 offset repeats
// every four points and shifts with the page, so page 1 row 0 starts at y 0.23.
QString wave(int page, int row, const QString &color)
{
    QList<QPointF> points;
    for (int i = 0; i <= 20; ++i)
        points << QPointF(0.1 + i * 0.04, 0.2 + 0.1 * row + 0.03 * ((i + page) % 4));
    return CommandText::trail(points, color);
}

// A lesson like the demo one: every page a picture and a few strokes.
QList<LessonPdf::Page> lesson(int pages, int strokesPerPage)
{
    QList<LessonPdf::Page> list;
    for (int i = 0; i < pages; ++i) {
        LessonPdf::Page page;
        page.docId = QStringLiteral("doc");
        page.index = i;
        page.url = QStringLiteral("http://pictures/%1.png").arg(i);
        for (int s = 0; s < strokesPerPage; ++s)
            page.commands << wave(i, s % 7, s % 2 ? QStringLiteral("ff0000") : QStringLiteral("0000ff"));
        list << page;
    }
    return list;
}

void BM_ExportLesson(benchmark::State &state)
{
    QTemporaryDir dir;
    const QImage picture = coursewarePicture();
    const QList<LessonPdf::Page> pages = lesson(int(state.range(0)), 3);
    const QString path = dir.filePath(QStringLiteral("lesson.pdf"));
    qint64 bytes = 0;
    for (auto _ : state) {
        // Every page has a picture of its own, as in a real lesson.
        int loaded = 0;
        // Each call changes pixel (0,0) from a counter, red holding the count modulo 256 and green
        // the count divided by 256, so no two returned pictures are identical.
        const LessonPdf::Result result = LessonPdf::writePdf(pages, path, LessonPdf::Board(), [&](const QString &) {
            QImage copy = picture.copy();
            copy.setPixel(0, 0, qRgb(loaded % 256, loaded / 256, 0));
            ++loaded;
            return copy;
        });
        if (!result.ok)
            state.SkipWithError("export failed");
        // Only the size of the last written file survives to the MB counter.
        bytes = QFileInfo(path).size();
    }
    // Iteration-invariant rate: range(0) pages divided by the time per export.
    state.counters["pages/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ExportLesson)->Arg(6)->Arg(100)->Unit(benchmark::kMillisecond);

// One page with n strokes, each followed by an eraser stroke across it.
void BM_PageWithErasers(benchmark::State &state)
{
    LessonPdf::Page page;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        page.commands << wave(i, i % 7, QStringLiteral("ff0000"));
        // Each eraser is a three-point vertical stroke from y 0.1 to 0.9 whose x moves across the
        // page with i; for n = 10 and i = 5 it runs at x 0.5, 0.52, 0.5.
        QString eraser = CommandText::trail({{0.1 + 0.8 * i / n, 0.1}, {0.12 + 0.8 * i / n, 0.5}, {0.1 + 0.8 * i / n, 0.9}},
                                            QStringLiteral("ffffff"));
        // The trail text becomes an eraser of width 0.02 only if it contains these exact quoted
        // strings; otherwise the page simply holds more pencil strokes.
        eraser.replace(QStringLiteral("\"pencil\""), QStringLiteral("\"eraser\""));
        eraser.replace(QStringLiteral("\"0.003906\""), QStringLiteral("\"0.02\""));
        page.commands << eraser;
    }
    // The target is allocated once; each iteration paints over it with a new painter and no
    // background picture.
    QImage target(1100, 780, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        LessonPdf::paintPage(&painter, QRectF(0, 0, 1100, 780), page, QImage(), LessonPdf::Board());
    }
}
BENCHMARK(BM_PageWithErasers)->Arg(10)->Arg(50)->Arg(200)->Arg(201)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is constructed, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
