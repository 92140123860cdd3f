#include "crashhandler.h"
#include "playerarguments.h"
#include "playerwindow.h"
#include "uidriver/uidriver.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The arguments are checked before any window system is needed, so a
    // wrong start is reported even where no display exists.
    const PlayerArguments::Parsed parsed = PlayerArguments::parse(args);
    if (!parsed.ok) {
        std::fprintf(stderr, "player: %s\nusage: %s\n", qPrintable(parsed.error),
                     qPrintable(PlayerArguments::usage()));
        return 2;
    }

    QApplication app(argc, argv);
    CrashHandler::install();
    // A test that drives the lobby as well names the player's own driver
    // socket apart, since the player inherits the lobby's environment.
    if (qEnvironmentVariableIsSet("QIRO_PLAYER_UI_DRIVER"))
        qputenv("QIRO_UI_DRIVER", qgetenv("QIRO_PLAYER_UI_DRIVER"));
    UiDriver::startFromEnvironment();
    PlayerWindow window(parsed.values);
    QString error;
    if (!window.open(&error)) {
        std::fprintf(stderr, "player: %s\n", qPrintable(error));
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QMessageBox::warning(nullptr, QStringLiteral("录播"), QStringLiteral("无法播放录播: %1").arg(error));
        return 3;
    }
    return app.exec();
}
