#pragma once

#include "linkcodec.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>

// What the transport does with received bytes before any message reaches the
// handler, kept apart from the sockets: the TCP stream cut into lines with a
// bound on a line still waiting for its end, and the reading of one UDP
// datagram, which only the current server may send.

// TCP lines: bytes in, complete lines out (without their line feed). A
// partial line that grows beyond maxLine bytes is dropped up to its line
// feed, so a peer that never ends a line cannot take the memory.
class LineBuffer
{
public:
    explicit LineBuffer(int maxLine = 16 * 1024 * 1024)
        : m_maxLine(maxLine)
    {
    }

    // The lines completed by bytes, in order; *dropped counts the lines
    // given up for their length so far (the caller logs them).
    QList<QByteArray> append(const QByteArray &bytes, int *dropped = nullptr);
    void clear();

    int pendingBytes() const { return m_buffer.size(); }
    bool discarding() const { return m_discarding; }
    int maxLine() const { return m_maxLine; }

private:
    QByteArray m_buffer;   // never holds a line feed between calls
    bool m_discarding = false;
    int m_maxLine;
};

// One received datagram.
struct UdpDatagram
{
    bool fromServer = false;        // false: dropped unread
    LinkCodec::UdpRecords records;  // the messages, when fromServer
};
// Reads datagram if it comes from server:serverPort (an IPv4 server may
// answer as "::ffff:a.b.c.d"); anybody else's is dropped unread.
UdpDatagram readServerDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort,
                               const QHostAddress &server, quint16 serverPort);
