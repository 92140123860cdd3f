// The real player program on a prepared replay folder (a recorded trail as
// the lobby stores it and a real MP3 voice): it opens at 00:00, Page Down
// jumps to the next page turn, the moment is exported to a PDF whose picture
// shows that page's strokes, and the window is saved at three moments.

#include "recordedlesson.h"
#include "recordedtrail.h"
#include "replaycontroller.h"
#include "recordedvoice.h"
#include "replaytrail.h"
#include "uidriverclient.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Each slot starts the built player from QIRO_BIN_DIR under a temporary HOME and steers its window
// through UiDriverClient. The test therefore needs that binary and a driver connection within 20
// s.
class TestPlayerProcess : public QObject
{
    Q_OBJECT
private slots:
    void opensSeeksAndExports();
    void longTrailOpensAtOnceThenWhole();
};

// One session runs through start, page-turn seek, a 10 s step, PDF export and playback. Each
// expectation depends on the keys sent before it.
void TestPlayerProcess::opensSeeksAndExports()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Documents/Qiro/202612/300101"));
    QVERIFY(QDir().mkpath(folder));
    // The later checks (first page turn at 15 s, strokes visible on page 2 at 25 s) depend on this
    // shape. Changing the duration, stroke count or page count changes them too.
    RecordedLesson::Shape shape;
    shape.startMs = 1765000000000;
    shape.durationMs = 60000;
    shape.strokes = 40;
    shape.pages = 4;
    shape.undoEvery = 0;
    {
        // The file name must equal the fifth player argument. The block scope closes both files,
        // so their bytes are on disk before the player starts.
        QFile trail(folder + QStringLiteral("/30010101.encrypt"));
        QVERIFY(trail.open(QIODevice::WriteOnly));
        trail.write(ReplayTrail::encodeFile(RecordedLesson::lines(shape)));
        QFile voice(folder + QStringLiteral("/30010101.mp3"));
        QVERIFY(voice.open(QIODevice::WriteOnly));
        const QByteArray mp3 = RecordedVoice::mp3(20);
        // The size check stops the test if no voice was produced, instead of handing the player an
        // empty file.
        QVERIFY(mp3.size() > 1000);
        voice.write(mp3);
    }

    UiDriverClient driver;
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With HOME and the documents directory both inside the temporary directory, the exported PDF
    // lands where the check below looks for it. The voice is sent to a discarding sink.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.filePath(QStringLiteral("Documents")));
    env.insert(QStringLiteral("QIRO_PLAYER_AUDIO_SINK"), QStringLiteral("fakesink"));
    // This must come before setProcessEnvironment, which takes a copy of env.
    driver.addTo(env);
    player.setProcessEnvironment(env);
    // The player's stdout and stderr appear in the test's own output.
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    // Title and folder are passed as hex of their UTF-8 bytes, not as raw text.
    const QString title = QString::fromLatin1(QStringLiteral("【编号300101】 数学/一对一 王老师").toUtf8().toHex());
    // Ten positional arguments. The second test passes the same ten with most left empty.
    player.start(qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/player"),
                 {QStringLiteral("300101"), QString(), title, QString::fromLatin1(folder.toUtf8().toHex()),
                  QStringLiteral("30010101.encrypt"), QStringLiteral("STU"), QStringLiteral("tok"),
                  QStringLiteral("3.0"), QStringLiteral("4.1.13"), QStringLiteral("小明")});
    QVERIFY(player.waitForStarted());
    QVERIFY(driver.connectWithin(20000));
    QVERIFY(driver.waitVisible(QStringLiteral("playButton")));
    // Only the first eight characters, the current hh:mm:ss, are compared. The rest of the label
    // holds the total length.
    QCOMPARE(driver.value(QStringLiteral("prop timeLabel text")).left(8), QStringLiteral("00:00:00"));
    // At the start the total is 1. After the first turn it reads 2 of 2, so the total counts the
    // pages reached so far.
    QCOMPARE(driver.value(QStringLiteral("prop pageLabel text")), QStringLiteral("第 1 / 1 页"));
    // Screenshots go to QIRO_PLAYER_SHOTS if set; otherwise they go into the temporary home and
    // are deleted with it.
    const QString shots = qEnvironmentVariable("QIRO_PLAYER_SHOTS", home.path());
    QVERIFY(driver.ok(QStringLiteral("grab %1/player-start.png").arg(shots)));

    // Page Down: to the first page turn (15 s into the lesson).
    QVERIFY(driver.ok(QStringLiteral("key PageDown")));
    // The seek happens in another process, so the label is polled until it shows the turn's time.
    QTRY_COMPARE(driver.value(QStringLiteral("prop timeLabel text")).left(8), QStringLiteral("00:00:15"));
    QCOMPARE(driver.value(QStringLiteral("prop pageLabel text")), QStringLiteral("第 2 / 2 页"));
    // Right steps 10 s: 00:00:15 becomes 00:00:25.
    QVERIFY(driver.ok(QStringLiteral("key Right")));   // 10 s on: strokes of page 2
    QTRY_COMPARE(driver.value(QStringLiteral("prop timeLabel text")).left(8), QStringLiteral("00:00:25"));
    QVERIFY(driver.ok(QStringLiteral("grab %1/player-page2.png").arg(shots)));

    QVERIFY(driver.ok(QStringLiteral("click exportMomentButton")));
    // The expected name carries the shown moment, 000025 for 00:00:25.
    const QString pdf = home.filePath(QStringLiteral("Documents/录播板书_000025.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf), 20000);
    QTRY_VERIFY(driver.value(QStringLiteral("prop exportMessage text")).startsWith(QStringLiteral("已导出")));
    // The exported page shows strokes: coloured pixels on the white page.
    QProcess toppm;
    // pdftoppm renders at 40 dpi and writes prefix-N.png. Depending on the page count it may
    // zero-pad N, hence the two names tried below.
    toppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                                            pdf, home.filePath(QStringLiteral("moment"))});
    QVERIFY(toppm.waitForFinished(30000));
    QCOMPARE(toppm.exitCode(), 0);
    QImage page(home.filePath(QStringLiteral("moment-1.png")));
    if (page.isNull())
        page.load(home.filePath(QStringLiteral("moment-01.png")));
    QVERIFY(!page.isNull());
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // A pixel counts when red differs from blue, or green from red, by more than 80. White
            // and greys have equal channels and never count; pure red (255,0,0) gives 255 and
            // does.
            if (qAbs(c.red() - c.blue()) > 80 || qAbs(c.green() - c.red()) > 80)
                ++coloured;
        }
    // On failure the message shows the coloured-pixel count.
    QVERIFY2(coloured > 20, qPrintable(QString::number(coloured)));

    // Play on at double speed: the clock moves.
    QVERIFY(driver.ok(QStringLiteral("key Space")));
    // The fixed-width, zero-padded text compares like a time, so "00:00:27" > "00:00:26".
    QTRY_VERIFY_WITH_TIMEOUT(driver.value(QStringLiteral("prop timeLabel text")).left(8) > QStringLiteral("00:00:26"), 10000);
    // Space pauses again. Nothing checks the page reached by the two turns before the last
    // screenshot.
    QVERIFY(driver.ok(QStringLiteral("key Space")));
    QVERIFY(driver.ok(QStringLiteral("key PageDown")));
    QVERIFY(driver.ok(QStringLiteral("key PageDown")));
    QVERIFY(driver.ok(QStringLiteral("grab %1/player-page4.png").arg(shots)));

    // The player is stopped from outside; the second test instead expects it to exit on Escape.
    player.terminate();
    QVERIFY(player.waitForFinished(10000));
}

