// Cost of the classroom link: the wire codec (scrambling and Base64 both
// ways) beside a plain copy and Qt's own Base64, applying a large
// "synchronize" batch, and one received stroke from its line to sigDrawLine.
#include "connection/linkcodec.h"
#include "connection/sockethandler.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/model/trailcommands.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

namespace {

QByteArray payload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7) % 26);
    return bytes;
}

// A full-size stroke chunk of 38 points, as most commands of a lesson are.
QString chunkCommand()
{
    QVector<QPointF> points;
    for (int i = 0; i < TrailCommands::kChunkPoints; ++i)
        points.append(QPointF(0.1 + i * 0.002, 0.3 + (i % 7) * 0.001));
    return TrailCommands::trailCommand(points, 0.003906, QColor("#ff0000"), false);
}

// Values of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

struct HandlerHarness
{
    QTemporaryDir dir;
    StudentData data{dir.path()};
    TemporaryParameter params;
    std::unique_ptr<SocketHandler> handler;

    HandlerHarness()
    {
        data.m_selfUser.id = QStringLiteral("10002487");
        data.m_teacher.id = data.m_selfUser.id;
        data.m_lessonId = QStringLiteral("300104");
        data.m_address = QStringLiteral("127.0.0.1");
        // No link: acknowledgements stop at the transport's link check.
        handler = std::make_unique<SocketHandler>(&data, &params, LinkTimings(), false, false);
    }
};

void BM_PlainCopy(benchmark::State &state)
{
    const QByteArray bytes = payload(int(state.range(0)));
    for (auto _ : state) {
        QByteArray copy(bytes.constData(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_QtBase64Encode(benchmark::State &state)
{
    const QByteArray bytes = payload(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes.toBase64());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_QtBase64Decode(benchmark::State &state)
{
    const QByteArray encoded = payload(int(state.range(0))).toBase64();
    for (auto _ : state)
        benchmark::DoNotOptimize(QByteArray::fromBase64(encoded));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Scramble(benchmark::State &state)
{
    const QByteArray bytes = payload(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkCodec::scramble(bytes));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Message text to "AES" + Base64 line: UTF-8, scramble, Base64.
void BM_EncodeTcpFrame(benchmark::State &state)
{
    const QString message = QString::fromLatin1(payload(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkCodec::encodeTcpFrame(message));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Received line to message text: strict Base64, unscramble, UTF-8.
void BM_DecodeTcpLine(benchmark::State &state)
{
    const QByteArray line = LinkCodec::scramble(payload(int(state.range(0)))).toBase64();
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkCodec::decodeTcpLine(line));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Feeds the lines to a fresh handler per iteration (only the reading is
// timed), checks that the page holds all count commands, and returns the
// resident size measured before the handler is released.
double applyToFreshHandlers(benchmark::State &state, const QStringList &lines, int count)
{
    double rssAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto harness = std::make_unique<HandlerHarness>();
        state.ResumeTiming();
        for (const QString &line : lines)
            harness->handler->readMessage(line);
        state.PauseTiming();
        if (harness->handler->documents().currentPage().commands.size() != count)
            state.SkipWithError("synchronize batch not applied");
        rssAfter = statusMiB("VmRSS");
        harness.reset();
        state.ResumeTiming();
    }
    state.counters["commands/s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
    return rssAfter;
}

// A "synchronize" answer of n trail commands applied by a fresh handler.
void BM_ApplySynchronizeBatch(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString body = chunkCommand();
    QJsonArray commands;
    for (int i = 0; i < count; ++i)
        commands.append(QStringLiteral("%1#{30001:1522720677947}#").arg(i + 1) + body);
    const QString line = QStringLiteral("16#{0:1522720677947}#")
        + QString::fromUtf8(QJsonDocument(QJsonObject{
                                              {QStringLiteral("domain"), QStringLiteral("server")},
                                              {QStringLiteral("command"), QStringLiteral("synchronize")},
                                              {QStringLiteral("content"),
                                               QJsonObject{{QStringLiteral("state"), QStringLiteral("complete")},
                                                           {QStringLiteral("commands"), commands}}},
                                          })
                                .toJson(QJsonDocument::Compact));
    commands = QJsonArray();
    const double rssBefore = statusMiB("VmRSS");
    const double rssAfter = applyToFreshHandlers(state, {line}, count);
    state.counters["line_MiB"] = double(line.size()) * 2 / (1024.0 * 1024.0);
    state.counters["rss_growth_MiB"] = rssAfter - rssBefore;
    state.counters["peak_rss_MiB"] = statusMiB("VmHWM");
}

// The same n commands as the server really sends them: rounds of 20, each
// answered by the next request, the last one "complete".
void BM_ApplySynchronizeRounds(benchmark::State &state)
{
    const int count = int(state.range(0));
    constexpr int kRound = 20;
    const QString body = chunkCommand();
    QStringList lines;
    for (int start = 0; start < count; start += kRound) {
        QJsonArray commands;
        for (int i = start; i < qMin(count, start + kRound); ++i)
            commands.append(QStringLiteral("%1#{30001:1522720677947}#").arg(i + 1) + body);
        const bool last = start + kRound >= count;
        lines << QStringLiteral("0#{0:1522720677947}#")
                + QString::fromUtf8(QJsonDocument(QJsonObject{
                                                      {QStringLiteral("domain"), QStringLiteral("server")},
                                                      {QStringLiteral("command"), QStringLiteral("synchronize")},
                                                      {QStringLiteral("content"),
                                                       QJsonObject{{QStringLiteral("state"),
                                                                    last ? QStringLiteral("complete") : QStringLiteral("more")},
                                                                   {QStringLiteral("commands"), commands}}},
                                                  })
                                        .toJson(QJsonDocument::Compact));
    }
    const double rssBefore = statusMiB("VmRSS");
    const double rssAfter = applyToFreshHandlers(state, lines, count);
    state.counters["rss_growth_MiB"] = rssAfter - rssBefore;
}

// One received stroke: its Base64 line decoded, acknowledged, de-duplicated,
// applied to the page and reported through sigDrawLine.
void BM_RemoteStrokeToDrawLine(benchmark::State &state)
{
    HandlerHarness harness;
    const QString body = chunkCommand();
    int drawn = 0;
    QObject::connect(harness.handler.get(), &SocketHandler::sigDrawLine, [&drawn](const QString &) { ++drawn; });
    // Lines are prepared up front so that only the receiving side is timed.
    QList<QByteArray> lines;
    for (int i = 0; i < 4096; ++i)
        lines << LinkCodec::scramble(QStringLiteral("%1#{30001:1522720677947}#%2").arg(i + 100).arg(body).toUtf8())
                     .toBase64();
    int next = 0;
    for (auto _ : state) {
        harness.handler->readMessage(LinkCodec::decodeTcpLine(lines.at(next)));
        next = (next + 1) % lines.size();
        if (next == 0) {
            state.PauseTiming();
            harness.handler->documents().excuteMsg(QStringLiteral("{\"domain\":\"draw\",\"command\":\"clear\"}"),
                                                   QString());
            state.ResumeTiming();
        }
    }
    if (drawn != int(state.iterations()))
        state.SkipWithError("not every stroke was drawn");
}

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

BENCHMARK(BM_PlainCopy)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_QtBase64Encode)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_QtBase64Decode)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_Scramble)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_EncodeTcpFrame)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_DecodeTcpLine)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_ApplySynchronizeBatch)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ApplySynchronizeRounds)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemoteStrokeToDrawLine)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Each received message with no link logs that its acknowledgement was not sent.
    qInstallMessageHandler(quietMessages);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
