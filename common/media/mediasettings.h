#pragma once

#include <QString>

// Where the media engine finds the media relay and whether it offers the test
// devices. Read from the environment file "Dazod.dll", group "Media":
//
//   [Media]
//   relay=127.0.0.1:40000   ; host:port of the media relay (UDP)
//   testDevices=1           ; add a test-pattern camera, a tone microphone and
//                           ; a silent speaker to the machine's devices
//
// The environment variable QIRO_MEDIA_TEST_DEVICES=1 also turns the test
// devices on (=0 turns them off whatever the file says).
struct MediaSettings
{
    QString relayHost;
    quint16 relayPort = 0;
    bool testDevices = false;

    bool hasRelay() const { return !relayHost.isEmpty() && relayPort != 0; }

    static MediaSettings read(const QString &environmentFile);
    // "Dazod.dll" beside the program.
    static MediaSettings fromProgramEnvironment();
    static bool write(const QString &environmentFile, const MediaSettings &settings);
};
