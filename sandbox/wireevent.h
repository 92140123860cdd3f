#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One message on the classroom link as the sandbox saw it, decoded and
// unscrambled, with what the server made of it. Tests assert on these; the
// sandbox's verbose log prints them.
struct WireEvent
{
    enum Direction { In, Out };
    enum Transport { Tcp, Udp };

    qint64 id = 0;
    QDateTime at;
    Direction direction = In;
    Transport transport = Tcp;
    QString listener; // "127.0.0.1:<tcp or udp port>" of the server side
    QString peer;     // "127.0.0.1:<port>" of the client side
    QString userId;
    QString lessonId;
    QString text;     // the message text (or a description of undecodable bytes)
    QString note;     // "ack", "duplicate", "enter", "relay", "bad line: ...", ...

    QString describe() const;
};
Q_DECLARE_METATYPE(WireEvent)
