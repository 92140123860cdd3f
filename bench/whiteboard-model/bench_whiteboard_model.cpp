// Cost of the whiteboard page model: applying stroke commands (the bulk of a
// "synchronize" batch or a recorded lesson), building the commands of a local
// stroke, reading a command back for replay and copying a page for drawing.
#include "whiteboard/model/documentmap.h"
#include "whiteboard/model/trailcommands.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QVector>

namespace {

QVector<QPointF> strokePoints(int n)
{
    QVector<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points.append(QPointF(0.1 + i * 0.002, 0.3 + (i % 7) * 0.001));
    return points;
}

// A full-size chunk: 38 points, as most commands of a lesson are.
QString chunkCommand()
{
    return TrailCommands::trailCommand(strokePoints(TrailCommands::kChunkPoints), 0.003906,
                                       QColor("#ff0000"), false);
}

void BM_ApplyTrailCommands(benchmark::State &state)
{
    const QString command = chunkCommand();
    const int count = int(state.range(0));
    for (auto _ : state) {
        DocumentMap map;
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(map.excuteMsg(command, QStringLiteral("10002487")));
        benchmark::DoNotOptimize(map.pageCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ApplyTrailCommands)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same when the caller has already parsed the text (live path of the
// connection): the cost of the model itself.
void BM_ApplyParsedTrailCommands(benchmark::State &state)
{
    const QString command = chunkCommand();
    const QJsonObject object = QJsonDocument::fromJson(command.toUtf8()).object();
    const int count = int(state.range(0));
    for (auto _ : state) {
        DocumentMap map;
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(map.excuteMsg(command, object, QStringLiteral("10002487")));
        benchmark::DoNotOptimize(map.pageCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ApplyParsedTrailCommands)->Arg(100000)->Unit(benchmark::kMillisecond);

// A lesson's mix: strokes spread over pages, with page turns and undos.
void BM_ApplyMixedCommands(benchmark::State &state)
{
    const QString stroke = chunkCommand();
    const int count = int(state.range(0));
    for (auto _ : state) {
        DocumentMap map;
        for (int i = 0; i < count; ++i) {
            if (i % 500 == 0)
                map.excuteMsg(TrailCommands::addPageCommand(map.currentPageIndex()), "t");
            else if (i % 50 == 0)
                map.excuteMsg(TrailCommands::undoCommand(map.currentPageIndex()), "t");
            else
                map.excuteMsg(stroke, QStringLiteral("t"));
        }
        benchmark::DoNotOptimize(map.pageCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ApplyMixedCommands)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuildStrokeCommands(benchmark::State &state)
{
    const QVector<QPointF> stroke = strokePoints(int(state.range(0)));
    const TrailCommands::BoardGeometry board{600, 1500, 1.0};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TrailCommands::strokeCommands(stroke, board, 0.000977, QColor(Qt::black), false));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildStrokeCommands)->Arg(38)->Arg(350)->Unit(benchmark::kMicrosecond);

void BM_ParseDrawCommand(benchmark::State &state)
{
    const QString command = chunkCommand();
    for (auto _ : state)
        benchmark::DoNotOptimize(TrailCommands::parseDrawCommand(command));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseDrawCommand)->Unit(benchmark::kMicrosecond);

// The copy emitted with every sigDrawPage, on a page holding many strokes.
void BM_CurrentPageCopy(benchmark::State &state)
{
    DocumentMap map;
    const QString command = chunkCommand();
    for (int i = 0; i < state.range(0); ++i)
        map.excuteMsg(command, QStringLiteral("t"));
    for (auto _ : state)
        benchmark::DoNotOptimize(map.currentPage());
}
BENCHMARK(BM_CurrentPageCopy)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
