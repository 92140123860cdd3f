#pragma once

#include "model/msg.h"
#include "model/trailcommands.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QVector>

// Rendered stroke layers of the pages shown lately, so that showing a page
// again costs a copy instead of a replay of all its commands. An entry is
// found by everything that shapes its pixels: the layer size, the board
// geometry, the pen scale and the command texts in order. A page that changed
// since (a new command, an undo, a clear) or a board that was resized or
// scrolled finds no entry, or one holding only the start of its commands, and
// the rest is replayed on top of that. The entries also keep their commands
// read into drawing form, so a page replayed at another size or scroll
// position is not parsed again.
class LayerCache
{
public:
    struct Setting
    {
        QSize size;
        TrailCommands::BoardGeometry board;
        double penScale = 1.0;

        bool operator==(const Setting &other) const;
    };

    // capacity: layers kept (a 1920 x 1080 layer takes 8 MB).
    explicit LayerCache(int capacity = 4);

    using Parsed = QVector<TrailCommands::DrawCommand>;

    // The entry for setting whose commands are the longest start of commands:
    // returns how many commands it holds and sets *image to its layer; -1 when
    // there is none. *parsed gets the drawing form of the longest start of
    // commands that any entry holds (at least as many as the layer holds).
    int find(const Setting &setting, const QList<Msg> &commands, QImage *image, Parsed *parsed);
    // The layer of setting after commands, and their drawing form (one per
    // command); replaces the entries of setting it extends.
    void store(const Setting &setting, const QList<Msg> &commands, const QImage &image, const Parsed &parsed);
    void clear() { m_entries.clear(); }
    int count() const { return m_entries.size(); }

private:
    struct Entry
    {
        Setting setting;
        QList<Msg> commands;
        QImage image;
        Parsed parsed;
    };

    QList<Entry> m_entries;   // most recently used first
    int m_capacity;
};
