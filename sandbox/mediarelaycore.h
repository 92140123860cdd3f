#pragma once

#include "mediapacket.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>

// The media relay's logic without a socket: takes one datagram from one
// endpoint and says which datagrams go where. Rooms are sets of members
// (room name, uid, endpoint); media is forwarded unchanged to the other
// members of the sender's room; probes are answered. Datagram layout:
// common/media/mediapacket.h.
class MediaRelayCore
{
public:
    struct Endpoint
    {
        quint32 ip = 0;   // host order
        quint16 port = 0;
        quint64 key() const { return (quint64(ip) << 16) | port; }
        bool operator==(const Endpoint &o) const { return ip == o.ip && port == o.port; }
    };
    struct Outgoing
    {
        QByteArray data;
        Endpoint to;
    };
    struct Counters
    {
        quint64 forwarded = 0;  // media datagrams sent on
        quint64 dropped = 0;    // dropped by the loss settings
        quint64 malformed = 0;
        quint64 probes = 0;
    };

    static constexpr qint64 kMemberExpiryMs = 10000;

    QVector<Outgoing> handle(const char *data, int size, const Endpoint &from, qint64 nowMs);
    // Members silent for longer than the expiry leave; the others are told.
    QVector<Outgoing> expire(qint64 nowMs);

    // Drops this share (0..100) of probes / media datagrams, spread evenly.
    void setProbeLossPercent(int percent) { m_probeLoss = qBound(0, percent, 100); }
    void setMediaLossPercent(int percent) { m_mediaLoss = qBound(0, percent, 100); }

    QList<quint32> members(const QByteArray &room) const;
    QList<QByteArray> rooms() const;
    Counters counters() const { return m_counters; }
    // Media datagrams that named this uid as their sender (members or not).
    quint64 mediaFrom(quint32 uid) const { return m_mediaBySender.value(uid); }

private:
    struct Member
    {
        QByteArray room;
        quint32 uid = 0;
        Endpoint endpoint;
        qint64 lastSeenMs = 0;
    };

    void join(const MediaPacket::Packet &p, const Endpoint &from, qint64 nowMs, bool acknowledge, QVector<Outgoing> &out);
    void leave(quint64 key, QVector<Outgoing> &out);
    static bool dropByShare(int percent, quint64 &counter);

    QHash<quint64, Member> m_members; // by endpoint
    int m_probeLoss = 0;
    int m_mediaLoss = 0;
    quint64 m_probeCounter = 0;
    quint64 m_mediaCounter = 0;
    Counters m_counters;
    QHash<quint32, quint64> m_mediaBySender;
};
