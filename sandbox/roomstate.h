#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One classroom room as the server keeps it, without any socket: the numbered
// command history, the members in order of entry, whether the class has
// started, each member's last numbered message (duplicate suppression), each
// member's synchronisation cursor and each user's own numbering of what the
// server sends it. A plain value; the server maps users to their links itself.
//
// Numbering: every numbered message to a user (a room entry sent live, a
// synchronisation answer) takes the next number of that user's own count,
// which runs on across links and enters. Each number remembers up to which
// history index the user had everything meant for it once that message had
// arrived. A client asks its synchronisation from the last number it
// received, and the synchronisation resumes right after that index: nothing
// it missed is lost, nothing it has comes twice. For that to hold, live
// entries reach a member only once its synchronisation on the current link
// is complete (until then they come with the synchronisation). An own command
// whose acknowledgement did not go out may be unknown to its sender as
// applied: until it is acknowledged or a synchronisation has passed it, a
// synchronisation that includes own entries brings it again (and only the
// own entries from there, not what others wrote meanwhile).
class RoomState
{
public:
    enum class Origin {
        Client, // a client's numbered command, applied as it arrived
        Server, // written by the server itself (start notice, pushed or recorded commands)
    };

    struct Entry
    {
        int index = 0;       // the room's sequence number, from 1
        QString sender;      // user id, or the server's id
        qint64 timestamp = 0;
        QString body;        // the JSON text as the client sent it (ids appended)
        Origin origin = Origin::Server;
    };

    // One "synchronize" answer: the next entries after the member's cursor,
    // and the user's number for the answer.
    struct SyncBatch
    {
        QList<Entry> entries;
        bool complete = true;
        int number = 0;
        int covered = 0; // history index the user has everything up to with this answer
    };

    explicit RoomState(const QString &lessonId = QString());

    QString lessonId() const { return m_lessonId; }

    // --- History -----------------------------------------------------------
    const Entry &append(const QString &sender, qint64 timestamp, const QString &body, Origin origin);
    const QList<Entry> &history() const { return m_history; }
    int lastIndex() const { return m_nextIndex - 1; }

    // --- Members -----------------------------------------------------------
    // Adds the user at the end of the order (kept where it was when already in).
    // A user numbers afresh at each enter: the last message and the
    // synchronisation in progress are forgotten.
    void enter(const QString &userId);
    void leave(const QString &userId);
    bool isMember(const QString &userId) const { return m_order.contains(userId); }
    QStringList members() const { return m_order; }

    // --- Class -------------------------------------------------------------
    bool classStarted() const { return m_classStarted; }
    qint64 startedAt() const { return m_startedAt; }
    // Returns false when the class had already started.
    bool startClass(qint64 at);

    // --- Duplicates --------------------------------------------------------
    // True when sequence and body equal the user's last numbered message.
    bool isDuplicate(const QString &userId, const QString &sequence, const QString &body) const;
    void noteReceived(const QString &userId, const QString &sequence, const QString &body);
    void forgetReceived(const QString &userId) { m_lastReceived.remove(userId); }

    // --- Synchronisation ---------------------------------------------------
    // The next batch of at most batchSize entries for a member asking from
    // its number `from` (the entries after the index that number covers; all
    // of them for "0" or a number never given), leaving out its own entries
    // when includeSelf is "0". A request with the same from / includeSelf as
    // the one in progress continues where the previous batch ended; any other
    // starts a new synchronisation. Entries added meanwhile come with it; the
    // last batch ("complete") reaches the end of the history, and from then on
    // the member receives entries live. Each entry is looked at once per
    // synchronisation.
    SyncBatch synchronize(const QString &userId, const QString &from, const QString &includeSelf, int batchSize);
    bool isSynchronising(const QString &userId) const { return m_cursors.contains(userId); }
    void resetSync(const QString &userId);

    // --- Numbering ---------------------------------------------------------
    // Where a synchronisation asking from `number` resumes: after `others`
    // for everything, after `own` (not beyond `others`) for the user's own
    // entries when it includes them.
    struct Resume
    {
        int others = 0;
        int own = 0;
    };
    Resume resumePoint(const QString &userId, const QString &number) const;
    // Whether entries go to the member live (its synchronisation is complete).
    bool receivesLive(const QString &userId) const;
    // The user's number for entry `index` sent to it live.
    int numberLive(const QString &userId, int index);
    // The user's own command `index`, numbered `sequence` by the client, was
    // applied without its acknowledgement going out / the acknowledgement
    // went out now.
    void holdOwn(const QString &userId, const QString &sequence, int index);
    void releaseOwn(const QString &userId, const QString &sequence);

private:
    struct Cursor
    {
        QString from;
        QString includeSelf;
        int position = 0;   // next position in m_history to look at
        int covered = 0;    // history index the user has everything up to
        int othersFrom = 0; // entries of others up to here the user has already
    };

    QString m_lessonId;
    QList<Entry> m_history;
    int m_nextIndex = 1;
    bool m_classStarted = false;
    qint64 m_startedAt = 0;
    QStringList m_order;
    QHash<QString, QPair<QString, QString>> m_lastReceived; // user -> (sequence, body)
    QHash<QString, Cursor> m_cursors;

    struct Numbering
    {
        int last = 0;
        QHash<int, Resume> covered;  // number -> where the user stands
        bool live = false;
        QHash<QString, int> heldOwn; // client sequence -> history index
    };
    int nextNumber(const QString &userId, Resume covered);
    QHash<QString, Numbering> m_numbering;
};
