/*
 * Runs MediaRelayCore behind one UDP socket on the relay's own thread. start creates a worker
 * object on m_thread, binds the socket there and blocks until it knows whether the bind worked.
 * Arriving datagrams and a one-second expiry timer both feed the core under m_mutex, and the
 * resulting datagrams are sent after the lock is released. The query and loss-setting methods,
 * called from the owner's thread, take the same mutex. stop deletes the worker, and with it the
 * socket and timer, on its own thread before ending the thread.
 */
#include "mediarelay.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

MediaRelay::MediaRelay(QObject *parent)
    : QObject(parent)
{
}

MediaRelay::~MediaRelay()
{
    stop();
}

bool MediaRelay::start(quint16 port, const QHostAddress &address)
{
    // A second start while already running returns true and ignores the new port and address.
    if (m_worker)
        return true;
    m_thread.setObjectName(QStringLiteral("MediaRelay"));
    m_thread.start();
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    bool ok = false;
    // The blocking connection makes the caller wait, which is what makes capturing ok by reference
    // valid, and it ensures m_port is set before start returns. It would deadlock if called from
    // m_thread itself.
    QMetaObject::invokeMethod(m_worker, [&] {
        m_socket = new QUdpSocket(m_worker);
        ok = m_socket->bind(address, port);
        if (!ok)
            return;
        // With port 0 the system picks a free port. It is read back here so that port() reports
        // the real one.
        m_port = m_socket->localPort();
        QObject::connect(m_socket, &QUdpSocket::readyRead, m_worker, [this] { onReadyRead(); });
        auto *timer = new QTimer(m_worker);
        QObject::connect(timer, &QTimer::timeout, m_worker, [this] { onExpiryTick(); });
        timer->start(1000);
    }, Qt::BlockingQueuedConnection);
    // Tearing down after a failed bind leaves m_worker null, so a later start can try again.
    if (!ok)
        stop();
    return ok;
}

void MediaRelay::stop()
{
    if (!m_worker)
        return;
    QObject *worker = m_worker;
    // Objects owning a socket and timer are deleted on the thread they live on. The socket and
    // timer are the worker's children, so they go with it.
    QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_worker = nullptr;
    m_socket = nullptr;
    m_thread.quit();
    m_thread.wait();
    // A stopped relay reports port 0.
    m_port = 0;
}

void MediaRelay::setProbeLossPercent(int percent)
{
    QMutexLocker lock(&m_mutex);
    m_core.setProbeLossPercent(percent);
}

void MediaRelay::setMediaLossPercent(int percent)
{
    QMutexLocker lock(&m_mutex);
    m_core.setMediaLossPercent(percent);
}

QList<quint32> MediaRelay::members(const QByteArray &room) const
{
    QMutexLocker lock(&m_mutex);
    return m_core.members(room);
}

QList<QByteArray> MediaRelay::rooms() const
{
    QMutexLocker lock(&m_mutex);
    return m_core.rooms();
}

quint64 MediaRelay::mediaFrom(quint32 uid) const
{
    QMutexLocker lock(&m_mutex);
    return m_core.mediaFrom(uid);
}

MediaRelayCore::Counters MediaRelay::counters() const
{
    QMutexLocker lock(&m_mutex);
    return m_core.counters();
}

// Runs on m_thread. Each datagram is read with a limit of kMaxDatagram + 64 bytes. Senders without
// an IPv4 address are skipped, because the core keys endpoints by IPv4.
void MediaRelay::onReadyRead()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(MediaPacket::kMaxDatagram + 64);
        bool ok = false;
        const quint32 ip = datagram.senderAddress().toIPv4Address(&ok);
        if (!ok)
            continue;
        const MediaRelayCore::Endpoint from{ip, quint16(datagram.senderPort())};
        const QByteArray data = datagram.data();
        QVector<MediaRelayCore::Outgoing> out;
        {
            QMutexLocker lock(&m_mutex);
            // The lock covers only the core call, not the sending, so the owner's queries never
            // wait on socket writes.
            out = m_core.handle(data.constData(), data.size(), from, now);
        }
        send(out);
    }
}

void MediaRelay::onExpiryTick()
{
    QVector<MediaRelayCore::Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        out = m_core.expire(QDateTime::currentMSecsSinceEpoch());
    }
    send(out);
}

void MediaRelay::send(const QVector<MediaRelayCore::Outgoing> &out)
{
    for (const auto &o : out)
        m_socket->writeDatagram(o.data, QHostAddress(o.to.ip), o.to.port);
}
