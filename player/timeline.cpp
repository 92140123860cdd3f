/*
 * Rebuilds the recorded lesson's page model at any moment by replaying its commands in time order.
 * The constructor replays every command once, noting when the shown page changed and saving a
 * snapshot after each page turn and after at most snapshotEvery commands. countAt turns a time
 * into a command count. stateAfter copies the last snapshot at or before that count and applies
 * only the commands after it. apply sends stroke commands down a faster path, and replay builds
 * the same result from an empty model without snapshots.
 */
#include "timeline.h"

#include "whiteboard/model/commandkind.h"
#include "whiteboard/model/fastjson.h"

#include <algorithm>

namespace {

// What identifies the page on show: its document and index.
struct PagePosition
{
    QString docId;
    int index = 0;
    int pages = 0;

    // All three fields take part, so adding a page counts as a turn even when the index on show
    // stays the same.
    bool operator!=(const PagePosition &other) const
    {
        return docId != other.docId || index != other.index || pages != other.pages;
    }
};

PagePosition positionOf(const DocumentMap &map)
{
    return PagePosition{map.currentDocId(), map.currentPageIndex(), map.pageCount()};
}

} // namespace

Timeline::Timeline(QVector<TimedCommand> commands, int snapshotEvery)
    : m_commands(std::move(commands))
{
    // A zero or negative interval becomes 1, which means a snapshot is saved after every command.
    snapshotEvery = qMax(1, snapshotEvery);
    DocumentMap map;
    // A snapshot at count 0 lets stateAfter's search always step back onto a real snapshot, even
    // for count 0.
    m_snapshots.append(Snapshot{0, map});
    PagePosition shown = positionOf(map);
    int sinceSnapshot = 0;
    for (int i = 0; i < m_commands.size(); ++i) {
        apply(&map, m_commands.at(i));
        ++sinceSnapshot;
        const PagePosition now = positionOf(map);
        const bool turned = now != shown;
        if (turned) {
            // Several turns recorded at one moment make one mark.
            if (m_pageTurns.isEmpty() || m_pageTurns.constLast() != m_commands.at(i).timeMs)
                m_pageTurns.append(m_commands.at(i).timeMs);
            shown = now;
        }
        // A turn also saves a snapshot, so seeking to a turn needs no replay. Example with
        // snapshotEvery 2000 and a turn at command index 499: a snapshot is saved at count 500,
        // the counter resets, and the next regular one falls at count 2500.
        if (turned || sinceSnapshot >= snapshotEvery) {
            m_snapshots.append(Snapshot{i + 1, map});
            sinceSnapshot = 0;
        }
    }
}

int Timeline::countAt(qint64 ms) const
{
    // This expects the commands to be sorted by time. It finds the first command later than ms.
    // For times 0, 100, 100, 250 and ms 100, that gives a count of 3.
    const auto after = std::upper_bound(m_commands.cbegin(), m_commands.cend(), ms,
                                        [](qint64 t, const TimedCommand &c) { return t < c.timeMs; });
    return int(after - m_commands.cbegin());
}

DocumentMap Timeline::stateAfter(int count) const
{
    count = qBound(0, count, m_commands.size());
    // The search finds the first snapshot whose count is above count; one step back is the last
    // snapshot at or below it.
    const auto nearest = std::upper_bound(m_snapshots.cbegin(), m_snapshots.cend(), count,
                                          [](int c, const Snapshot &s) { return c < s.count; })
                         - 1;
    // The copy leaves the stored snapshot untouched while the remaining commands are applied.
    DocumentMap map = nearest->map;
    for (int i = nearest->count; i < count; ++i)
        apply(&map, m_commands.at(i));
    return map;
}

DocumentMap Timeline::replay(const QVector<TimedCommand> &commands, int count)
{
    DocumentMap map;
    count = qBound(0, count, commands.size());
    for (int i = 0; i < count; ++i)
        apply(&map, commands.at(i));
    return map;
}

void Timeline::apply(DocumentMap *map, const TimedCommand &command)
{
    // Strokes, the bulk of a lesson, are stored without a full read, as the
    // classroom's handler stores received strokes.
    const QByteArray utf8 = command.command.toUtf8();
    FastJson::Head head;
    // A command whose head cannot be read, or which is not a draw stroke, goes through excuteMsg
    // instead.
    if (FastJson::readHead(utf8.constData(), utf8.size(), &head) && head.domain == QLatin1String("draw")
        && CommandKind::isStroke(head.command)) {
        map->excuteStroke(command.command, head.command, command.senderId);
        return;
    }
    map->excuteMsg(command.command, command.senderId);
}
