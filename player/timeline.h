#pragma once

#include "recordedtrail.h"
#include "whiteboard/model/documentmap.h"

#include <QVector>

// The recorded lesson on its clock: the board at any moment is the page model
// after every command recorded up to then. Copies of the page model
// (snapshots) are kept at every page turn and every few thousand commands,
// so a moment is rebuilt from the nearest snapshot before it instead of from
// the start. Plain class; one thread at a time.
class Timeline
{
public:
    // snapshotEvery: most commands between two snapshots.
    explicit Timeline(QVector<TimedCommand> commands = {}, int snapshotEvery = 2000);

    qint64 duration() const { return m_commands.isEmpty() ? 0 : m_commands.constLast().timeMs; }
    int commandCount() const { return m_commands.size(); }
    const QVector<TimedCommand> &commands() const { return m_commands; }
    // How many commands are recorded at or before ms.
    int countAt(qint64 ms) const;

    // The page model after the commands recorded at or before ms, built from
    // the nearest snapshot.
    DocumentMap stateAt(qint64 ms) const { return stateAfter(countAt(ms)); }
    DocumentMap stateAfter(int count) const;
    // The same built from the start without snapshots (what the snapshots must equal).
    static DocumentMap replay(const QVector<TimedCommand> &commands, int count);
    // Applies one recorded command to the page model the way the classroom does.
    static void apply(DocumentMap *map, const TimedCommand &command);

    // Moments at which the shown page changed (another page, document or
    // a new page), in order.
    const QVector<qint64> &pageTurns() const { return m_pageTurns; }
    int snapshotCount() const { return m_snapshots.size(); }

private:
    struct Snapshot
    {
        int count = 0;       // commands applied
        DocumentMap map;
    };

    QVector<TimedCommand> m_commands;
    QVector<Snapshot> m_snapshots;   // by count, the first at 0
    QVector<qint64> m_pageTurns;
};
