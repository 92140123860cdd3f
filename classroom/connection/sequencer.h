#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// The numbering and send queue of the classroom link: one numbered message
// may wait for its acknowledgement at a time. System requests of the enter
// sequence go out at once; queued commands wait for the acknowledgement of
// the one before. Guarded by a mutex: the queue pump and the send path both
// use it. No sockets: the handler sends what this class hands out.
class Sequencer
{
public:
    // The enter request is number 1; every later message takes the next.
    int counter() const;
    int takeNumber();

    // A numbered system request (enter, synchronise, online state) sent now.
    void sentDirect(const QString &message);
    // The server acknowledged the last numbered message.
    void acknowledge();
    // The server acknowledged message number `number`: only an
    // acknowledgement of the message now waiting counts. A late or repeated
    // one for an earlier message must not let a newer one pass unconfirmed.
    // False when it was not for the waiting message.
    bool acknowledge(const QString &number);
    void setReady(bool ready);
    bool isReady() const;

    void enqueue(const QString &command);
    // After a re-login: the queued command still waiting for its
    // acknowledgement, without its number, and from now on no longer waited
    // for (the caller finds out whether the room has it). Empty when there is
    // none: a request of the enter sequence is made afresh anyway.
    QString takeUnacknowledged();
    // A command the room does not have after all goes first, to be sent with
    // a new number.
    void putBackFirst(const QString &command);
    // The next queued command, numbered, when the last one was acknowledged;
    // empty when nothing may or can go out.
    QString takeNext();

    QString lastSent() const;
    // The queued command still waiting for its acknowledgement, as sent
    // (with its number); empty when there is none.
    QString unacknowledged() const;
    QStringList pending() const;
    // Every command put back by putBackFirst(), oldest first (the last
    // kRequeueLogSize).
    QStringList requeued() const;
    static constexpr int kRequeueLogSize = 10000;

private:
    mutable QMutex m_mutex;
    QStringList m_queue;
    QStringList m_requeued;
    QString m_lastSent;
    bool m_lastSentQueued = false;
    bool m_ready = false;
    int m_counter = 1;
};
