#pragma once

#include "timeline.h"

// The page model at the moment on show. Moving forward by a few commands
// applies just those; a jump back or far ahead starts from the timeline's
// nearest snapshot.
class TimelineCursor
{
public:
    // forwardLimit: most commands applied one by one before a snapshot is used.
    explicit TimelineCursor(const Timeline *timeline, int forwardLimit = 500);

    // Returns true when the page model changed.
    bool moveTo(int count);
    bool moveToTime(qint64 ms) { return moveTo(m_timeline->countAt(ms)); }
    int count() const { return m_count; }
    const DocumentMap &state() const { return m_state; }

private:
    const Timeline *m_timeline;
    int m_forwardLimit;
    int m_count = 0;
    DocumentMap m_state;
};
