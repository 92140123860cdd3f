// The replay program's reading of the lobby's ".encrypt" trail file: records
// of any length, broken Base64, any bytes after unscrambling, any envelope
// and time stamp. The reading must stay inside the input, keep the command
// times in order, and the timeline built from it must answer every moment
// the same way from a snapshot as from a fresh replay.

#include "fuzzsupport.h"
#include "recordedtrail.h"
#include "replaytrail.h"
#include "timeline.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), int(size));
    // Half the runs read the input as a file, half as the lines of one, so
    // the envelope reading is reached without the fuzzer finding the format.
    RecordedTrail::Trail trail = size > 0 && data[0] % 2 == 0
                                     ? RecordedTrail::fromFile(file.mid(1))
                                     : RecordedTrail::fromFile(ReplayTrail::encodeFile(
                                         QString::fromUtf8(file.mid(1)).split(QLatin1Char('\n'))));
    qint64 last = 0;
    for (const TimedCommand &command : trail.commands) {
        if (command.timeMs < last)
            abort();
        last = command.timeMs;
    }
    // The start of a file reads as the start of its whole reading.
    const ReplayTrail::Reading whole = ReplayTrail::decodeFile(file);
    const ReplayTrail::Reading start = ReplayTrail::decodeFile(file, 3);
    if (start.lines != whole.lines.mid(0, start.lines.size()) || (start.whole && start.lines != whole.lines))
        abort();
    if (trail.commands.size() > 200)
        trail.commands.resize(200);
    const Timeline timeline(trail.commands, 3);
    const int count = timeline.commandCount();
    for (int at : {count / 2, count}) {
        const DocumentMap fromSnapshot = timeline.stateAfter(at);
        const DocumentMap fresh = Timeline::replay(timeline.commands(), at);
        if (fromSnapshot.currentDocId() != fresh.currentDocId()
            || fromSnapshot.currentPageIndex() != fresh.currentPageIndex()
            || fromSnapshot.currentPage().commands.size() != fresh.currentPage().commands.size())
            abort();
    }
    return 0;
}
