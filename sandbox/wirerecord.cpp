/*
 * Keeps a numbered event list within its capacity: each add stamps an id and missing time,
 * appends, then trim drops the oldest events and counts them.
 */
#include "wirerecord.h"

WireRecord::WireRecord(int capacity)
    : m_capacity(qMax(1, capacity))
{
}

const WireEvent &WireRecord::add(WireEvent event)
{
    event.id = m_nextId++;
    if (!event.at.isValid())
        event.at = QDateTime::currentDateTime();
    m_events.append(std::move(event));
    trim();
    return m_events.last();
}

void WireRecord::setCapacity(int capacity)
{
    m_capacity = qMax(1, capacity);
    trim();
}

void WireRecord::trim()
{
    while (m_events.size() > m_capacity) {
        m_events.removeFirst();
        ++m_dropped;
    }
}
