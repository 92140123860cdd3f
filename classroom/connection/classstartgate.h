#pragma once

#include <QString>

// Which commands made on this side may reach the room before the lesson has
// started. Until then the board is the user's own: drawing, pages, pointer,
// faces, media and exercise commands, rights and reports stay local. Four
// kinds go all the same, because holding them back would leave someone
// waiting for good:
//   - "startClass" (system): it is what starts the lesson;
//   - "enterRoom" (auth): the answer to a peer asking to enter, which is
//     asked exactly while a lesson has not started;
//   - "exit" and "finishResp" (auth): answers to a peer's leave or finish
//     request, which arrive over the link whenever the peer asks;
//   - "exitRequest" (auth): the user's own request to leave, whose answer
//     the leaving view waits for.
namespace ClassStartGate {

// text: a command as handed to the send path: a JSON object, optionally
// after a number prefix ("0#") and the "SYSTEM" marker. False for anything
// that is not such a command.
bool leavesBeforeStart(const QString &text);

} // namespace ClassStartGate