// A lesson longer than what is read before the window opens: the window
// shows its start, and the whole lesson (its length, its last page) follows.
void TestPlayerProcess::longTrailOpensAtOnceThenWhole()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("replay"));
    QVERIFY(QDir().mkpath(folder));
    RecordedLesson::Shape shape;
    shape.startMs = 1765000000000;
    // This trail is ten minutes long with 8000 strokes, far more commands than the first test's.
    shape.durationMs = 600000;
    shape.strokes = 8000;
    shape.pages = 4;
    const QStringList lines = RecordedLesson::lines(shape);
    // The test parses the same lines it writes, so the expected length comes from the file's own
    // last command.
    const RecordedTrail::Trail trail = RecordedTrail::fromLines(lines);
    {
        QFile file(folder + QStringLiteral("/1.encrypt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ReplayTrail::encodeFile(lines));
    }
    UiDriverClient driver;
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    driver.addTo(env);
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    // There is no voice file and no audio sink setting in this run.
    player.start(qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/player"),
                 {QStringLiteral("1"), QString(), QString(), QString::fromLatin1(folder.toUtf8().toHex()),
                  QStringLiteral("1.encrypt"), QStringLiteral("STU"), QString(), QString(), QString(), QString()});
    QVERIFY(player.waitForStarted());
    QVERIFY(driver.connectWithin(20000));
    QVERIFY(driver.waitVisible(QStringLiteral("playButton")));
    // The label's end shows the total length. It is polled for up to 20 s because reading
    // continues after the window is visible.
    const QString whole = ReplayController::formatTime(trail.commands.constLast().timeMs);
    QTRY_VERIFY_WITH_TIMEOUT(driver.value(QStringLiteral("prop timeLabel text")).endsWith(whole), 20000);
    // Three turns from page 1 must reach page 4 of 4. The total reads 4 only once the later pages
    // are known.
    for (int i = 0; i < 3; ++i)
        QVERIFY(driver.ok(QStringLiteral("key PageDown")));
    QTRY_COMPARE(driver.value(QStringLiteral("prop pageLabel text")), QStringLiteral("第 4 / 4 页"));
    // waitForFinished here checks that Escape alone makes the player exit.
    QVERIFY(driver.ok(QStringLiteral("key Escape")));
    QVERIFY(player.waitForFinished(10000));
}

QTEST_MAIN(TestPlayerProcess)
#include "tst_playerprocess.moc"
