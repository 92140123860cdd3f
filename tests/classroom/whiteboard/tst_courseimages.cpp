/*
 * Tests the course-picture pipeline: how cache file names are formed and kept inside the cache
 * folder, how pictures are scaled to the board and cut into board-sized windows, and how
 * GetOffsetImage downloads, caches and publishes them. PictureServer answers on loopback from a
 * route table and records each requested path, so a test can tell a cache hit from a download.
 * makeLoader gives each test a loader with fixed reference sizes in its own temporary folder.
 * Further cases cover refused addresses and oversized or invalid pictures, the byte bound of a
 * bare download, the emotion cache, upload replies and screenshot cleanup.
 */
#include "shell/processglobals.h"
#include "export/lessonpdf.h"
#include "whiteboard/emotioncache.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/picturecache.h"
#include "whiteboard/screenshotsaveimage.h"
#include "whiteboard/uploadreply.h"

#include <QBuffer>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A loopback HTTP server answering GET paths from a table; silent mode
// accepts connections and never answers (a download that hangs).
class PictureServer : public QObject
{
public:
    // Every read goes through serve, which keeps a buffer per socket, so a request split over
    // several reads is answered once its headers are complete.
    PictureServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path); }

    // Maps a request path such as /doc/ab12/page3.jpg to its body; requested lists every path in
    // arrival order, silent mode included.
    QMap<QString, QByteArray> routes;
    QStringList requested;
    bool silent = false;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The path is the second space-separated word of the request line, taken undecoded: for
        // GET /big HTTP/1.1 it is /big, and percent escapes stay as they arrive.
        const QString path = QString::fromLatin1(buffer.split(' ').value(1));
        requested << path;
        // The socket stays open with no reply, so the client can only end by its own timeout.
        if (silent)
            return;
        const bool found = routes.contains(path);
        const QByteArray body = routes.value(path);
        // A missing route gets 404 with an empty body; the length plus Connection: close mark
        // where the body ends.
        socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + QByteArray("Content-Length: ")
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};

