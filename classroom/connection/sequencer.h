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
    void setReady(bool ready);
    bool isReady() const;

    void enqueue(const QString &command);
    // After a re-login: the command still waiting for its acknowledgement
    // goes back to the front of the queue, to be sent with a new number. A
    // request of the enter sequence is made afresh anyway and is not kept.
    void requeueUnacknowledged();
    // The next queued command, numbered, when the last one was acknowledged;
    // empty when nothing may or can go out.
    QString takeNext();

    QString lastSent() const;
    // The queued command still waiting for its acknowledgement, as sent
    // (with its number); empty when there is none.
    QString unacknowledged() const;
    QStringList pending() const;
    // Every command put back by requeueUnacknowledged(), oldest first (the
    // last kRequeueLogSize). The server may have applied such a command
    // before its acknowledgement was lost; it then arrives twice.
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
