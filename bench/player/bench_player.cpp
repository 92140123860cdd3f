// The replay program on a long lesson: a generated three-hour trail of about
// 100 000 commands (38-point strokes over 60 pages, an undo every 50 strokes).
// Open: read and unscramble the ".encrypt" file, build the timeline with its
// snapshots, draw the first frame. Seek: the page model at a moment from the
// nearest snapshot and that page's strokes drawn, with no layer cached.

#include "boardframe.h"
#include "recordedlesson.h"
#include "recordedtrail.h"
#include "replaytrail.h"
#include "timeline.h"
#include "timelinecursor.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

const QSize kBoard(1138, 640);   // the board of a 1280 x 800 player window

const QByteArray &trailFile()
{
    static const QByteArray file = [] {
        RecordedLesson::Shape shape;
        shape.startMs = 1765000000000;
        shape.durationMs = 3 * 3600 * 1000;
        shape.strokes = 98000;
        shape.pages = 60;
        shape.undoEvery = 50;
        shape.pointsPerStroke = 38;
        return ReplayTrail::encodeFile(RecordedLesson::lines(shape));
    }();
    return file;
}

void BM_OpenTrail(benchmark::State &state)
{
    const QByteArray &file = trailFile();
    int commands = 0;
    for (auto _ : state) {
        RecordedTrail::Trail trail = RecordedTrail::fromFile(file);
        commands = trail.commands.size();
        Timeline timeline(std::move(trail.commands));
        const QImage frame = BoardFrame::render(timeline.stateAt(0).currentPage(), kBoard, nullptr);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["commands"] = commands;
    state.counters["MB"] = file.size() / 1e6;
}
BENCHMARK(BM_OpenTrail)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// What the window waits for: the start of the file (3000 lines, as the player
// reads it before its window opens), its timeline and the first frame; the
// rest is read on a worker meanwhile (BM_OpenTrail).
void BM_OpenToFirstFrame(benchmark::State &state)
{
    const QByteArray &file = trailFile();
    for (auto _ : state) {
        RecordedTrail::Trail trail = RecordedTrail::fromFile(file, 3000);
        Timeline timeline(std::move(trail.commands));
        const QImage frame = BoardFrame::render(timeline.stateAt(0).currentPage(), kBoard, nullptr);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The parts of opening, one by one.
void BM_DecodeFile(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplayTrail::decodeFile(trailFile()).lines.size());
}
BENCHMARK(BM_DecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ReadCommands(benchmark::State &state)
{
    const QStringList lines = ReplayTrail::decodeFile(trailFile()).lines;
    for (auto _ : state)
        benchmark::DoNotOptimize(RecordedTrail::fromLines(lines).commands.size());
}
BENCHMARK(BM_ReadCommands)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_BuildTimeline(benchmark::State &state)
{
    const QVector<TimedCommand> commands = RecordedTrail::fromFile(trailFile()).commands;
    for (auto _ : state) {
        Timeline timeline(commands);
        benchmark::DoNotOptimize(timeline.snapshotCount());
    }
}
BENCHMARK(BM_BuildTimeline)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Seeks in a fixed pseudo-random order over the whole lesson.
void BM_Seek(benchmark::State &state)
{
    static Timeline *timeline = new Timeline(RecordedTrail::fromFile(trailFile()).commands);
    TimelineCursor cursor(timeline);
    quint32 seed = 12345;
    qint64 strokes = 0;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const qint64 at = qint64(seed % quint32(timeline->duration()));
        cursor.moveToTime(at);
        const MessageModel page = cursor.state().currentPage();
        strokes += page.commands.size();
        const QImage frame = BoardFrame::render(page, kBoard, nullptr);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["strokes/page"] = double(strokes) / state.iterations();
    state.counters["snapshots"] = timeline->snapshotCount();
}
BENCHMARK(BM_Seek)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    trailFile();   // generated once, outside the measured runs
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
