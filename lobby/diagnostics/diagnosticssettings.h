#pragma once

#include <QString>

// The installation values of the lobby's network checks and quality reports,
// group "Diagnostics" of "Dazod.dll":
//   netTestHost   host whose delay the lobby shows at all times
//   gateway       fixed router address (else the machine's default gateway)
//   qosCollector  collector base URL; "/client" (production) or "/test" is appended
// The hosts belong to the installation: without them the delay check and the
// reports stay off rather than reach for a guessed address.
struct DiagnosticsSettings
{
    bool fileExists = false;
    int environmentType = -1;   // "EnvironmentType/type": 1 production
    QString netTestHost;
    QString fixedGateway;
    QString qosCollector;

    // The collector address QoS messages are posted to; empty without a collector.
    QString pushUrl() const;

    // Reads the file ("Dazod.dll" beside the program when empty).
    static DiagnosticsSettings read(const QString &environmentFile = QString());
};
