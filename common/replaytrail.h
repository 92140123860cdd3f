#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The scrambled trail file the lobby prepares for the replay program: every
// line of the recorded trail as its UTF-8 bytes scrambled (Scramble::apply),
// Base64-encoded and written as a QString through a QDataStream (a 32-bit
// big-endian byte count, then UTF-16 big-endian characters). The lobby writes
// it, the player reads it back; both go through these functions.
namespace ReplayTrail {

// One line (its UTF-8 bytes, without the line end) as it is stored.
QString encodeLine(const QByteArray &utf8Line);
// The stored form back into the line's UTF-8 bytes.
QByteArray decodeLine(const QString &stored);

// The whole file for these lines.
QByteArray encodeFile(const QStringList &lines);

struct Reading
{
    QStringList lines;       // the recorded lines, in order
    bool complete = false;   // false when the file ended inside a record or held a broken one
    bool whole = true;       // false when the reading stopped at maxLines before the end
    QString error;           // what was wrong, for the log
};

// Reads a stored file. Never trusts a record's byte count further than the
// bytes there are; a broken record ends the reading, keeping the lines before it.
// maxLines >= 0 stops after that many lines (the start of a long file).
Reading decodeFile(const QByteArray &file, int maxLines = -1);

} // namespace ReplayTrail
