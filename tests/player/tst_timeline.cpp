// The replay's board at a moment equals a fresh replay of the commands
// recorded up to that moment (same page, same pixels), whether the moment is
// reached from a snapshot, by seeking back and forth, or by playing on.

#include "boardframe.h"
#include "recordedlesson.h"
#include "recordedtrail.h"
#include "replayboard.h"
#include "replaycontroller.h"
#include "timeline.h"
#include "whiteboard/model/trailcommands.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The controller's board and every reference render share this size, so frames compare pixel for
// pixel.
const QSize kBoard(480, 270);
// The chunked stroke put into the lesson: its chunks at these moments.
const qint64 kChunkAt[] = {30050, 30150, 30250};

// A two-minute lesson of 60 strokes over 5 pages with an undo after every
// 7th stroke, plus one long stroke recorded as three chunks.
QVector<TimedCommand> lesson()
{
    RecordedLesson::Shape shape;
    shape.startMs = 1765000000000;
    shape.durationMs = 120000;
    shape.strokes = 60;
    shape.pages = 5;
    shape.undoEvery = 7;
    shape.pageUrls = QStringList{QStringLiteral("http://127.0.0.1:9/1.png"), QStringLiteral("http://127.0.0.1:9/2.png")};
    const QStringList lines = RecordedLesson::lines(shape);
    QVector<QPointF> points;
    // The points run x from 0.1 to 0.89 (i = 79) along a sine of amplitude 0.1 around y = 0.5.
    for (int i = 0; i < 80; ++i)
        points << QPointF(0.1 + i * 0.01, 0.5 + 0.1 * std::sin(i / 5.0));
    const QVector<QVector<QPointF>> chunks = TrailCommands::strokeChunks(points);
    // The chunks are appended after the parsed commands and only get their place in time from the
    // sort below.
    RecordedTrail::Trail trail = RecordedTrail::fromLines(lines);
    // Into their place in time.
    for (int i = 0; i < chunks.size(); ++i)
        trail.commands.append(TimedCommand{kChunkAt[i], QStringLiteral("1001"),
                                           TrailCommands::trailCommand(chunks.at(i), 0.007812, QColor("#ff00ff"), false)});
    // stable_sort keeps commands with equal times in their recorded order.
    std::stable_sort(trail.commands.begin(), trail.commands.end(),
                     [](const TimedCommand &a, const TimedCommand &b) { return a.timeMs < b.timeMs; });
    return trail.commands;
}

// This is the reference: a replay from scratch of every command up to ms, with no snapshots,
// rendered the same way as the board.
QImage freshFrame(const Timeline &timeline, qint64 ms)
{
    // countAt decides how many commands fall at or before ms. Both the reference and the
    // controller checks use it.
    const DocumentMap map = Timeline::replay(timeline.commands(), timeline.countAt(ms));
    return BoardFrame::render(map.currentPage(), kBoard, nullptr);
}

} // namespace

class TestTimeline : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void moments_data();
    void moments();
    void seekThenPlay();
    void playing();
    void pageTurnKeys();
    void exportsMomentAndWholeLesson();
    void recordedTimes_data();
    void recordedTimes();

private:
    // Built once in initTestCase and shared, read-only, by every test.
    QVector<TimedCommand> m_commands;
};

void TestTimeline::initTestCase()
{
    m_commands = lesson();
    // There are more than 60 commands: the 60 strokes plus the chunks and whatever else the shape
    // records.
    QVERIFY(m_commands.size() > 60);
}

void TestTimeline::moments_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<int>("snapshotEvery");
    const Timeline timeline(m_commands);
    const QVector<qint64> turns = timeline.pageTurns();
    // At least four turns are needed because the rows use turns.at(2).
    QVERIFY(turns.size() >= 4);
    // The first undo: the command after it has one stroke fewer on its page.
    qint64 undoAt = -1;
    // The first undo is found by its quoted command text. undoAt > 0 also ensures the undo - 1 row
    // is a valid time.
    for (const TimedCommand &c : m_commands)
        if (undoAt < 0 && c.command.contains(QLatin1String("\"undo\"")))
            undoAt = c.timeMs;
    QVERIFY(undoAt > 0);
    // Each moment is checked with a snapshot every command, every 7 commands, and every 2000
    // commands.
    for (int every : {1, 7, 2000}) {
        const QByteArray s = QByteArray::number(every);
        QTest::newRow("start/" + s) << qint64(0) << every;
        QTest::newRow("mid-stroke/" + s) << qint64(30200) << every;
        // This row and the next straddle the third page turn by one millisecond.
        QTest::newRow("before page turn/" + s) << turns.at(2) - 1 << every;
        QTest::newRow("after page turn/" + s) << turns.at(2) << every;
        QTest::newRow("after undo/" + s) << undoAt << every;
        QTest::newRow("just before undo/" + s) << undoAt - 1 << every;
        QTest::newRow("end/" + s) << timeline.duration() << every;
        // Seeking 5 s beyond the end must give the same board as the end.
        QTest::newRow("past the end/" + s) << timeline.duration() + 5000 << every;
    }
}

