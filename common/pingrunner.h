#pragma once

#include <QString>

#include <atomic>

// Runs one ping measurement: count echo requests to target, each waiting at
// most waitMs for its answer. The answer is text in the form the line-quality
// rules read (see pingoutput.h): the summary of sent, received and lost
// packets and of the delays, or an empty text when no statistics came out
// (unknown host, time limit reached, target refused). Runs on the calling
// thread and blocks it; implementations are safe to call from several
// threads at once.
class PingRunner
{
public:
    virtual ~PingRunner() = default;
    virtual QString ping(const QString &target, int count, int waitMs) = 0;
    // Like ping(), but gives up soon after cancelled turns true (no
    // statistics then). Runners that cannot stop early run to the end.
    virtual QString pingUnless(const QString &target, int count, int waitMs, const std::atomic_bool &cancelled)
    {
        Q_UNUSED(cancelled)
        return ping(target, count, waitMs);
    }

    // The runner the programs use: the system ping unless replaced (tests).
    static PingRunner *shared();
    // Not owned; nullptr restores the system runner.
    static void setShared(PingRunner *runner);
};

// The operating system's ping command. On Linux: iputils "ping -c N -W secs"
// (with "-i 0.2" for five or more requests) under the C locale, its output
// normalised; on Windows: "ping -n N -w ms", whose output already has the form.
//
// Every run has a time limit; a ping that overruns it is killed and the run
// reports no statistics. With the environment variable
// QIRO_LOOPBACK_ONLY set (tests, the demo), targets outside 127.0.0.0/8 are
// refused.
class SystemPingRunner final : public PingRunner
{
public:
    // extraTimeMs: time allowed beyond what count and waitMs need.
    explicit SystemPingRunner(int extraTimeMs = 5000);

    QString ping(const QString &target, int count, int waitMs) override;
    QString pingUnless(const QString &target, int count, int waitMs, const std::atomic_bool &cancelled) override;

    // How long a run of count requests waiting waitMs each may take.
    int timeLimitMs(int count, int waitMs) const;

private:
    int m_extraTimeMs;
};

// Tests and the demo set QIRO_LOOPBACK_ONLY: the network checks and reports
// then reach nothing outside 127.0.0.0/8, whatever the settings say.
namespace LoopbackGuard {
bool active();
// "localhost" or an IPv4 address in 127.0.0.0/8.
bool isLoopbackHost(const QString &host);
// True when host may be reached (always, unless the guard is active).
bool allows(const QString &host);
} // namespace LoopbackGuard