// 800 x 1600: red top half, blue bottom half.
QByteArray twoBandPng()
{
    // Red rows 0 to 799 and blue rows 800 to 1599, so the colour at a row tells which part of the
    // scaled picture a window shows.
    QImage image(800, 1600, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(0, 800, 800, 800, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A black-and-white PNG of width x height whose rows are all zero: a few
// kilobytes that decode into as many pixels as they declare.
QByteArray monochromePng(quint32 width, quint32 height)
{
    // Checksum over a chunk's type and data, one bit at a time; the mask 0u - (c & 1u) is all ones
    // only when the low bit is set, so the polynomial is applied only then.
    const auto crc = [](const QByteArray &bytes) {
        quint32 c = 0xffffffffu;
        for (const char byte : bytes) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    // Most significant byte first, the order PNG uses for lengths, sizes and checksums.
    const auto be32 = [](quint32 v) {
        QByteArray out(4, '\0');
        out[0] = char(v >> 24); out[1] = char(v >> 16); out[2] = char(v >> 8); out[3] = char(v);
        return out;
    };
    // A chunk is its data length, then type and data, then the checksum of type plus data.
    const auto chunk = [&](const char *type, const QByteArray &data) {
        const QByteArray typed = QByteArray(type) + data;
        return be32(quint32(data.size())) + typed + be32(crc(typed));
    };
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x01\x00\x00\x00\x00", 5);
    // Each row is one leading byte plus one bit per pixel rounded up to bytes: width 20000 gives 1
    // + 2500 = 2501 bytes, so 20000 rows are about 50 MB of zeros that compress to a few
    // kilobytes.
    const QByteArray rows(int(height) * int(1 + (width + 7) / 8), '\0');
    const QByteArray zlib = qCompress(rows, 9).mid(4);   // qCompress puts the length first
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", QByteArray());
}

// Thresholds rather than exact values leave room for colour shifts from scaling or re-encoding.
bool isRed(QRgb c) { return qRed(c) > 200 && qBlue(c) < 60; }
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; }

// Every file below dir at any depth, as full paths; empty for an empty folder.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

class TestCourseImages : public QObject
{
    Q_OBJECT

private:
    GetOffsetImage *makeLoader(const QString &root)
    {
        // Parented to the test object, so it is deleted with it. Scaling to the board width 1000
        // is what turns the 800 x 1600 picture into 1000 x 2000 below.
        auto *loader = new GetOffsetImage(root, this);
        GetOffsetImage::ReferenceSizes sizes;
        sizes.boardWidth = 1000;
        sizes.boardHeight = 600;
        sizes.fullWidth = 1200;
        sizes.fullHeight = 720;
        loader->setReferenceSizes(sizes);
        loader->setBoardHeight(600);
        return loader;
    }

private slots:
    void initTestCase()
    {
        // Set once before any test, so every test starts from the same process-wide setting.
        ProcessGlobals::instance().currentIsOldVersion = false;
    }

    void cacheNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        // Rows expect the last folder and the file name joined; no slash or only dot segments fall
        // back to temp.jpg; backslashes, colons, question marks and equals signs become
        // underscores: v?doc=1 and p?x=2 give v_doc_1p_x_2.
        QTest::newRow("folder and file") << "http://h/doc/ab12/page3.jpg" << "ab12page3.jpg";
        QTest::newRow("no slash") << "page.jpg" << "temp.jpg";
        QTest::newRow("dot dot segments") << "http://h/../.." << "temp.jpg";
        QTest::newRow("dot segments") << "http://h/./." << "temp.jpg";
        QTest::newRow("backslashes") << "http://h/a/..\\..\\evil.jpg" << "a.._.._evil.jpg";
        QTest::newRow("drive letter") << "http://h/C:/evil.jpg" << "C_evil.jpg";
        QTest::newRow("query") << "http://h/v?doc=1/p?x=2" << "v_doc_1p_x_2";
    }
    void cacheNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(PictureCache::cacheFileName(url), name);
    }

    void emotionNames()
    {
        // Emotion files take the last URL segment plus _pad.gif, even when that is '..';
        // pathInside returns an empty string unless the name is a plain file name directly inside
        // the folder, and a trailing slash on the folder is not doubled.
        QCOMPARE(PictureCache::emotionFileName(QStringLiteral("http://h/face/smile")), QStringLiteral("smile_pad.gif"));
        QCOMPARE(PictureCache::emotionFileName(QStringLiteral("http://h/face/..")), QStringLiteral(".._pad.gif"));
        QCOMPARE(PictureCache::pathInside(QStringLiteral("/tmp/x"), QStringLiteral("..")), QString());
        QCOMPARE(PictureCache::pathInside(QStringLiteral("/tmp/x"), QStringLiteral("a/b")), QString());
        QCOMPARE(PictureCache::pathInside(QStringLiteral("/tmp/x/"), QStringLiteral("a.jpg")), QStringLiteral("/tmp/x/a.jpg"));
    }

    void scalingAndWindow()
    {
        // Width scaled to the board width, height in proportion: 800 x 1600 times 1.25 gives 1000
        // x 2000.
        QCOMPARE(PictureCache::scaledPictureSize(QSize(800, 1600), 1000, 600, false), QSize(1000, 2000));
        // Old layout: height in golden-ratio pages of the reference height.
        QCOMPARE(PictureCache::scaledPictureSize(QSize(800, 1600), 1000, 600, true), QSize(1000, qRound(600 * (2.0 / 0.618))));
        // A zero dimension gives an invalid size.
        QVERIFY(!PictureCache::scaledPictureSize(QSize(0, 10), 1000, 600, false).isValid());
        // Offset -1.5 board heights of 600 starts the window at row 900, so it covers rows 900 to
        // 1499 of the 2000.
        QCOMPARE(PictureCache::windowRect(QSize(1000, 2000), 600, -1.5), QRect(0, 900, 1000, 600));
        // A picture shorter than the board gives a window clipped to its 300 rows at offset 0.
        QCOMPARE(PictureCache::windowRect(QSize(1000, 300), 600, 0), QRect(0, 0, 1000, 300));
    }

    void loadScalesCachesAndCutsWindows()
    {
        QTemporaryDir root;
        PictureServer server;
        server.routes.insert(QStringLiteral("/doc/ab12/page3.jpg"), twoBandPng());
        GetOffsetImage *loader = makeLoader(root.path());
        QVERIFY(loader->cacheFolder().contains(QLatin1String("/Qiro/ImageC16/")));
        QSignalSpy shown(loader, &GetOffsetImage::reShowOffsetImage);
        QSignalSpy height(loader, &GetOffsetImage::sigCurrentImageHeight);

        // Download, scaling and signals all finish before this returns; the checks below do not
        // wait.
        loader->getOffSetImage(server.url(QStringLiteral("/doc/ab12/page3.jpg")), 0);
        QCOMPARE(loader->currentImage().size(), QSize(1000, 2000));
        QCOMPARE(loader->imageHeight(), 2000.0);
        // Picture height over board height: 2000 / 600.
        QCOMPARE(loader->imageHeightRatio(), 2000.0 / 600.0);
        QCOMPARE(shown.size(), 1);
        // The signal carries the window size, 1000 wide and 600 high here.
        QCOMPARE(shown.at(0).at(0).toInt(), 1000);
        QCOMPARE(shown.at(0).at(1).toInt(), 600);
        QCOMPARE(height.size(), 1);
        QCOMPARE(height.at(0).at(0).toDouble(), 2000.0);
        // Stored under the cacheFileName name, ab12page3.jpg; the cache folder path ends with a
        // slash.
        QVERIFY(QFileInfo::exists(loader->cacheFolder() + QStringLiteral("ab12page3.jpg")));

        // The provider serves the window whatever the id.
        ImageProvider *provider = loader->imageProvider();
        QSize size;
        // Any id returns the current window; size is passed for the provider to fill.
        QCOMPARE(provider->requestImage(QStringLiteral("0.123"), &size, QSize()).size(), QSize(1000, 600));
        // The test deletes the provider it was handed.
        delete provider;

        // Scrolling to -1.5 board heights shows rows 900..1500: 100 red rows, then blue.
        loader->getOffSetImage(-1.5);
        const QImage window = loader->publishedWindow();
        QCOMPARE(window.size(), QSize(1000, 600));
        // Window row 50 is picture row 950, inside the red band that ends at 999; row 300 is row
        // 1200, in blue.
        QVERIFY(isRed(window.pixel(500, 50)));
        QVERIFY(isBlue(window.pixel(500, 300)));
        QCOMPARE(height.size(), 1);   // scrolling does not announce a new picture

        // A second load reads the cache, no download.
        loader->clearImage();
        loader->getOffSetImage(server.url(QStringLiteral("/doc/ab12/page3.jpg")), 0);
        // Still one request: the second load was read from the cache file.
        QCOMPARE(server.requested.size(), 1);
        QCOMPARE(loader->currentImage().size(), QSize(1000, 2000));

        // On a smaller screen the cached copy is scaled to the new board width,
        // so the window still covers the whole board.
        GetOffsetImage::ReferenceSizes smaller = loader->referenceSizes();
        smaller.boardWidth = 500;
        smaller.boardHeight = 300;
        loader->setReferenceSizes(smaller);
        loader->setBoardHeight(300);
        loader->clearImage();
        loader->getOffSetImage(server.url(QStringLiteral("/doc/ab12/page3.jpg")), 0);
        QCOMPARE(server.requested.size(), 1);
        // The 800 x 1600 cached copy scaled to width 500 gives 500 x 1000, with a 500 x 300
        // window.
        QCOMPARE(loader->currentImage().size(), QSize(500, 1000));
        QCOMPARE(loader->publishedWindow().size(), QSize(500, 300));
    }

    void enlargedViewUsesFullSize()
    {
        QTemporaryDir root;
        PictureServer server;
        server.routes.insert(QStringLiteral("/d/big/p.png"), twoBandPng());
        GetOffsetImage *loader = makeLoader(root.path());
        loader->setBoardHeight(720);
        loader->getOffSetImage(server.url(QStringLiteral("/d/big/p.png")), 1);
        // Scaled to the full reference width 1200: 800 x 1600 times 1.5 gives 2400 rows, against a
        // board height of 720.
        QCOMPARE(loader->imageHeight(), 2400.0);
        QCOMPARE(loader->imageHeightRatio(), 2400.0 / 720.0);
        const QImage window = loader->publishedWindow();
        QCOMPARE(window.size(), QSize(1200, 720));
        QVERIFY(isRed(window.pixel(600, 400)));   // row 1120 of 2400
        QVERIFY(isBlue(window.pixel(600, 700)));  // row 1420
    }

    void pathTrickNeverWritesOutsideCache()
    {
        QTemporaryDir root;
        PictureServer server;
        // The route key keeps the %2F escapes as they arrive in the request line, so this encoded
        // dot-dot path is served.
        server.routes.insert(QStringLiteral("/a/..%2F..%2F..%2Fescape.png"), twoBandPng());
        server.routes.insert(QStringLiteral("/x/.."), twoBandPng());
        GetOffsetImage *loader = makeLoader(root.path());
        loader->getOffSetImage(server.url(QStringLiteral("/a/..%2F..%2F..%2Fescape.png")), 0);
        // Port read back from a parsed server address; the address ends in a '..' segment.
        loader->getOffSetImage(QStringLiteral("http://127.0.0.1:%1/x/..").arg(QUrl(server.url("/")).port()), 0);
        const QStringList files = filesUnder(root.path());
        // Something must have been cached, or the loop below would prove nothing.
        QVERIFY(!files.isEmpty());
        for (const QString &f : files)
            QCOMPARE(QFileInfo(f).absolutePath() + QLatin1Char('/'), QDir(loader->cacheFolder()).absolutePath() + QLatin1Char('/'));
    }

    void hangingDownloadEndsAtTheLimit()
    {
        QTemporaryDir root;
        PictureServer server;
        server.silent = true;
        GetOffsetImage *loader = makeLoader(root.path());
        // A 200 ms limit; the 5 second bound below is far above it yet shows the call does not
        // hang.
        loader->setDownloadTimeout(200);
        QSignalSpy shown(loader, &GetOffsetImage::reShowOffsetImage);
        QElapsedTimer clock;
        clock.start();
        loader->getOffSetImage(server.url(QStringLiteral("/slow/p.jpg")), 0);
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(loader->imageHeight(), 0.0);
        // A failed load still emits once, with height 0, so the view is told to show nothing.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(1).toInt(), 0);
        QVERIFY(filesUnder(root.path()).isEmpty());
    }

    // Addresses a server names that are not web addresses: the picture is
    // never read, nothing reaches the cache, the page stays empty.
    void serverNamedLocalFilesAreNeverRead_data()
    {
        QTest::addColumn<QString>("url");   // %1: the folder holding private/page.png
        QTest::newRow("file url") << "file://%1/private/page.png";
        QTest::newRow("file url, upper case") << "FILE://%1/private/page.png";
        QTest::newRow("file url with host") << "file://localhost%1/private/page.png";
        QTest::newRow("file url after spaces") << "  file://%1/private/page.png";
        QTest::newRow("plain path") << "%1/private/page.png";
        QTest::newRow("resource") << "qrc:/private/page.png";
    }
    void serverNamedLocalFilesAreNeverRead()
    {
        QFETCH(QString, url);
        QTemporaryDir home;
        // A real picture sits where each address points, so an empty result shows the address was
        // refused, not that the file was missing.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("private")));
        QFile secret(home.filePath(QStringLiteral("private/page.png")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write(twoBandPng());
        secret.close();
        // The emotion cache asks for url + "_pad.gif".
        QVERIFY(QFile::copy(secret.fileName(), secret.fileName() + QStringLiteral("_pad.gif")));
        // The resource row has no placeholder and stays as written.
        if (url.contains(QLatin1String("%1")))
            url = url.arg(home.path());

        QTemporaryDir root;
        GetOffsetImage *loader = makeLoader(root.path());
        QSignalSpy shown(loader, &GetOffsetImage::reShowOffsetImage);
        // Each row must end with no picture and one signal with height 0.
        loader->getOffSetImage(url, 0);
        QVERIFY(loader->currentImage().isNull());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(1).toInt(), 0);

        EmotionCache emotions(root.path() + QStringLiteral("/emotion/"), 500);
        // The same address is also refused by the emotion cache, the export's picture loader and a
        // bare download, the last after its leading spaces are trimmed.
        QCOMPARE(emotions.localUrl(url), QString());

        QVERIFY(LessonPdf::cachedPictureLoader(loader->cacheFolder(), 500)(url).isNull());
        QVERIFY(PictureCache::download(QUrl(url.trimmed()), 500).isEmpty());
        // Nothing from any of these calls may reach the cache root.
        QCOMPARE(filesUnder(root.path()), QStringList());
    }

    // Pictures that would take the memory of the classroom: refused with a
    // log line before they are decoded, and nothing of them is cached.
    void hugePicturesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("maxBytes");
        // Rows: 400 MP declared in a small file; 40 x 60000, which at board width 1000 is scaled
        // by 25 to 1000 x 1,500,000; a real PNG over a 1 KB byte limit; and 4 KB that are no
        // picture.
        QTest::newRow("20000 x 20000 pixels in a small file") << monochromePng(20000, 20000) << qint64(32 * 1024 * 1024);
        QTest::newRow("narrow, huge once scaled to the board") << monochromePng(40, 60000) << qint64(32 * 1024 * 1024);
        QTest::newRow("more bytes than allowed") << twoBandPng() << qint64(1024);
        QTest::newRow("not a picture") << QByteArray(4096, 'x') << qint64(32 * 1024 * 1024);
    }
    void hugePicturesAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, maxBytes);
        QTemporaryDir root;
        PictureServer server;
        server.routes.insert(QStringLiteral("/doc/bomb/page.png"), body);
        GetOffsetImage *loader = makeLoader(root.path());
        PictureCache::PictureLimits limits;
        // Only maxBytes changes; the other limits keep their defaults.
        limits.maxBytes = maxBytes;
        loader->setPictureLimits(limits);
        QSignalSpy shown(loader, &GetOffsetImage::reShowOffsetImage);
        loader->getOffSetImage(server.url(QStringLiteral("/doc/bomb/page.png")), 0);
        QVERIFY(loader->currentImage().isNull());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(1).toInt(), 0);
        QCOMPARE(filesUnder(root.path()), QStringList());

        // A copy left in the cache by an earlier version is not used either,
        // and goes.
        QFile stale(loader->cacheFolder() + QStringLiteral("bombpage.png"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(body);
        stale.close();
        // With the routes gone, the stale file is the only source; the load must neither use it
        // nor leave it.
        server.routes.clear();
        loader->getOffSetImage(server.url(QStringLiteral("/doc/bomb/page.png")), 0);
        QVERIFY(loader->currentImage().isNull());
        QCOMPARE(filesUnder(root.path()), QStringList());
    }

    // The download itself stops at the byte bound, whatever is done with
    // the body afterwards.
    void downloadStopsAtItsBound_data()
    {
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("kept");
        // A body of exactly maxBytes is kept; any larger body gives an empty result rather than
        // its first maxBytes bytes.
        QTest::newRow("small body over a small bound") << 2048 << qint64(1024) << false;
        QTest::newRow("large body over the bound") << 8 * 1024 * 1024 << qint64(1024 * 1024) << false;
        QTest::newRow("body at the bound") << 1024 << qint64(1024) << true;
    }
    void downloadStopsAtItsBound()
    {
        QFETCH(int, bodyBytes);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, kept);
        PictureServer server;
        server.routes.insert(QStringLiteral("/big"), QByteArray(bodyBytes, 'x'));
        // Compared against the full body size when kept, otherwise 0.
        QCOMPARE(PictureCache::download(QUrl(server.url(QStringLiteral("/big"))), 5000, maxBytes).size(), kept ? bodyBytes : 0);
    }

    void pictureLimits_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ordinary page") << twoBandPng() << true;
        // With default limits, 7000 x 7000 is 49 MP and passes while 7100 x 7100 is about 50.4 MP
        // and fails, so the pixel bound lies between them; the 40-byte cut keeps the signature,
        // the header chunk and a few bytes more.
        QTest::newRow("about 50 MP") << monochromePng(7000, 7000) << true;
        QTest::newRow("over 50 MP") << monochromePng(7100, 7100) << false;
        QTest::newRow("cut short after the header") << monochromePng(20000, 20000).left(40) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void pictureLimits()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QString why;
        QCOMPARE(PictureCache::isAcceptablePicture(body, PictureCache::PictureLimits(), &why), accepted);
        // A reason is written exactly when the picture is refused.
        QCOMPARE(why.isEmpty(), accepted);
    }

    void emotionPicturesAreCached()
    {
        QTemporaryDir dir;
        PictureServer server;
        // The smallest GIF: one transparent pixel.
        const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                             "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);
        server.routes.insert(QStringLiteral("/face/smile_pad.gif"), gif);
        EmotionCache cache(dir.path() + QStringLiteral("/emotion/"), 500);
        // Fetches the address plus _pad.gif, stores it under the emotion folder and returns it as
        // a file URL.
        const QString url = cache.localUrl(server.url(QStringLiteral("/face/smile")));
        QCOMPARE(url, QUrl::fromLocalFile(dir.path() + QStringLiteral("/emotion/smile_pad.gif")).toString());
        QFile file(QUrl(url).toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), gif);
        // Asking again answers from disk: the server has still seen one request.
        QCOMPARE(cache.localUrl(server.url(QStringLiteral("/face/smile"))), url);
        QCOMPARE(server.requested.size(), 1);

        // Something that is not a picture is not kept.
        server.routes.insert(QStringLiteral("/face/text_pad.gif"), QByteArray("GIF89a-data"));
        QCOMPARE(cache.localUrl(server.url(QStringLiteral("/face/text"))), QString());
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/emotion/text_pad.gif")));

        // A failed download caches nothing, so the next try downloads again.
        QCOMPARE(cache.localUrl(server.url(QStringLiteral("/face/missing"))), QString());
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/emotion/missing_pad.gif")));
    }

    void uploadReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("url");
        QTest::newRow("upper case success, https made http")
            << R"({"message":"SUCCESS","data":{"url":"https://cdn/x.png"}})" << "http://cdn/x.png";
        QTest::newRow("success") << R"({"message":"success","data":{"url":"http://cdn/y.png"}})" << "http://cdn/y.png";
        QTest::newRow("failure") << R"({"message":"fail","data":{"url":"http://cdn/y.png"}})" << "";
        QTest::newRow("no url") << R"({"message":"success","data":{}})" << "";
        QTest::newRow("not json") << "<html>" << "";
    }
    void uploadReplies()
    {
        QFETCH(QString, reply);
        QFETCH(QString, url);
        // Page 3, width 0.5 and height 1.0 come back as the strings "3", "0.5" and "1" in the
        // command's content.
        const QString command = pictureCommandFromUploadReply(reply, 3, 0.5, 1.0);
        if (url.isEmpty()) {
            QVERIFY(command.isEmpty());
            return;
        }
        const QJsonObject obj = QJsonDocument::fromJson(command.toUtf8()).object();
        QCOMPARE(obj.value("command").toString(), QStringLiteral("picture"));
        QCOMPARE(obj.value("domain").toString(), QStringLiteral("draw"));
        const QJsonObject content = obj.value("content").toObject();
        QCOMPARE(content.value("type").toString(), QStringLiteral("picture"));
        QCOMPARE(content.value("pageIndex").toString(), QStringLiteral("3"));
        QCOMPARE(content.value("url").toString(), url);
        QCOMPARE(content.value("width").toString(), QStringLiteral("0.5"));
        QCOMPARE(content.value("height").toString(), QStringLiteral("1"));
    }

    void screenshotsGoToTheTemporaryFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/tempimages");
        QDir().mkpath(folder + QStringLiteral("/sub"));
        // Pictures at top level and in a subfolder, one with an upper-case extension, plus a text
        // file.
        for (const QString &name : {QStringLiteral("/a.png"), QStringLiteral("/b.JPG"), QStringLiteral("/sub/c.jpg"), QStringLiteral("/keep.txt")}) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        ScreenshotSaveImage shots(folder);
        // Constructing the saver deletes the .png and .jpg files at any depth and in any case,
        // keeping other files.
        QCOMPARE(filesUnder(folder), QStringList{folder + QStringLiteral("/keep.txt")});

        QSignalSpy saved(&shots, &ScreenshotSaveImage::sigSendScreenshotName);
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::green);
        // The signal is counted at once, so saveImage emits before it returns.
        QVERIFY(shots.saveImage(image));
        QCOMPARE(saved.size(), 1);
        const QString path = saved.at(0).at(0).toString();
        QVERIFY(path.startsWith(folder + QLatin1Char('/')) && path.endsWith(QLatin1String(".jpg")));
        QVERIFY(QFileInfo::exists(path));
        // A path in the same folder, used here as a crop file that deleteTempImage must also
        // remove.
        QVERIFY(shots.tempGrabPicture().startsWith(folder + QLatin1Char('/')));

        QFile crop(shots.tempGrabPicture());
        QVERIFY(crop.open(QIODevice::WriteOnly));
        crop.close();
        // Removes both the saved screenshot and the crop file, and clears the temp path.
        shots.deleteTempImage();
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(crop.fileName()));
        QVERIFY(shots.tempGrabPicture().isEmpty());

        // A null image is refused without a signal.
        QVERIFY(!shots.saveImage(QImage()));
        QCOMPARE(saved.size(), 1);
    }
};

QTEST_MAIN(TestCourseImages)
#include "tst_courseimages.moc"
