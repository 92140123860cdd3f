// Whiteboard drawing costs at 1920 x 1080: one mouse move of incremental
// drawing, and showing a page of many strokes (full replay).
#include "connection/sockethandler.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/trailboard.h"
#include "whiteboard/model/trailcommands.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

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

void BM_ShowPage(benchmark::State &state)
{
    const int strokes = int(state.range(0));
    MessageModel page;
    for (int s = 0; s < strokes; ++s) {
        QVector<QPointF> points;
        for (int p = 0; p < 20; ++p)
            points << QPointF((50 + (s * 37) % 1800 + p * 4) / 1920.0, (50 + (s * 53) % 950 + 20 * std::sin(p / 3.0)) / 1080.0);
        page.commands.append(Msg(TrailCommands::trailCommand(points, 0.000977, Qt::black, false), QStringLiteral("9")));
    }
    Board board(images());
    for (auto _ : state)
        board.drawPage(page);
    state.SetItemsProcessed(state.iterations() * strokes);
}
BENCHMARK(BM_ShowPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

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