void TestTimeline::moments()
{
    QFETCH(qint64, at);
    QFETCH(int, snapshotEvery);
    // The snapshot spacing varies per row; the expected result must not depend on it.
    Timeline timeline(m_commands, snapshotEvery);
    ReplayController controller(QString(), &timeline, nullptr);
    ReplayBoard board;
    board.setSize(kBoard);
    controller.setBoard(&board);
    // Come from the far end, so the moment is rebuilt from a snapshot.
    controller.seek(timeline.duration());
    controller.seek(at);

    // The controller's page index, page count, command count and pixels are all compared with this
    // from-scratch replay.
    const DocumentMap fresh = Timeline::replay(m_commands, timeline.countAt(at));
    QCOMPARE(controller.state().currentDocId(), fresh.currentDocId());
    QCOMPARE(controller.currentPage(), fresh.currentPageIndex());
    QCOMPARE(controller.totalPage(), fresh.pageCount());
    QCOMPARE(controller.state().currentPage().commands.size(), fresh.currentPage().commands.size());
    const QImage expected = BoardFrame::render(fresh.currentPage(), kBoard, nullptr);
    QCOMPARE(board.frame(), expected);
    if (QByteArray(QTest::currentDataTag()).startsWith("mid-stroke")) {
        // Two chunks of the long stroke are on the board, the third is not yet.
        QVERIFY(expected != freshFrame(timeline, kChunkAt[2]));
        QVERIFY(expected != freshFrame(timeline, kChunkAt[0]));
    }
}

void TestTimeline::seekThenPlay()
{
    // A snapshot every 5 commands, so seeks mix snapshot restores with short replays.
    Timeline timeline(m_commands, 5);
    ReplayController fromStart(QString(), &timeline, nullptr);
    ReplayBoard startBoard;
    startBoard.setSize(kBoard);
    fromStart.setBoard(&startBoard);
    ReplayController seeking(QString(), &timeline, nullptr);
    ReplayBoard seekBoard;
    seekBoard.setSize(kBoard);
    seeking.setBoard(&seekBoard);

    // Alternating backward and forward seeks leave the controller at 40 s having come back from 90
    // s.
    for (qint64 t : {qint64(90000), qint64(10000), qint64(70000), qint64(40000)})
        seeking.seek(t);
    // Both go on in the steps of the play clock; from 40 s on the frames agree.
    for (qint64 t = 0; t <= timeline.duration(); t += 250) {
        fromStart.seek(t);
        if (t < 40000)
            continue;
        // seeking joins at 40 s, where its seek history left it.
        seeking.seek(t);
        QCOMPARE(seekBoard.frame(), startBoard.frame());
        QCOMPARE(seeking.currentPage(), fromStart.currentPage());
    }
}

void TestTimeline::playing()
{
    Timeline timeline(m_commands);
    ReplayController controller(QString(), &timeline, nullptr);
    controller.seek(30000);
    controller.setSpeed(2.0);
    QSignalSpy playing(&controller, &ReplayController::playingChanged);
    controller.play();
    QVERIFY(controller.playing());
    // Two seconds of lesson go by in about one at double speed.
    QTRY_VERIFY_WITH_TIMEOUT(controller.position() >= 32000, 5000);
    controller.pause();
    // Two signals: one for play and one for pause.
    QCOMPARE(playing.count(), 2);
    const qint64 paused = controller.position();
    QTest::qWait(200);
    // After pause the position must not move, even 200 ms later.
    QCOMPARE(controller.position(), paused);
    // The board holds exactly the commands recorded up to the paused moment.
    QCOMPARE(controller.state().currentPage().commands.size(),
             Timeline::replay(m_commands, timeline.countAt(paused)).currentPage().commands.size());
}

