/*
 * Reads and writes the INI file's Media group. The relay is kept only when its text splits into a
 * non-empty host and a port from 1 to 65535. The testDevices value in the file can be overridden
 * by an environment variable.
 */
#include "mediasettings.h"

#include "environment.h"
#include "programfiles.h"

#include <QSettings>

MediaSettings MediaSettings::read(const QString &environmentFile)
{
    MediaSettings settings;
    QSettings ini(environmentFile, QSettings::IniFormat);
    const QString relay = ini.value(QStringLiteral("Media/relay")).toString().trimmed();
    const int colon = relay.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const uint port = relay.mid(colon + 1).toUInt(&ok);
        // A bad port leaves host empty and port 0, so hasRelay() is false.
        if (ok && port > 0 && port <= 65535) {
            settings.relayHost = relay.left(colon);
            settings.relayPort = quint16(port);
        }
    }
    settings.testDevices = ini.value(QStringLiteral("Media/testDevices"), false).toBool();
    const QByteArray env = qgetenv("QIRO_MEDIA_TEST_DEVICES");
    // Any non-empty value other than "0" turns the test devices on.
    if (!env.isEmpty())
        settings.testDevices = env != "0";
    return settings;
}

MediaSettings MediaSettings::fromProgramEnvironment()
{
    return read(ProgramFiles::environmentFile());
}

bool MediaSettings::write(const QString &environmentFile, const MediaSettings &settings)
{
    QSettings ini(environmentFile, QSettings::IniFormat);
    // Settings without a relay are written as ":0", which read() rejects again because the colon
    // is at index 0.
    ini.setValue(QStringLiteral("Media/relay"), QStringLiteral("%1:%2").arg(settings.relayHost).arg(settings.relayPort));
    ini.setValue(QStringLiteral("Media/testDevices"), settings.testDevices ? 1 : 0);
    // sync() forces the write so status() reports write errors.
    ini.sync();
    return ini.status() == QSettings::NoError;
}
