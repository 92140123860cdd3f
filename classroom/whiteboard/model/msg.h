#pragma once

#include <QString>

// One stored whiteboard command: the command JSON text (without any framing
// prefix) and the id of the user who issued it. Commands the board appends
// to its own copy of a page carry the sender "temp".
class Msg
{
public:
    Msg() = default;
    Msg(const QString &command, const QString &senderId)
        : command(command), senderId(senderId)
    {
    }
    Msg(const Msg &) = default;
    Msg &operator=(const Msg &) = default;
    virtual ~Msg() = default;

    QString command;
    QString senderId;
};
