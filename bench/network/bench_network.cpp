// The line checks' text handling: the ping output normaliser, the rule that
// reads lost and delay from it, and the reports built from a sweep.

#include "network/linequality.h"
#include "pingoutput.h"

#include <benchmark/benchmark.h>

namespace {

// Times three text steps on one fixed ping transcript: the normaliser alone, then the reader of
// lost and delay fed with the normaliser's result, then the report over a generated result map of
// a chosen size. Each benchmark builds its input before its timed loop, so only the called
// function is measured.
const QByteArray kOutput(
    "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
    "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.092 ms\n"
    "64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.043 ms\n"
    "64 bytes from 127.0.0.1: icmp_seq=3 ttl=64 time=0.038 ms\n"
    "64 bytes from 127.0.0.1: icmp_seq=4 ttl=64 time=0.041 ms\n"
    "64 bytes from 127.0.0.1: icmp_seq=5 ttl=64 time=0.040 ms\n"
    "64 bytes from 127.0.0.1: icmp_seq=6 ttl=64 time=0.039 ms\n"
    "64 bytes from 127.0.0.1: icmp_seq=7 ttl=64 time=0.044 ms\n"
    "64 bytes from 127.0.0.1: icmp_seq=8 ttl=64 time=0.042 ms\n"
    "64 bytes from 127.0.0.1: icmp_seq=9 ttl=64 time=0.041 ms\n"
    "64 bytes from 127.0.0.1: icmp_seq=10 ttl=64 time=0.040 ms\n\n"
    "--- 127.0.0.1 ping statistics ---\n"
    "10 packets transmitted, 10 received, 0% packet loss, time 1843ms\n"
    "rtt min/avg/max/mdev = 0.038/0.046/0.092/0.015 ms\n");

void BM_NormaliseOutput(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PingOutput::normaliseIputils(kOutput));
}
BENCHMARK(BM_NormaliseOutput);

void BM_ReadLostAndDelay(benchmark::State &state)
{
    // The transcript is normalised once, outside the loop, so only parsePingText is timed, on the
    // same summary each pass.
    const QString summary = PingOutput::normaliseIputils(kOutput);
    for (auto _ : state)
        benchmark::DoNotOptimize(LineQuality::parsePingText(summary));
}
BENCHMARK(BM_ReadLostAndDelay);

void BM_ServerDelayReport(benchmark::State &state)
{
    LineQuality::ResultMap results;
    for (int i = 0; i < state.range(0); ++i)
        results.insert(QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1),
                       qMakePair(QString::number(i % 3), QString::number(10 + i)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LineQuality::serverDelayReport(results));
    // Counts every map entry of every pass, so the reported rate is per server, not per report.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ServerDelayReport)->Arg(28)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
