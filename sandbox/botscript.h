#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The student bot's script: one action per line, "<delay-ms> <action> [args]",
// the delay counted from the previous action; "#" starts a comment.
//
//   500  draw 0.10,0.20 0.30,0.25 0.50,0.40   a pen stroke (page coordinates 0..1)
//   0    color 00aa00                          pen colour of later strokes
//   1000 goto 2                                turn to page 2
//   0    insert                                add a page after the current one
//   0    clear                                 clear the current page
//   0    undo                                  undo the last own stroke
//   0    request-page                          ask the teacher for page control
//   0    send {"domain":"draw",...}            any command body, sent as it is
//   0    await-peer                            wait until someone else is in the room
//   2000 exit                                  leave the room and close the link
// and for a bot in the teacher's seat:
//   0    start-class                           start the lesson
//   0    brush 1                               grant (1) or withdraw (0) the brush to the first peer
//   0    finish-class                          finish the lesson
struct BotAction
{
    int line = 0;
    int delayMs = 0;
    QString verb;
    QStringList args;
    QString rest; // everything after the verb (for "send")
};

namespace BotScript {

QList<BotAction> parse(const QString &text, QStringList *errors = nullptr);

} // namespace BotScript
