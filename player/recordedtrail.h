#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One recorded whiteboard command with its time on the lesson's clock.
struct TimedCommand
{
    qint64 timeMs = 0;       // from the first command of the recording
    QString senderId;
    QString command;         // the command JSON text
};

// The recorded lesson read from the replay trail: lines "{sender:time}#command"
// (time in milliseconds since the epoch) and version lines.
namespace RecordedTrail {

struct Trail
{
    QVector<TimedCommand> commands;
    qint64 startMs = 0;      // epoch time of the first command
    int skippedLines = 0;    // lines that are no command (version, blank, broken)
    QString error;           // set when the file itself was broken
    bool whole = true;       // false when only the start of the file was read
};

// Lines of a recording into timed commands. Time stamps that go backwards
// are held at the time before them, so the commands stay in recorded order.
Trail fromLines(const QStringList &lines);
// A stored ".encrypt" file (ReplayTrail) into timed commands.
// maxLines >= 0: only the file's first lines (to show a long lesson's start at once).
Trail fromFile(const QByteArray &file, int maxLines = -1);

} // namespace RecordedTrail
