#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// Rules for moving between classroom server addresses when the link keeps
// failing: the server list order and the drop/attempt counting. The
// connection holds one AddressSwitchState and applies its answers.
namespace ServerSwitching {

// The list as the connection uses it: entries for the launch address are
// taken out and one entry for it, with the launch ports, goes last, so a walk
// from the launch address starts at the first other server and every address
// is tried once per round.
QList<QVariantMap> normaliseServerList(const QList<QVariantMap> &list, const QString &address, int port,
                                       int udpPort);

// Index of the entry after the first one whose "ip" is address (wrapping to
// 0 after the last); -1 when the list is empty or no entry matches.
int nextServerIndex(const QList<QVariantMap> &list, const QString &address);

} // namespace ServerSwitching

class AddressSwitchState
{
public:
    enum class Attempt { Fail, Connect, ConnectWithOtherProtocol };

    // One link drop. True when this drop starts a switch (the third drop
    // counted while no switch runs); the count then starts again.
    bool linkLost();
    // The next attempt for a list of n addresses: after 2n attempts Fail,
    // the (n+1)-th flips the protocol. Counts the attempt unless it fails.
    Attempt nextAttempt(int n);
    // Ends a running switch; true when one was running.
    bool finish();
    void cancel() { m_switching = false; }

    bool switching() const { return m_switching; }
    int lostLinkCount() const { return m_lostLinkCount; }
    int attempts() const { return m_attempts; }

    static constexpr int kDropsBeforeSwitch = 3;

private:
    int m_lostLinkCount = 0;
    bool m_switching = false;
    int m_attempts = 0;
};
