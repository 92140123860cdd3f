#pragma once

#include "wireevent.h"

#include <QList>

// The classroom server's record of the wire: every message in and out, in
// order, numbered from 1. Bounded: past the capacity the oldest events are
// dropped and counted, so a long run keeps a fixed amount of memory.
class WireRecord
{
public:
    static constexpr int kDefaultCapacity = 100000;

    explicit WireRecord(int capacity = kDefaultCapacity);

    // Numbers and time-stamps the event, keeps it and returns the kept copy.
    const WireEvent &add(WireEvent event);

    QList<WireEvent> events() const { return m_events; }
    int size() const { return m_events.size(); }
    void clear() { m_events.clear(); }

    int capacity() const { return m_capacity; }
    // Values below 1 keep one event. Shrinking drops the oldest at once.
    void setCapacity(int capacity);
    // Events dropped for the capacity since the start (clear() does not count).
    qint64 dropped() const { return m_dropped; }

private:
    void trim();

    QList<WireEvent> m_events;
    int m_capacity;
    qint64 m_dropped = 0;
    qint64 m_nextId = 1;
};
