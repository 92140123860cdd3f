// Whiteboard drawing costs at 1920 x 1080: one mouse move of incremental
// drawing, and showing a page of many strokes (first show, turning back,
// a page with one new stroke).
#include "connection/sockethandler.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/strokelayer.h"
#include "whiteboard/trailboard.h"
#include "whiteboard/model/trailcommands.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

class Board : public TrailBoard
{
public:
    Board(GetOffsetImage *images)
        : TrailBoard(new SocketHandler(StudentData::instance(), TemporaryParameter::instance(), LinkTimings(), false, false), images)
    {
        setSize(QSizeF(1920, 1080));
        setCommandSink([](const QString &, bool, bool) {});
    }
    void press(QPointF p) { QMouseEvent e(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); mousePressEvent(&e); }
    void move(QPointF p) { QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier); mouseMoveEvent(&e); }
};

GetOffsetImage *images()
{
    static QTemporaryDir dir;
    static GetOffsetImage *loader = [] {
        auto *l = new GetOffsetImage(dir.path());
        GetOffsetImage::ReferenceSizes sizes;
        sizes.boardWidth = 1920;
        sizes.boardHeight = 1080;
        sizes.fullWidth = 1920;
        sizes.fullHeight = 1080;
        l->setReferenceSizes(sizes);
        l->setImageHeight(1080);
        return l;
    }();
    return loader;
}

// A wavy pointer path across the board.
QPointF pathPoint(long i)
{
    return QPointF(100 + (i * 3) % 1700, 540 + 300 * std::sin(i / 15.0));
}

void BM_MouseMove(benchmark::State &state)
{
    Board board(images());
    board.changeBrushSize(state.range(0) == 0 ? 0.000977 : 0.007812);
    board.press(pathPoint(0));
    long i = 1;
    for (auto _ : state) {
        board.move(pathPoint(i++));
        // A stroke is rarely longer than a few hundred points: start a new one.
        if (i % 400 == 0)
            board.press(pathPoint(i));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A page of count trail commands of 20 points, strokes spread over the board.
MessageModel strokePage(int count, int seed = 0)
{
    MessageModel page;
    for (int i = 0; i < count; ++i) {
        const int s = i + seed;
        QVector<QPointF> points;
        for (int p = 0; p < 20; ++p)
            points << QPointF((50 + (s * 37) % 1800 + p * 4) / 1920.0, (50 + (s * 53) % 950 + 20 * std::sin(p / 3.0)) / 1080.0);
        page.commands.append(Msg(TrailCommands::trailCommand(points, 0.000977, Qt::black, false), QStringLiteral("9")));
    }
    return page;
}

// First show of a page: a fresh board each time (not timed), so no layer is
// cached and every command is replayed.
void BM_ShowPage(benchmark::State &state)
{
    const int strokes = int(state.range(0));
    const MessageModel page = strokePage(strokes);
    for (auto _ : state) {
        state.PauseTiming();
        auto board = std::make_unique<Board>(images());
        state.ResumeTiming();
        board->drawPage(page);
        state.PauseTiming();
        board.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * strokes);
}
// The replay runs on both cores: wall-clock time, and the CPU time of all
// threads.
BENCHMARK(BM_ShowPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The layer replay alone (commands already read), on one band or on two
// bands in parallel: a fresh 1920 x 1080 layer per iteration.
void BM_ReplayLayer(benchmark::State &state)
{
    const int strokes = int(state.range(0));
    const int bands = int(state.range(1));
    const MessageModel page = strokePage(strokes);
    QVector<TrailCommands::DrawCommand> parsed;
    for (const Msg &m : page.commands)
        parsed << TrailCommands::parseDrawCommand(m.command);
    TrailCommands::BoardGeometry board;
    board.boardHeight = 1080;
    board.imageHeight = 1080;
    StrokeLayer layer;
    for (auto _ : state) {
        layer.reset(QSize(1920, 1080));
        layer.replayAll(parsed, 0, board, 1.0, bands);
    }
    state.SetItemsProcessed(state.iterations() * strokes);
}
BENCHMARK(BM_ReplayLayer)->Args({1000, 1})->Args({1000, 2})->Args({10000, 1})->Args({10000, 2})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Turning between two pages already shown, nothing changed: one page show
// per iteration.
void BM_TurnBack(benchmark::State &state)
{
    const int strokes = int(state.range(0));
    const MessageModel pages[2] = {strokePage(strokes), strokePage(strokes, 7)};
    Board board(images());
    board.drawPage(pages[0]);
    board.drawPage(pages[1]);
    int next = 0;
    for (auto _ : state) {
        board.drawPage(pages[next]);
        next ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * strokes);
}
BENCHMARK(BM_TurnBack)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A page shown again after one new stroke on it: the cached layer plus a
// replay of that stroke.
void BM_ShowPageWithNewStroke(benchmark::State &state)
{
    const int strokes = int(state.range(0));
    const MessageModel other = strokePage(strokes, 7);
    MessageModel page = strokePage(strokes);
    const MessageModel extra = strokePage(1, 3);
    Board board(images());
    board.drawPage(page);
    for (auto _ : state) {
        state.PauseTiming();
        board.drawPage(other);
        page.commands.append(extra.commands.first());
        state.ResumeTiming();
        board.drawPage(page);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowPageWithNewStroke)->Arg(10000)->Unit(benchmark::kMillisecond);

// The shown page replayed at a new size (a resize; a scroll is the same): no
// cached layer fits, the commands' drawing form is cached. Cycles through
// more sizes than the cache keeps.
void BM_ReplayAtNewSize(benchmark::State &state)
{
    const int strokes = int(state.range(0));
    const MessageModel page = strokePage(strokes);
    Board board(images());
    board.drawPage(page);
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 6;
        board.setSize(QSizeF(1920 - step, 1080));
    }
    state.SetItemsProcessed(state.iterations() * strokes);
}
BENCHMARK(BM_ReplayAtNewSize)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A peer's single stroke of `points` points (as the hostile-peer test sends
// it), as one received line.
QString hugeTrail(int points)
{
    QVector<QPointF> list;
    list.reserve(points);
    for (int i = 0; i < points; ++i)
        list.append(QPointF(0.05 + 0.9 * (i % 1000) / 1000.0, 0.5 + 0.3 * std::sin(i / 50.0)));
    return TrailCommands::trailCommand(list, TrailCommands::kThinWidth, Qt::red, false);
}

// The GUI-thread cost of one received stroke of n points, from the line the
// transport hands over to the board: the handler reads it, the model takes
// it (or drops it above TrailCommands::kMaxReceivedPoints) and the board
// draws it.
void BM_ReceiveStroke(benchmark::State &state)
{
    const QString line = QStringLiteral("0#{30001:1522720677947}#") + hugeTrail(int(state.range(0)));
    Board board(images());
    board.drawPage(MessageModel());
    for (auto _ : state)
        board.handler()->readMessage(line);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReceiveStroke)->Arg(38)->Arg(10000)->Arg(450000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// What such a stroke cost the board before it was dropped: the board drew
// every received stroke whatever its length.
void BM_DrawRemoteStroke(benchmark::State &state)
{
    const QString command = hugeTrail(int(state.range(0)));
    Board board(images());
    board.drawPage(MessageModel());
    for (auto _ : state)
        board.drawRemoteLine(command);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawRemoteStroke)->Arg(10000)->Arg(450000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    StudentData::instance()->m_boardHeight = 1080;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
