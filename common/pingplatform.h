#pragma once

#include <QString>

// What the network checks ask of the machine: the default gateway, whether a
// network card is wireless, and the local IPv4 and hardware addresses. Each
// may be empty on a machine with only a loop-back interface.
namespace PingPlatform {

// The default gateway as dotted IPv4 text, empty when there is none. Linux
// reads /proc/net/route; Windows runs "route print".
QString defaultGateway();
// The default route's gateway in the text of /proc/net/route (the
// first row with destination and mask 0 and a non-zero gateway).
QString gatewayFromProcNetRoute(const QString &text);
// The gateway of "route print" output: "0.0.0.0 *(0|128).0.0.0 *([0-9.]*)".
QString gatewayFromRoutePrint(const QString &text);

// True when the named interface is a wireless card (Linux:
// /sys/class/net/<name>/wireless exists; elsewhere: the name says "wireless"
// or "wi-fi"/"wlan").
bool isWireless(const QString &interfaceName);
// Name of the first running interface that is not loop-back; empty if none.
QString firstActiveInterfaceName();

// The first non-loop-back IPv4 address of the machine; empty if none.
QString localIPv4Address();
// The hardware address of the first valid, running, non-loop-back interface.
QString macAddress();

} // namespace PingPlatform
