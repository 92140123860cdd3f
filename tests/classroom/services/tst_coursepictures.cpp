/*
 * Drives GetOffsetImage against the sandbox web server, which generates PNG pictures under /pics/.
 * The tests check four things: a newer page change replaces a download still in progress, a
 * picture fetched once is reused even with a query string, the old layout scales by the 16:10
 * rule, and unusable scroll offsets are dropped. One fixture is started for the whole class, and
 * init clears its recorded requests so each test counts only its own downloads. Each test gives
 * the loader a fresh temporary root, so earlier downloads are not reused across tests.
 */
#include "servicefixture.h"

#include "shell/processglobals.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/picturecache.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTimer>
#include <limits>

namespace {

// Encodes a solid-colour picture as PNG bytes for the server to answer with.
QByteArray png(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// True when each channel is within 7 of the wanted colour, which allows for blending from scaling.
bool isColour(QRgb pixel, QColor colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 8 && qAbs(qGreen(pixel) - colour.green()) < 8 && qAbs(qBlue(pixel) - colour.blue()) < 8;
}

} // namespace

// Courseware pictures from a web server: page changes during a download,
// the 16:10 cache, query strings, and scroll offsets from peers.
class TestCoursePictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.start());
        // "/pics/slow/..." answers after a second; every picture is 800 wide,
        // red when its name says so, else blue and one and a half times as high.
        m_fx.web()->addEndpoint({QStringLiteral("/pics/"), SigningRule::unsigned_(SigningRule::Source::None),
                                 [](const WebRequest &r, WebService &) {
                                     if (r.path.contains(QLatin1String("/slow/")))
                                         QThread::msleep(1000);
                                     const bool red = r.path.contains(QLatin1String("red"));
                                     return WebAnswer::bytes(png(red ? QSize(800, 600) : QSize(800, 1200), red ? Qt::red : Qt::blue),
                                                             "image/png");
                                 },
                                 true});
    }
    // The old-layout flag is process-wide, so it is reset before and after each test to keep one
    // test's setting out of the next.
    void init()
    {
        m_fx.web()->clearRequests();
        ProcessGlobals::instance().currentIsOldVersion = false;
    }
    void cleanup() { ProcessGlobals::instance().currentIsOldVersion = false; }

    void aLaterPageChangeWinsOverAnOlderDownload()
    {
        QTemporaryDir root;
        // With a reference board 1000 wide, the blue 800x1200 picture scales to 1000x1500, while
        // the red 800x600 one would be 1000x750.
        GetOffsetImage loader(root.path());
        loader.setReferenceSizes(sizes(1000, 600));
        loader.setBoardHeight(600);
        QSignalSpy heights(&loader, &GetOffsetImage::sigCurrentImageHeight);
        // The page turns while the first page's picture is still downloading.
        QTimer::singleShot(200, &loader, [&] { loader.getOffSetImage(url(QStringLiteral("/pics/fast/blue.png")), 0); });
        // This call returns only once loading settles, and the timer fires during it, so both
        // downloads reach the server. The result is the later blue page, and the height signal
        // fires once with 1500, never for the slow red picture.
        loader.getOffSetImage(url(QStringLiteral("/pics/slow/red.png")), 0);
        QCOMPARE(m_fx.web()->requests(QStringLiteral("/pics/")).size(), 2);
        QCOMPARE(loader.currentImage().size(), QSize(1000, 1500));
        QVERIFY(isColour(loader.publishedWindow().pixel(10, 10), Qt::blue));
        QCOMPARE(heights.count(), 1);
        QCOMPARE(heights.at(0).at(0).toDouble(), 1500.0);
    }

    void oldLayoutCacheKeepsItsProportions()
    {
        ProcessGlobals::instance().currentIsOldVersion = true;
        QTemporaryDir root;
        GetOffsetImage loader(root.path());
        const QString picture = url(QStringLiteral("/pics/doc/red.png"));
        QList<int> heights;
        // The board heights are 625, 400, 800 and 625. clearImage between rounds forces a fresh
        // load, yet the server sees one request, so the later sizes come from the stored copy.
        for (double width : {1000.0, 640.0, 1280.0, 1000.0}) {
            loader.setReferenceSizes(sizes(width, width * 10 / 16));
            loader.clearImage();
            loader.getOffSetImage(picture, 0);
            heights << loader.currentImage().height();
        }
        QCOMPARE(m_fx.web()->requests(QStringLiteral("/pics/")).size(), 1);
        // 16:10 rule: board height * (600 / 800) / 0.618.
        QCOMPARE(heights.at(0), qRound(625 * 0.75 / 0.618));
        QCOMPARE(heights.at(3), heights.at(0));
        // For 625, 625 × 0.75 / 0.618 ≈ 758.49, which rounds to 758; for 400, 300 / 0.618 ≈ 485.4,
        // which rounds to 485. Returning to width 1000 gives the first height again.
        QCOMPARE(heights.at(1), qRound(400 * 0.75 / 0.618));
    }

    void aQueryStringIsCachedToo()
    {
        QTemporaryDir root;
        GetOffsetImage loader(root.path());
        loader.setReferenceSizes(sizes(1000, 600));
        // The query string is part of the picture address. Three cleared loads make one request,
        // so the stored copy is found again with the query string included.
        const QString picture = url(QStringLiteral("/pics/oss/page1.png?Expires=1700000000&Signature=ab%2Fc"));
        for (int i = 0; i < 3; ++i) {
            loader.clearImage();
            loader.getOffSetImage(picture, 0);
            QCOMPARE(loader.currentImage().size(), QSize(1000, 1500));
        }
        QCOMPARE(m_fx.web()->requests(QStringLiteral("/pics/")).size(), 1);
    }

    // The blue picture is 1500 high on a 600-high board. Offsets -0.5 and 2.5 are accepted, while
    // 3.0, non-finite and huge values are rejected.
    void unusableOffsetsAreIgnored_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("shown");
        QTest::newRow("half a board") << -0.5 << true;
        QTest::newRow("last rows") << 2.5 << true;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << false;
        QTest::newRow("huge") << 1e300 << false;
        QTest::newRow("past the picture") << 3.0 << false;
    }
    void unusableOffsetsAreIgnored()
    {
        QFETCH(double, offset);
        QFETCH(bool, shown);
        QTemporaryDir root;
        GetOffsetImage loader(root.path());
        loader.setReferenceSizes(sizes(1000, 600));
        loader.setBoardHeight(600);
        loader.getOffSetImage(url(QStringLiteral("/pics/doc/blue.png")), 0);
        // The spy starts after the first load, so only the offset-only call is counted. A rejected
        // offset leaves the published window unchanged.
        QSignalSpy shownSpy(&loader, &GetOffsetImage::reShowOffsetImage);
        const QImage before = loader.publishedWindow();
        loader.getOffSetImage(offset);
        QCOMPARE(shownSpy.count(), shown ? 1 : 0);
        if (!shown)
            QCOMPARE(loader.publishedWindow(), before);

        // A new page with such an offset is shown from its top.
        loader.clearImage();
        loader.getOffSetImage(url(QStringLiteral("/pics/doc/blue.png")), offset);
        QVERIFY(!loader.publishedWindow().isNull());
        // windowRect keeps the window top at or below the picture's top for every row, including
        // negative and non-finite offsets.
        QVERIFY(PictureCache::windowRect(QSize(100, 100), 600, offset).top() >= 0);
    }

private:
    // Builds an absolute address on the sandbox host, in the form the loader downloads.
    QString url(const QString &path) const { return QStringLiteral("http://%1%2").arg(m_fx.host(), path); }
    // The full sizes are 1.2 times the board, and the board width sets the width pictures are
    // scaled to.
    static GetOffsetImage::ReferenceSizes sizes(double width, double height)
    {
        GetOffsetImage::ReferenceSizes s;
        s.boardWidth = width;
        s.boardHeight = height;
        s.fullWidth = width * 1.2;
        s.fullHeight = height * 1.2;
        return s;
    }

    // Started once in initTestCase and shared by every test; its recorded requests are cleared in
    // init.
    ServiceFixture m_fx;
};

// QTEST_MAIN creates an application object, which the timer and the downloads need to run.
QTEST_MAIN(TestCoursePictures)
#include "tst_coursepictures.moc"
