// The classroom server's room state: a member's complete synchronisation.
#include "commandtexts.h"
#include "roomstate.h"

#include <benchmark/benchmark.h>

namespace {

RoomState filledRoom(int entries)
{
    RoomState room(QStringLiteral("300104"));
    const QString stroke = CommandText::trail({{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.25}}, QStringLiteral("ff0000"));
    for (int i = 0; i < entries; ++i)
        room.append(i % 3 == 0 ? QStringLiteral("1000101") : QStringLiteral("20001"), i, stroke, RoomState::Origin::Client);
    return room;
}

// Every "synchronize" round of one member, batches of 20 as the server sends them.
void BM_SynchronizeRoom(benchmark::State &state)
{
    RoomState room = filledRoom(int(state.range(0)));
    const QString student = QStringLiteral("1000101");
    room.enter(student);
    qint64 sent = 0;
    for (auto _ : state) {
        for (bool complete = false; !complete;) {
            const auto batch = room.synchronize(student, QStringLiteral("0"), QStringLiteral("0"), 20);
            sent += batch.entries.size();
            complete = batch.complete;
        }
    }
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_SynchronizeRoom)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
