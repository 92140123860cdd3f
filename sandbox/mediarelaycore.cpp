/*
 * Keeps room membership keyed by the sender's endpoint and turns each datagram into a list of
 * datagrams to send. Joins and keep-alives add or refresh members and introduce them to their
 * room. Leaves and expiry remove members and tell the rest of the room. Media is counted and
 * copied to every other member of the sender's room, and probes are echoed back as probe replies.
 * Two loss settings drop an evenly spread share of media and of probes, each with its own counter.
 * There is no I/O: the caller passes the time in and sends the output.
 */
#include "mediarelaycore.h"

#include <QDebug>

using MediaPacket::Packet;
using MediaPacket::Type;

bool MediaRelayCore::dropByShare(int percent, quint64 &counter)
{
    // Evenly spread: of every 100 datagrams the first `percent` of each
    // stretch of 100/percent are dropped, so 30 drops 3 of every 10.
    const quint64 n = counter++;
    // For example, with 30 percent, n from 0 to 9 gives remainders 0, 30, 60, 90, 20, 50, 80, 10,
    // 40, 70, so n = 0, 4 and 7 are dropped. At 100 every datagram is dropped. The counter
    // advances even at 0 percent.
    return percent > 0 && (n * quint64(percent)) % 100 < quint64(percent);
}

void MediaRelayCore::join(const Packet &p, const Endpoint &from, qint64 nowMs, bool acknowledge, QVector<Outgoing> &out)
{
    const quint64 key = from.key();
    auto it = m_members.find(key);
    // An endpoint that re-joins with another room or uid first leaves its old room, and that room
    // is told.
    if (it != m_members.end() && (it->room != p.room || it->uid != p.uid)) {
        leave(key, out);
        it = m_members.end();
    }
    if (it == m_members.end()) {
        // The same user entering again from another socket replaces the old one.
        QList<quint64> stale;
        // Keys are collected first and removed afterwards, because leave erases from m_members.
        for (auto m = m_members.cbegin(); m != m_members.cend(); ++m)
            if (m->room == p.room && m->uid == p.uid)
                stale << m.key();
        for (quint64 k : stale)
            leave(k, out);
        Member member{p.room, p.uid, from, nowMs};
        Packet notice;
        notice.type = Type::Join;
        notice.room = p.room;
        // This runs before the insert, so the newcomer is not introduced to itself. Each existing
        // member of the room hears the newcomer's uid, and the newcomer hears each of theirs.
        for (const Member &other : qAsConst(m_members)) {
            if (other.room != p.room)
                continue;
            notice.uid = p.uid;
            out.append({MediaPacket::encode(notice), other.endpoint});
            notice.uid = other.uid;
            out.append({MediaPacket::encode(notice), from});
        }
        m_members.insert(key, member);
    } else {
        // A repeated join or keep-alive for the same membership only refreshes the time and sends
        // no notices.
        it->lastSeenMs = nowMs;
    }
    if (acknowledge) {
        Packet ack;
        ack.type = Type::JoinAck;
        ack.uid = p.uid;
        ack.room = p.room;
        // The acknowledgement is prepended, so it is sent before every other datagram in the
        // output, including the join and leave notices above. Keep-alives pass false and get no
        // acknowledgement.
        out.prepend({MediaPacket::encode(ack), from});
    }
}

void MediaRelayCore::leave(quint64 key, QVector<Outgoing> &out)
{
    const auto it = m_members.find(key);
    if (it == m_members.end())
        return;
    const Member gone = *it;
    // The member is erased before the loop, so the leaving member is not sent its own leave
    // notice. An unknown key does nothing.
    m_members.erase(it);
    Packet notice;
    notice.type = Type::Leave;
    notice.uid = gone.uid;
    notice.room = gone.room;
    const QByteArray bytes = MediaPacket::encode(notice);
    for (const Member &other : qAsConst(m_members))
        if (other.room == gone.room)
            out.append({bytes, other.endpoint});
}

QVector<MediaRelayCore::Outgoing> MediaRelayCore::handle(const char *data, int size, const Endpoint &from, qint64 nowMs)
{
    QVector<Outgoing> out;
    QString error;
    const auto packet = MediaPacket::decode(data, size, &error);
    if (!packet) {
        ++m_counters.malformed;
        qDebug().noquote() << "MediaRelay: dropped a malformed datagram:" << error;
        return out;
    }
    switch (packet->type) {
    case Type::Join:
        join(*packet, from, nowMs, true, out);
        break;
    case Type::KeepAlive:
        // A keep-alive from an unknown endpoint (the relay restarted) enters it again.
        join(*packet, from, nowMs, false, out);
        break;
    case Type::Leave:
        // A leave counts only when it comes from a member's endpoint and names that member's room.
        // The uid in it is not checked.
        if (m_members.contains(from.key()) && m_members.value(from.key()).room == packet->room)
            leave(from.key(), out);
        break;
    case Type::Media: {
        // This is counted before the membership check, so mediaFrom includes datagrams from
        // senders that are not members.
        ++m_mediaBySender[packet->uid];
        auto it = m_members.find(from.key());
        if (it == m_members.end() || it->room != packet->room || it->uid != packet->uid)
            break; // only members send into their own room
        it->lastSeenMs = nowMs;
        // The sender's time is refreshed before the loss check, so media that gets dropped still
        // keeps its sender from expiring.
        if (dropByShare(m_mediaLoss, m_mediaCounter)) {
            ++m_counters.dropped;
            break;
        }
        const QByteArray bytes(data, size);
        for (const Member &other : qAsConst(m_members)) {
            if (other.room == packet->room && !(other.endpoint == from)) {
                out.append({bytes, other.endpoint});
                // This counts per recipient: one datagram sent to three others adds 3.
                ++m_counters.forwarded;
            }
        }
        break;
    }
    case Type::Probe: {
        ++m_counters.probes;
        if (dropByShare(m_probeLoss, m_probeCounter)) {
            ++m_counters.dropped;
            break;
        }
        QByteArray reply(data, size);
        // The reply is the probe unchanged except for byte 3, which this code treats as the type.
        // Probes are answered even from endpoints that are not members.
        reply[3] = char(Type::ProbeReply);
        out.append({reply, from});
        break;
    }
    case Type::JoinAck:
    case Type::ProbeReply:
        break; // relay-to-client only
    }
    return out;
}

QVector<MediaRelayCore::Outgoing> MediaRelayCore::expire(qint64 nowMs)
{
    QVector<Outgoing> out;
    QList<quint64> stale;
    // A member last seen exactly kMemberExpiryMs ago stays; only longer silence expires it.
    for (auto it = m_members.cbegin(); it != m_members.cend(); ++it)
        if (nowMs - it->lastSeenMs > kMemberExpiryMs)
            stale << it.key();
    for (quint64 key : stale)
        leave(key, out);
    return out;
}

QList<quint32> MediaRelayCore::members(const QByteArray &room) const
{
    QList<quint32> uids;
    for (const Member &m : m_members)
        if (m.room == room)
            uids << m.uid;
    // The uids are sorted, so callers get a stable order whatever order the hash iterates in.
    std::sort(uids.begin(), uids.end());
    return uids;
}

QList<QByteArray> MediaRelayCore::rooms() const
{
    QList<QByteArray> names;
    // The names come in hash iteration order, so the list's order is not fixed.
    for (const Member &m : m_members)
        if (!names.contains(m.room))
            names << m.room;
    return names;
}
