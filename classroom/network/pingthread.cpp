/*
 * Runs a single ping of one address on its own thread and passes the parsed loss and delay back
 * through a signal. The thread deletes itself once it has finished.
 */
#include "pingthread.h"

#include "linequality.h"
#include "pingrunner.h"

PingThread::PingThread(QObject *parent, PingRunner *runner)
    : QThread(parent)
    , m_runner(runner ? runner : PingRunner::shared())
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

PingThread::~PingThread()
{
    // Deleting a thread that is still running would be an error, so the destructor blocks until
    // run has returned.
    wait();
}

void PingThread::startPing(const QString &address)
{
    m_address = address;
    start(QThread::InheritPriority);
}

void PingThread::run()
{
    const QString text = m_runner->ping(m_address, kCount, kWaitMs);
    const LineQuality::Measurement m = LineQuality::parsePingText(text, kWaitMs);
    emit sigSendPingInfor(m_address, m.lost, m.delay);
}
