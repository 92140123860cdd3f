#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One classroom room as the server keeps it, without any socket: the numbered
// command history, the members in order of entry, whether the class has
// started, each member's last numbered message (duplicate suppression) and
// each member's synchronisation cursor. A plain value; the server maps users
// to their links itself.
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

    // One "synchronize" answer: the next entries after the member's cursor.
    struct SyncBatch
    {
        QList<Entry> entries;
        bool complete = true;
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
    // index `from` (exclusive), leaving out its own entries when includeSelf
    // is "0". A request with the same from / includeSelf as the one in
    // progress continues where the previous batch ended; any other starts a
    // new synchronisation over the history as it is now (entries added later
    // reach the member live). Each entry is looked at once per synchronisation.
    SyncBatch synchronize(const QString &userId, const QString &from, const QString &includeSelf, int batchSize);
    bool isSynchronising(const QString &userId) const { return m_cursors.contains(userId); }
    void resetSync(const QString &userId) { m_cursors.remove(userId); }

private:
    struct Cursor
    {
        QString from;
        QString includeSelf;
        int position = 0; // next position in m_history to look at
        int end = 0;      // positions from here on were added after the request
    };

    QString m_lessonId;
    QList<Entry> m_history;
    int m_nextIndex = 1;
    bool m_classStarted = false;
    qint64 m_startedAt = 0;
    QStringList m_order;
    QHash<QString, QPair<QString, QString>> m_lastReceived; // user -> (sequence, body)
    QHash<QString, Cursor> m_cursors;
};
