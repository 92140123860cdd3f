#include "linkreading.h"

QList<QByteArray> LineBuffer::append(const QByteArray &bytes, int *dropped)
{
    QByteArray incoming = bytes;
    if (m_discarding) {
        // Still inside a line already dropped for its length.
        const int end = incoming.indexOf('\n');
        if (end < 0)
            return {};
        incoming.remove(0, end + 1);
        m_discarding = false;
    }
    // The buffer never holds a line feed between calls, so only the new
    // bytes need a look; scanning it all again would be quadratic.
    const int scanFrom = m_buffer.size();
    m_buffer += incoming;
    if (m_buffer.indexOf('\n', scanFrom) < 0) {
        if (m_buffer.size() > m_maxLine) {
            m_buffer.clear();
            m_discarding = true;
            if (dropped)
                ++*dropped;
        }
        return {};
    }
    return LinkCodec::takeLines(m_buffer);
}

void LineBuffer::clear()
{
    m_buffer.clear();
    m_discarding = false;
}

UdpDatagram readServerDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort,
                               const QHostAddress &server, quint16 serverPort)
{
    UdpDatagram result;
    result.fromServer = senderPort == serverPort && !server.isNull()
        && sender.isEqual(server, QHostAddress::TolerantConversion);
    if (result.fromServer)
        result.records = LinkCodec::decodeUdpDatagram(datagram);
    return result;
}
