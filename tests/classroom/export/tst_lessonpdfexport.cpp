#include "commandtexts.h"
#include "connection/linktimings.h"
#include "connection/sockethandler.h"
#include "export/lessonpdf.h"
#include "export/lessonpdfexport.h"
#include "exercises/lessontrail.h"
#include "sandbox.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/trailboard.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

// The lesson written to a PDF and read back the way a user sees it: page
// count from pdfinfo, pages rendered with pdftoppm and looked at pixel by
// pixel where the courseware picture and the strokes must be.
class TestLessonPdfExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(),
                 "pdftoppm missing: run scripts/install-deps.sh (poppler-utils)");
        QVERIFY(m_dir.isValid());
        Sandbox::Options options;
        options.mediaRelay = false;
        QVERIFY(m_sandbox.start(options));
        StudentData::instance()->m_boardHeight = 600;
        StudentData::instance()->m_boardWidth = 800;
        TemporaryParameter::instance()->m_isStartClass = false;
        m_images = new GetOffsetImage(m_dir.path(), this);
    }

    // Every page of the lesson, in order, with its picture and its strokes.
    void demoLessonExportsEveryPage()
    {
        const DemoData::Lesson lesson = m_sandbox.data()->demoLesson();
        std::unique_ptr<TrailBoard> board(newBoard());
        board->setAllTrails(LessonTrail::convert(m_sandbox.data()->trailFile(lesson.lessonId).toUtf8()).text);
        const DocumentMap &documents = board->handler()->documents();
        int lessonPages = 0;
        for (const QString &id : documents.documentIds())
            lessonPages += documents.pages(id).size();
        const int coursewarePages = m_sandbox.data()->pageUrls(lesson.docId).size();
        QVERIFY(lessonPages >= coursewarePages + 1);

        LessonPdfExport exporter;
        exporter.setBoard(board.get());
        exporter.setBoardShape(boardShape());
        exporter.setPictureLoader(LessonPdf::cachedPictureLoader(QString(), 10000));
        QSignalSpy progress(&exporter, &LessonPdfExport::progress);
        QSignalSpy finished(&exporter, &LessonPdfExport::finished);
        QSignalSpy failed(&exporter, &LessonPdfExport::failed);
        const QString path = m_dir.filePath(QStringLiteral("lesson"));
        QVERIFY(exporter.start(QUrl::fromLocalFile(path).toString()));
        QVERIFY(exporter.busy());
        QVERIFY(finished.wait(120000));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(finished.first().first().toString(), path + QStringLiteral(".pdf"));
        QVERIFY(!exporter.busy());
        QCOMPARE(pdfPageCount(path + QStringLiteral(".pdf")), lessonPages);
        // The bar starts at zero and ends full, one step per page.
        QCOMPARE(progress.first(), (QList<QVariant>{0, lessonPages}));
        QCOMPARE(progress.last(), (QList<QVariant>{lessonPages, lessonPages}));
        QCOMPARE(progress.count(), lessonPages + 1);

        // Find the PDF page of each courseware page by its position in the lesson.
        const QList<LessonPdf::Page> order = LessonPdf::lessonPages(documents);
        QCOMPARE(order.size(), lessonPages);
        const auto pdfPageOf = [&](int index) {
            for (int i = 0; i < order.size(); ++i)
                if (order.at(i).docId == lesson.docId && order.at(i).index == index)
                    return i + 1;
            return -1;
        };

        for (int coursePage = 1; coursePage <= 4; ++coursePage) {
            const QImage image = renderPage(path + QStringLiteral(".pdf"), pdfPageOf(coursePage));
            QVERIFY(!image.isNull());
            // With QIRO_SHOT_DIR set, the first courseware page is kept to be looked at.
            if (coursePage == 1 && !qEnvironmentVariable("QIRO_SHOT_DIR").isEmpty()) {
                image.save(qEnvironmentVariable("QIRO_SHOT_DIR") + QStringLiteral("/screenshot-classroom-pdf-page.png"));
                QFile::copy(path + QStringLiteral(".pdf"), qEnvironmentVariable("QIRO_SHOT_DIR") + QStringLiteral("/demo-lesson.pdf"));
            }
            const QRectF board = boardRect(image.size(), 1.0);
            // The picture's coloured disc, whose hue tells the courseware page.
            const QColor disc = QColor::fromHsv((coursePage * 70) % 360, 120, 230);
            QVERIFY2(near(image, at(board, 680.0 / 800, 110.0 / 600), disc, 0, 30),
                     qPrintable(QStringLiteral("page %1 shows the wrong picture").arg(coursePage)));
            // The picture's background where no stroke lies.
            QVERIFY(near(image, at(board, 0.3, 0.9), QColor(250, 248, 240), 0, 20));
            if (coursePage <= 3) {
                // The red wave passes through the midpoints of its points;
                // the blue tick through the midpoints of its three points.
                for (int i = 0; i < 20; i += 5) {
                    const QPointF a(0.1 + i * 0.04, 0.3 + 0.05 * ((i % 4) - 2) + coursePage * 0.1);
                    const QPointF b(0.1 + (i + 1) * 0.04, 0.3 + 0.05 * (((i + 1) % 4) - 2) + coursePage * 0.1);
                    QVERIFY2(near(image, at(board, (a.x() + b.x()) / 2, (a.y() + b.y()) / 2), Qt::red, 2, 90),
                             qPrintable(QStringLiteral("no red stroke on page %1 at point %2").arg(coursePage).arg(i)));
                }
                QVERIFY(near(image, at(board, 0.625, 0.725), Qt::blue, 2, 90));
                QVERIFY(near(image, at(board, 0.725, 0.675), Qt::blue, 2, 90));
            } else {
                QCOMPARE(countNear(image, Qt::red, 90), 0);
            }
        }
        // The blank page in front of the courseware is white and has no ink.
        const QImage blank = renderPage(path + QStringLiteral(".pdf"), pdfPageOf(0));
        QCOMPARE(countNear(blank, Qt::red, 90), 0);
        QVERIFY(near(blank, at(boardRect(blank.size(), 1.0), 0.5, 0.5), Qt::white, 0, 5));
    }

    // An eraser hides the strokes drawn before it, never the picture below
    // them and never a stroke drawn after it; also on a page with so many
    // erasers that its ink is drawn as a picture.
    void eraserHidesEarlierStrokesOnly_data()
    {
        QTest::addColumn<int>("moreErasers");
        QTest::newRow("vector") << 0;
        QTest::newRow("many erasers") << 250;
    }
    void eraserHidesEarlierStrokesOnly()
    {
        QFETCH(int, moreErasers);
        LessonPdf::Page page;
        for (int i = 0; i < moreErasers; ++i)
            page.commands << eraser({{0.97, 0.97}, {0.98, 0.98}}, 0.005);
        page.url = QStringLiteral("green");
        QList<QPointF> line;
        for (int i = 1; i <= 9; ++i)
            line << QPointF(i * 0.1, 0.5);
        page.commands << CommandText::trail(line, QStringLiteral("ff0000"))
                      << eraser({{0.5, 0.3}, {0.5, 0.5}, {0.5, 0.7}}, 0.05)
                      << CommandText::trail({{0.3, 0.6}, {0.5, 0.6}, {0.7, 0.6}}, QStringLiteral("0000ff"));
        const QImage image = exportAndRender({page}, greenPicture(QSize(800, 600)));
        const QRectF board = boardRect(image.size(), 1.0);
        QVERIFY(near(image, at(board, 0.25, 0.5), Qt::red, 2, 90));        // left of the eraser
        QVERIFY(near(image, at(board, 0.75, 0.5), Qt::red, 2, 90));        // right of it
        QVERIFY(near(image, at(board, 0.5, 0.5), Qt::green, 0, 60));       // erased: picture shows
        QVERIFY(near(image, at(board, 0.5, 0.6), Qt::blue, 2, 90));        // drawn after the eraser
    }

    // A long picture makes the page taller than the board; command heights
    // are relative to the whole picture, so strokes keep their place on it.
    void longPictureKeepsStrokesOnThePicture()
    {
        LessonPdf::Page page;
        page.url = QStringLiteral("tall");
        // The picture is 2.5 boards high (800 x 1500 on an 800 x 600 board);
        // a mark at y 0.8 of the picture lies at 2.0 board heights.
        page.commands << CommandText::trail({{0.4, 0.8}, {0.5, 0.8}, {0.6, 0.8}}, QStringLiteral("ff0000"));
        QImage picture = greenPicture(QSize(400, 750));
        const QImage image = exportAndRender({page}, picture);
        const QRectF board = boardRect(image.size(), 2.5);
        const double unit = board.height() / 2.5;
        const QPoint mark(qRound(board.x() + 0.5 * board.width()), qRound(board.y() + 2.0 * unit));
        QVERIFY(near(image, mark, Qt::red, 2, 90));
        QVERIFY(near(image, QPoint(mark.x(), qRound(board.y() + 0.8 * unit)), Qt::green, 0, 60));
        // Nothing of the picture is cut: its bottom edge is still inside the page.
        QVERIFY(near(image, QPoint(mark.x(), qRound(board.bottom() - 3)), Qt::green, 0, 60));
    }

    void failuresLeaveTheOldFile()
    {
        LessonPdfExport exporter;
        QSignalSpy failed(&exporter, &LessonPdfExport::failed);
        QSignalSpy finished(&exporter, &LessonPdfExport::finished);
        // Nothing to export.
        exporter.setPages({});
        QVERIFY(!exporter.start(m_dir.filePath(QStringLiteral("empty.pdf"))));
        QCOMPARE(failed.count(), 1);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("empty.pdf"))));

        // A folder that does not exist.
        LessonPdf::Page page;
        exporter.setPages({page});
        QVERIFY(exporter.start(m_dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
        QVERIFY(failed.wait(60000));
        QCOMPARE(finished.count(), 0);

        // Cancelled while the first picture loads: the file already at the
        // path stays as it was.
        const QString path = m_dir.filePath(QStringLiteral("kept.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        std::atomic_bool loading{false};
        std::atomic_bool release{false};
        QList<LessonPdf::Page> pages;
        for (int i = 0; i < 20; ++i) {
            page.url = QStringLiteral("p%1").arg(i);
            pages << page;
        }
        exporter.setPages(pages);
        exporter.setPictureLoader([&](const QString &) {
            loading = true;
            while (!release)
                QThread::msleep(5);
            return greenPicture(QSize(80, 60));
        });
        failed.clear();
        QVERIFY(exporter.start(path));
        QVERIFY(!exporter.start(path));          // a second export while one runs
        QTRY_VERIFY_WITH_TIMEOUT(loading, 60000);
        exporter.cancel();
        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(!exporter.busy(), 60000);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(failed.count(), 2);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
    }

    void pdfPathNamesAPdfFile_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("path");
        QTest::newRow("url") << "file:///tmp/a%20b" << "/tmp/a b.pdf";
        QTest::newRow("has suffix") << "/tmp/x.PDF" << "/tmp/x.PDF";
        QTest::newRow("empty") << "" << "";
    }
    void pdfPathNamesAPdfFile()
    {
        QFETCH(QString, input);
        QFETCH(QString, path);
        QCOMPARE(LessonPdfExport::pdfPath(input), path);
    }

private:
    TrailBoard *newBoard()
    {
        auto *handler = new SocketHandler(StudentData::instance(), TemporaryParameter::instance(), LinkTimings(), false, false);
        auto *board = new TrailBoard(handler, m_images);
        board->setSize(QSizeF(800, 600));
        return board;
    }

    static LessonPdf::Board boardShape()
    {
        LessonPdf::Board shape;
        shape.size = QSizeF(800, 600);
        return shape;
    }

    static QString eraser(const QList<QPointF> &points, double width)
    {
        QString text = CommandText::trail(points, QStringLiteral("ffffff"));
        text.replace(QStringLiteral("\"pencil\""), QStringLiteral("\"eraser\""));
        text.replace(QStringLiteral("\"0.003906\""), QStringLiteral("\"%1\"").arg(width));
        return text;
    }

    static QImage greenPicture(const QSize &size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::green);
        return image;
    }

    QImage exportAndRender(const QList<LessonPdf::Page> &pages, const QImage &picture)
    {
        const QString path = m_dir.filePath(QStringLiteral("case%1.pdf").arg(++m_case));
        const LessonPdf::Result result = LessonPdf::writePdf(pages, path, boardShape(),
                                                             [picture](const QString &) { return picture; });
        if (!result.ok)
            return QImage();
        return renderPage(path, 1);
    }

    static int pdfPageCount(const QString &path)
    {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {path});
        if (!info.waitForFinished(60000))
            return -1;
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
        const auto match = pages.match(text);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    // The page rendered at 100 dpi.
    QImage renderPage(const QString &pdf, int page)
    {
        const QString prefix = m_dir.filePath(QStringLiteral("render%1").arg(++m_case));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                                   QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                   QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
        if (!render.waitForFinished(60000) || render.exitCode() != 0)
            return QImage();
        return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    }

    // Where the board lands on an A4 landscape page with 8 mm margins: as
    // large as fits, centred across, at the top; extent in board heights.
    static QRectF boardRect(const QSize &pageSize, double extent)
    {
        const double margin = pageSize.width() * 8.0 / 297.0;
        const QRectF printable(margin, margin, pageSize.width() - 2 * margin, pageSize.height() - 2 * margin);
        const double aspect = 800.0 / (600.0 * extent);
        QSizeF size(printable.width(), printable.width() / aspect);
        if (size.height() > printable.height())
            size = QSizeF(printable.height() * aspect, printable.height());
        return QRectF(printable.x() + (printable.width() - size.width()) / 2, printable.y(), size.width(), size.height());
    }
    static QPoint at(const QRectF &board, double x, double y)
    {
        return QPoint(qRound(board.x() + x * board.width()), qRound(board.y() + y * board.height()));
    }
    static bool close(QRgb pixel, const QColor &color, int tolerance)
    {
        return qAbs(qRed(pixel) - color.red()) <= tolerance && qAbs(qGreen(pixel) - color.green()) <= tolerance
               && qAbs(qBlue(pixel) - color.blue()) <= tolerance;
    }
    // Some pixel within radius of point has about this colour.
    static bool near(const QImage &image, const QPoint &point, const QColor &color, int radius, int tolerance)
    {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const QPoint p = point + QPoint(dx, dy);
                if (image.rect().contains(p) && close(image.pixel(p), color, tolerance))
                    return true;
            }
        qDebug() << "pixel at" << point << "is" << QColor(image.pixel(point)) << "wanted" << color;
        return false;
    }
    static int countNear(const QImage &image, const QColor &color, int tolerance)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += close(image.pixel(x, y), color, tolerance) ? 1 : 0;
        return count;
    }

    QTemporaryDir m_dir;
    Sandbox m_sandbox;
    GetOffsetImage *m_images = nullptr;
    int m_case = 0;
};

QTEST_MAIN(TestLessonPdfExport)
#include "tst_lessonpdfexport.moc"
