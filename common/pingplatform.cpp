/*
 * Finds the default gateway, whether an interface is wireless, and the local IPv4 and hardware
 * addresses. The gateway comes from one of two text parsers. defaultGateway feeds them
 * /proc/net/route on non-Windows systems or the output of route print on Windows, so the parsers
 * can also run on fixed text. The interface queries walk QNetworkInterface's lists in their given
 * order and return the first match, or an empty string.
 */
#include "pingplatform.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

namespace PingPlatform {

QString gatewayFromProcNetRoute(const QString &text)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; addresses
    // are the network-order words printed in hexadecimal.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Row 0 is the column header, so parsing starts at row 1.
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Field 1 is the destination and field 7 the mask; both being all-zero marks a default
        // route.
        if (f.size() < 8 || f.at(1) != QLatin1String("00000000") || f.at(7) != QLatin1String("00000000"))
            continue;
        bool ok = false;
        const quint32 raw = f.at(2).toUInt(&ok, 16);
        // A zero gateway means the route has none; a field that is not exactly eight hex digits is
        // skipped too.
        if (!ok || raw == 0 || f.at(2).size() != 8)
            continue;
        // Example: "0101A8C0" parses to 0x0101A8C0; on a little-endian host qFromBigEndian swaps
        // it to 0xC0A80101, which prints as 192.168.1.1.
        return QHostAddress(qFromBigEndian<quint32>(raw)).toString();
    }
    return QString();
}

QString gatewayFromRoutePrint(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("0.0.0.0 *(0|128).0.0.0 *([0-9.]*)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(2) : QString();
}

QString defaultGateway()
{
#ifdef Q_OS_WIN
    QProcess process;
    process.start(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QStringLiteral("route print")});
    // If either wait fails after 30 s, the command is killed and no gateway is returned.
    if (!process.waitForStarted(30000) || !process.waitForFinished(30000)) {
        process.kill();
        return QString();
    }
    return gatewayFromRoutePrint(QString::fromLocal8Bit(process.readAllStandardOutput()));
#else
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return gatewayFromProcNetRoute(QString::fromLatin1(file.readAll()));
#endif
}

bool isWireless(const QString &interfaceName)
{
    if (interfaceName.isEmpty())
        return false;
#ifdef Q_OS_LINUX
    // A name containing '/' could point the path outside /sys/class/net, so such names skip this
    // check.
    if (!interfaceName.contains(QLatin1Char('/'))
        && QFileInfo::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(interfaceName)))
        return true;
#endif
    // Falls back to the name, case-insensitively, on every platform when the check above does not
    // apply.
    const QString name = interfaceName.toLower();
    return name.contains(QLatin1String("wireless")) || name.contains(QLatin1String("wi-fi"))
           || name.contains(QLatin1String("wlan"));
}

QString firstActiveInterfaceName()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsRunning) && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return i.humanReadableName();
    }
    return QString();
}

QString localIPv4Address()
{
    // The interfaces' own addresses: a look-up of the host name could ask a
    // name server, and gives the same answer where it works.
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    return QString();
}

QString macAddress()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (i.isValid() && flags.testFlag(QNetworkInterface::IsRunning) && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return i.hardwareAddress();
    }
    return QString();
}

} // namespace PingPlatform
