#pragma once

#include <QObject>

// Ends the waits of the second media channel: every completion of that
// channel emits sigEventLoop on the GUI thread.
class SignalClass : public QObject
{
    Q_OBJECT
public:
    static SignalClass *instance();

signals:
    void sigEventLoop();

private:
    using QObject::QObject;
};