void TestTimeline::pageTurnKeys()
{
    Timeline timeline(m_commands);
    ReplayController controller(QString(), &timeline, nullptr);
    const QVector<qint64> turns = timeline.pageTurns();
    // Every page turn keeps a snapshot, so a seek to one replays nothing.
    QVERIFY(timeline.snapshotCount() >= turns.size() + 1);
    // Being 10 ms past turn 1, nextTurn goes to turn 2. previousTurn from exactly a turn goes to
    // the turn before it, not to the same one.
    controller.seek(turns.at(1) + 10);
    controller.nextTurn();
    QCOMPARE(controller.position(), turns.at(2));
    controller.previousTurn();
    QCOMPARE(controller.position(), turns.at(1));
    controller.previousTurn();
    QCOMPARE(controller.position(), turns.at(0));
    // A jump back is clamped at 0. If turn 0 were at 3 s, the result would be 0, not -7 s.
    controller.jump(-10000);
    QCOMPARE(controller.position(), qMax<qint64>(0, turns.at(0) - 10000));
    controller.seek(timeline.duration());
    // At the end there is no later turn, so the position stays at the duration.
    controller.nextTurn();
    QCOMPARE(controller.position(), timeline.duration());
}

void TestTimeline::exportsMomentAndWholeLesson()
{
    Timeline timeline(m_commands);
    ReplayController controller(QString(), &timeline, nullptr);
    QTemporaryDir dir;
    QSignalSpy finished(&controller, &ReplayController::exportFinished);
    // This needs pdfinfo on the PATH and returns -1 when its output has no page count.
    const auto pages = [](const QString &pdf) {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        info.waitForFinished(30000);
        const QString out = QString::fromLatin1(info.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };

    // A moment export is one page, taken 100 ms after the third turn.
    controller.seek(timeline.pageTurns().at(2) + 100);
    QVERIFY(controller.exportMoment(dir.filePath(QStringLiteral("moment.pdf"))));
    // Exports finish asynchronously; each one adds one exportFinished signal.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(pages(dir.filePath(QStringLiteral("moment.pdf"))), 1);

    // The whole lesson: every page of the final board, whatever moment is shown.
    controller.seek(0);
    QVERIFY(controller.exportLesson(dir.filePath(QStringLiteral("lesson.pdf"))));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 30000);
    // The state after every command gives the final board. Its pages across all documents are the
    // expected PDF page count.
    const DocumentMap end = timeline.stateAfter(timeline.commandCount());
    int total = 0;
    for (const QString &doc : end.documentIds())
        total += end.pages(doc).size();
    QCOMPARE(pages(dir.filePath(QStringLiteral("lesson.pdf"))), total);
    // At least 5, the number of pages in the lesson's shape.
    QVERIFY(total >= 5);
}

void TestTimeline::recordedTimes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<qint64>>("times");
    const QString body = QStringLiteral("{\"domain\":\"draw\",\"command\":\"clear\",\"content\":{}}");
    // Each line has the form {user:stamp}#body. Only the stamp varies between rows.
    const auto line = [&](const QString &stamp) { return QStringLiteral("{1001:%1}#%2").arg(stamp, body); };
    // Times are relative to the first stamp: 1000, 1500 and 4000 become 0, 500 and 3000.
    QTest::newRow("in order") << QStringList{line("1000"), line("1500"), line("4000")} << QList<qint64>{0, 500, 3000};
    // A stamp earlier than the one before it keeps the earlier time: 3000 then 2000 gives 2000
    // twice.
    QTest::newRow("backwards held") << QStringList{line("1000"), line("3000"), line("2000")} << QList<qint64>{0, 2000, 2000};
    // A stamp before the first one is clamped to 0.
    QTest::newRow("before the start") << QStringList{line("5000"), line("10")} << QList<qint64>{0, 0};
    // The full qint64 range between the stamps is expected to come out as 2^40 ms, not as an
    // overflowed value.
    QTest::newRow("extreme stamps") << QStringList{line("-9223372036854775807"), line("9223372036854775807")}
                                    << QList<qint64>{0, qint64(1) << 40};
    // The version line, the non-numeric stamp and the line without '#' are skipped. The stamp 7
    // line is the first valid one, so it reads as 0.
    QTest::newRow("broken lines skipped")
        << QStringList{QStringLiteral("version:3.10.19"), line("x"), QStringLiteral("{1001:5}") + body, line("7")}
        << QList<qint64>{0};
}

void TestTimeline::recordedTimes()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<qint64>, times);
    const RecordedTrail::Trail trail = RecordedTrail::fromLines(lines);
    QList<qint64> read;
    for (const TimedCommand &c : trail.commands)
        read << c.timeMs;
    QCOMPARE(read, times);
    // Every line that did not become a command must be counted in skippedLines; here 4 lines give
    // 1 command and 3 skips.
    QCOMPARE(trail.skippedLines, lines.size() - times.size());
}

QTEST_MAIN(TestTimeline)
#include "tst_timeline.moc"
