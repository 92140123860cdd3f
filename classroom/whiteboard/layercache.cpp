/*
 * Keeps rendered layers in most-recently-used order, each with the setting, command texts and
 * drawing form it was made from. find scans every entry and tracks two winners. One is the longest
 * command prefix among entries of an equal setting, which supplies the layer. The other is the
 * longest prefix of any setting, which supplies the drawing form. Only the layer winner moves to
 * the front. store drops entries of the same setting that the new commands extend, prepends the
 * new entry and trims the tail, so the oldest entries go first.
 */
#include "layercache.h"

namespace {

// Texts of one page usually share their storage with the cached copy, so the
// pointer check settles most comparisons.
bool sameText(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    return a.constData() == b.constData() || a == b;
}

// Whether prefix is the start of commands (senders do not change pixels).
bool startsWith(const QList<Msg> &commands, const QList<Msg> &prefix)
{
    if (prefix.size() > commands.size())
        return false;
    // Only command texts are compared, and an empty prefix matches any list.
    for (int i = 0, n = prefix.size(); i < n; ++i) {
        if (!sameText(commands.at(i).command, prefix.at(i).command))
            return false;
    }
    return true;
}

} // namespace

bool LayerCache::Setting::operator==(const Setting &other) const
{
    return size == other.size && board.boardHeight == other.board.boardHeight
        && board.imageHeight == other.board.imageHeight && board.offsetY == other.board.offsetY
        && penScale == other.penScale;
}

LayerCache::LayerCache(int capacity)
    : m_capacity(qMax(1, capacity))
{
}

int LayerCache::find(const Setting &setting, const QList<Msg> &commands, QImage *image, Parsed *parsed)
{
    int best = -1;
    int bestParsed = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        const int held = entry.commands.size();
        // Strict > keeps the earlier, more recently used entry on equal lengths.
        const bool betterLayer = entry.setting == setting && (best < 0 || held > m_entries.at(best).commands.size());
        const bool betterParsed = bestParsed < 0 || held > m_entries.at(bestParsed).commands.size();
        // The prefix scan runs only for an entry that would improve one of the two winners.
        if ((!betterLayer && !betterParsed) || !startsWith(commands, entry.commands))
            continue;
        if (betterLayer)
            best = i;
        if (betterParsed)
            bestParsed = i;
    }
    *parsed = bestParsed >= 0 ? m_entries.at(bestParsed).parsed : Parsed();
    if (best < 0)
        return -1;
    m_entries.move(best, 0);
    *image = m_entries.first().image;
    return m_entries.first().commands.size();
}

void LayerCache::store(const Setting &setting, const QList<Msg> &commands, const QImage &image, const Parsed &parsed)
{
    // Walking backwards keeps the indexes still to visit valid after removeAt.
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        const Entry &entry = m_entries.at(i);
        if (entry.setting == setting && startsWith(commands, entry.commands))
            m_entries.removeAt(i);
    }
    m_entries.prepend(Entry{setting, commands, image, parsed});
    // Entries are dropped from the end, where the least recently used entries sit.
    while (m_entries.size() > m_capacity)
        m_entries.removeLast();
}
