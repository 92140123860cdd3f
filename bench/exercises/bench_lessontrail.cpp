// The recorded whiteboard history: converting the downloaded file into a
// synchronize message, and replaying that message onto a fresh handler's
// pages (what a finished lesson costs at start-up).

#include "connection/linktimings.h"
#include "connection/sockethandler.h"
#include "exercises/lessontrail.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Drops every Qt log message; main installs it before any benchmark runs, so handler logging
// produces no output during the runs.
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// A recording of stroke commands of 38 points each, ten per page.
QByteArray recording(int strokes)
{
    // The point list is built once and shared by every stroke: 38 points with x stepping 0.02 from
    // 0.1 and y cycling through five levels from 0.3, written as six-decimal strings (i = 3 gives
    // x "0.160000", y "0.330000").
    QByteArray points;
    for (int i = 0; i < 38; ++i)
        points += (i ? "," : "") + QByteArray("{\"x\":\"") + QByteArray::number(0.1 + i * 0.02, 'f', 6) + "\",\"y\":\""
            + QByteArray::number(0.3 + (i % 5) * 0.01, 'f', 6) + "\"}";
    QByteArray file = "version:3.10.19\n";
    file += "{20001:1600000000000}#{\"domain\":\"draw\",\"command\":\"courware\",\"content\":{\"docId\":\"1\",\"urls\":[";
    // One page per ten strokes plus one: 1000 strokes list 101 picture URLs while the goto
    // commands reach only page 100.
    const int pages = strokes / 10 + 1;
    for (int p = 1; p <= pages; ++p)
        file += (p > 1 ? "," : "") + QByteArray("\"http://h/") + QByteArray::number(p) + ".png\"";
    file += "]}}\n";
    for (int i = 0; i < strokes; ++i) {
        // A page goto comes before every tenth stroke, so strokes 0 to 9 land on page 1 and stroke
        // 25 on page 3, whose goto was written at stroke 20.
        if (i % 10 == 0)
            file += "{20001:1600000000000}#{\"domain\":\"page\",\"command\":\"goto\",\"content\":{\"page\":\"" + QByteArray::number(i / 10 + 1) + "\"}}\n";
        file += "{20001:1600000000000}#{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{\"trail\":[" + points
            + "],\"width\":\"0.003906\",\"widthType\":\"1\",\"color\":\"ff0000\",\"type\":\"pencil\"}}\n";
    }
    return file;
}

// Only LessonTrail::convert is inside the loop; throughput is reported per byte of the raw
// recording, not of the converted text.
void BM_ConvertHistory(benchmark::State &state)
{
    const QByteArray file = recording(int(state.range(0)));
    for (auto _ : state) {
        // The converted text is passed to DoNotOptimize so the conversion cannot be dropped.
        const LessonTrail::Conversion c = LessonTrail::convert(file);
        benchmark::DoNotOptimize(c.text.constData());
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}

void BM_ReplayHistory(benchmark::State &state)
{
    // The conversion happens once, before the loop, so each iteration times only the handler's
    // construction and the replay.
    const QString text = QString::fromUtf8(LessonTrail::convert(recording(int(state.range(0)))).text);
    QTemporaryDir dir;
    StudentData data(dir.path());
    data.m_selfUser.id = QStringLiteral("1001");
    for (auto _ : state) {
        // Parameters and handler are new in each iteration, so every replay starts on empty pages;
        // the StudentData and its directory are shared by all iterations.
        TemporaryParameter params;
        SocketHandler handler(&data, &params, LinkTimings(), false, false);
        handler.replayHistory(text);
        benchmark::DoNotOptimize(handler.documents().pageCount());
    }
    // Items are strokes, so the rate reads as strokes replayed per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// The argument is the number of strokes in the recording.
BENCHMARK(BM_ConvertHistory)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayHistory)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
