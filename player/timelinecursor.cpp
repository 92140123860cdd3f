/*
 * Moves the shown page model to a command count. A short forward run is applied in place; anything
 * else copies the timeline's rebuilt state.
 */
#include "timelinecursor.h"

TimelineCursor::TimelineCursor(const Timeline *timeline, int forwardLimit)
    : m_timeline(timeline)
    , m_forwardLimit(forwardLimit)
{
}

bool TimelineCursor::moveTo(int count)
{
    count = qBound(0, count, m_timeline->commandCount());
    if (count == m_count)
        return false;
    // Example: at count 100 with a limit of 500, moving to 600 applies 500 commands, while 601
    // uses stateAfter.
    if (count > m_count && count - m_count <= m_forwardLimit) {
        for (int i = m_count; i < count; ++i)
            Timeline::apply(&m_state, m_timeline->commands().at(i));
    } else {
        m_state = m_timeline->stateAfter(count);
    }
    m_count = count;
    return true;
}
