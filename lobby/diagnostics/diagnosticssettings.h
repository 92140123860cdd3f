#pragma once

#include <QString>

// The installation values of the lobby's network checks and quality reports,
// group "Diagnostics" of "Dazod.dll":
//   netTestHost   host whose delay the lobby shows at all times
//   gateway       fixed router address (else the machine's default gateway)
//   qosCollector  collector base URL; "/client" (production) or "/test" is appended
struct DiagnosticsSettings
{
    static constexpr const char *kDefaultNetTestHost = "api.qiro.com";
    static constexpr const char *kDefaultProductionCollector = "http://qos.qiro.com";
    static constexpr const char *kDefaultTestCollector = "http://qos-test.qiro.com";

    bool fileExists = false;
    int environmentType = -1;   // "EnvironmentType/type": 1 production
    QString netTestHost = QLatin1String(kDefaultNetTestHost);
    QString fixedGateway;
    QString qosCollector;       // empty: the product's collector for the environment

    // The collector address QoS messages are posted to.
    QString pushUrl() const;

    // Reads the file ("Dazod.dll" beside the program when empty).
    static DiagnosticsSettings read(const QString &environmentFile = QString());
};
