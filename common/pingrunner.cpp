/*
 * Runs the system ping command for one measurement and hands back its summary text.
 * PingRunner::shared returns either a runner installed with setShared or a single SystemPingRunner
 * created on first use. SystemPingRunner::pingUnless first checks the target against LoopbackGuard
 * and builds the platform's arguments. It then polls the child every 50 ms until it ends, is
 * cancelled or exceeds timeLimitMs, killing it in the latter two cases. ping() is pingUnless with
 * a flag that never turns true.
 */
#include "pingrunner.h"

#include "pingoutput.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>

namespace {

// Atomic so that a replacement stored from one thread is seen by shared() on another; the pointer
// is never owned or deleted here.
std::atomic<PingRunner *> g_replacement{nullptr};

// Below five requests the default one-second interval costs little; above it
// the measurement would take ten seconds where 0.2 s spacing says the same.
constexpr int kShortIntervalFromCount = 5;
constexpr int kShortIntervalMs = 200;

} // namespace

PingRunner *PingRunner::shared()
{
    if (PingRunner *runner = g_replacement.load())
        return runner;
    // Built on the first call that finds no replacement, with the default extra time of 5000 ms.
    static SystemPingRunner system;
    return &system;
}

void PingRunner::setShared(PingRunner *runner)
{
    g_replacement.store(runner);
}

SystemPingRunner::SystemPingRunner(int extraTimeMs)
    : m_extraTimeMs(extraTimeMs)
{
}

int SystemPingRunner::timeLimitMs(int count, int waitMs) const
{
#ifdef Q_OS_WIN
    const int interval = 1000;   // the Windows command sends one request a second
#else
    const int interval = count >= kShortIntervalFromCount ? kShortIntervalMs : 1000;
#endif
    // Each request takes the longer of the interval and its wait, plus one final wait and the
    // margin. Example on Linux: count 10 and waitMs 1000 give 10 * max(200, 1000) + 1000 + 5000 =
    // 16000 ms.
    return qMax(0, count) * qMax(interval, waitMs) + waitMs + m_extraTimeMs;
}

namespace LoopbackGuard {

bool active()
{
    const QByteArray value = qgetenv("QIRO_LOOPBACK_ONLY");
    // Any non-empty value other than "0" turns the guard on.
    return !value.isEmpty() && value != "0";
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    // Host names other than localhost, and every IPv6 address including ::1, fail here and count
    // as outside.
    if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    return (address.toIPv4Address() >> 24) == 127;
}

bool allows(const QString &host)
{
    return !active() || isLoopbackHost(host);
}

} // namespace LoopbackGuard

QString SystemPingRunner::ping(const QString &target, int count, int waitMs)
{
    const std::atomic_bool never{false};
    return pingUnless(target, count, waitMs, never);
}

QString SystemPingRunner::pingUnless(const QString &target, int count, int waitMs, const std::atomic_bool &cancelled)
{
    // ping would read a leading '-' as an option.
    if (target.isEmpty() || target.startsWith(QLatin1Char('-'))) {
        qDebug().noquote() << "SystemPingRunner::ping: not a target:" << target;
        return QString();
    }
    if (!LoopbackGuard::allows(target)) {
        qDebug().noquote() << "SystemPingRunner::ping: outside loopback, refused:" << target;
        return QString();
    }
    count = qBound(1, count, 1000);
    waitMs = qBound(1, waitMs, 60000);

    QProcess process;
    QStringList arguments;
#ifdef Q_OS_WIN
    arguments << QStringLiteral("-n") << QString::number(count) << QStringLiteral("-w") << QString::number(waitMs);
#else
    // The C locale keeps the summary in English whatever the user's language;
    // the parser does not rely on it either way.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    arguments << QStringLiteral("-c") << QString::number(count)
              << QStringLiteral("-W") << QString::number(waitMs / 1000.0, 'g', 6);
    if (count >= kShortIntervalFromCount)
        arguments << QStringLiteral("-i") << QString::number(kShortIntervalMs / 1000.0, 'g', 3);
    // "--" ends the options, so ping reads the target only as a host.
    arguments << QStringLiteral("--");
#endif
    arguments << target;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("ping"), arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(10000)) {
        qDebug().noquote() << "SystemPingRunner::ping: ping did not start:" << process.errorString();
        return QString();
    }
    const int limit = timeLimitMs(count, waitMs);
    QElapsedTimer running;
    running.start();
    // Short waits, so that a cancelled run ends within one of them.
    constexpr int kCancelCheckMs = 50;
    while (!process.waitForFinished(kCancelCheckMs)) {
        const bool overrun = running.elapsed() >= limit;
        if (overrun || cancelled.load()) {
            if (overrun)
                qDebug().noquote() << "SystemPingRunner::ping: no end within" << limit << "ms, killed:" << target;
            process.kill();
            // Waits for the killed child to end before the QProcess is destroyed.
            process.waitForFinished(2000);
            return QString();
        }
    }
    const QByteArray output = process.readAllStandardOutput();
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(output);
#else
    return PingOutput::normaliseIputils(output);
#endif
}
