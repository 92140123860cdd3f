/*
 * Starts the student lobby. It answers help and version requests, prepares the application and its
 * font, and refuses to run a second copy. It then registers the QML types, runs the update check
 * and environment selection, fills the QML context and sets up the daily log and its upload.
 * Finally it loads the main screen and reports how long the launch took. When the event loop ends
 * with the restart code, the lobby frees its single-instance guard and starts a new copy of
 * itself.
 */
#include "crashhandler.h"
#include "debuglog.h"
#include "diagnostics/lobbydiagnostics.h"
#include "diagnostics/zqdevicetesting.h"
#include "environment.h"
#include "lobbycontext.h"
#include "lobbyglobals.h"
#include "lobbylog.h"
#include "lobbyqmltypes.h"
#include "platform.h"
#include "programinfo.h"
#include "uidriver/uidriver.h"
#include "services/zqaccountmanager.h"
#include "services/zqhttpclient.h"
#include "singleinstance.h"
#include "usernotice.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFile>
#include <QIcon>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QScreen>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Exit code of the event loop that asks for a restart instead of a plain exit, handled at the end
// of main.
constexpr int kRestartExitCode = 773;

const char kHelp[] =
    "Usage: lobby [-h | --help] [-v | --version]\n"
    "\n"
    "The student's client of the Qiro tutoring service: sign in, see the lesson\n"
    "calendar and reminders, ask for leave, join mini lessons, test the camera,\n"
    "speaker, microphone and network, and open lessons.\n"
    "\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n"
    "\n"
    "The environment file Dazod.dll lies beside the program. The saved sign-in\n"
    "(Qutt.dll) and the daily log (lobby_<date>.log) are written beside the\n"
    "program when the user can write to its folder, otherwise into\n"
    "$XDG_DATA_HOME/qiro-student (~/.local/share/qiro-student), where a\n"
    "Dazod.dll of the user's own overrides the installed one.\n";

// Picks the icon size from the taskbar height: 40 px gives the 64 icon, 100 px the 128 icon and
// 200 px the 256 icon.
QString iconForTaskbarHeight(int taskbarHeight)
{
    if (taskbarHeight > 191)
        return QStringLiteral(":/images/stu256.ico");
    if (taskbarHeight > 95)
        return QStringLiteral(":/images/stu128.ico");
    return QStringLiteral(":/images/stu64.ico");
}

} // namespace

int main(int argc, char *argv[])
{
    // A non-negative code means help or the version was asked for and already answered, and it
    // becomes the exit code; a negative one lets the lobby start.
    if (const int code = ProgramInfo::answer(argc, argv, QStringLiteral("lobby"), QString::fromUtf8(kHelp)); code >= 0)
        return code;
    // Qt applies these application attributes only when they are set before the QApplication is
    // constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#ifdef Q_OS_WIN
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
#endif
#ifdef Q_OS_UNIX
    // Qt WebEngine (the lobby's web pages) refuses its sandbox when run as root.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QApplication app(argc, argv);
    // The screens' font: "Microsoft YaHei" where installed, Debian's Noto Sans CJK otherwise.
    QFont font = app.font();
    font.setFamily(QFontDatabase().families().contains(QStringLiteral("Microsoft YaHei"))
                       ? QStringLiteral("Microsoft YaHei") : QStringLiteral("Noto Sans CJK SC"));
    app.setFont(font);
    app.setWindowIcon(QIcon(QStringLiteral(":/images/stu64.ico")));
    // Measures the launch up to the loaded main screen; it is reported in whole seconds, so 2700
    // ms counts as 2.
    QElapsedTimer launchTime;
    launchTime.start();

    // The quality reporter first, so that every later step can report.
    LobbyDiagnostics::initReporter();
    CrashHandler::install();

    LobbyGlobals &globals = LobbyGlobals::instance();
    Platform::setProgramArgv0(QString::fromLocal8Bit(argv[0]));
    globals.exePath = Platform::programPath();
    globals.exeName = Platform::programFileName();

    SingleInstanceGuard guard(QStringLiteral("lobby"));
    // A second copy shows a notice and exits with 0 while the first keeps running.
    if (!guard.tryAcquire()) {
        UserNotice::information(UserNotice::productName(), QStringLiteral("程序已经启动, 请先关闭程序, 再打开."));
        qDebug() << "lobby has already been running, please exit and run again.";
        return 0;
    }

    globals.versionCode = versionCodeFor(globals.appVersion);

#ifdef Q_OS_WIN
    // The all-users shortcut of older installers; a missing file is no error.
    QFile::remove(QStringLiteral("C:/Users/Public/Desktop/%1.lnk").arg(UserNotice::productName()));
#endif

    QScreen *screen = QGuiApplication::primaryScreen();
    // The taskbar height is the screen height less its available height; this icon replaces the
    // default one set above.
    app.setWindowIcon(QIcon(iconForTaskbarHeight(screen->geometry().height() - screen->availableGeometry().height())));

    registerLobbyQmlTypes();
    LobbyDiagnostics::registerQmlTypes();
    ZQDeviceTesting::registerQmlType();

    // The update check resolves the API base, which runs the environment selection.
    ZQAccountManager *account = ZQAccountManager::instance();
    const QJsonObject version = account->getLatestVersion();
    ZQHttpClient *client = ZQHttpClient::instance();
    const QString apiBase = client->getRunUrl(Environment::ApiBase);

    UiDriver::startFromEnvironment();
    QQmlApplicationEngine engine;
    QQmlContext *context = engine.rootContext();
    setLobbyContextProperties(context, client, version, account->getUserLoginInfo());

    DebugLog::UploadSettings upload;
    upload.apiHost = apiBase;
    upload.apiVersion = globals.apiVersion;
    upload.appVersion = globals.appVersion;
    upload.token = globals.token;
    // A function, not a value: the name is built when a log is uploaded, so it uses the user name
    // and lesson file current at that time.
    upload.identifyingName = [] { return lobbyLogIdentifyingName(); };
    DebugLog::instance()->setUploadSettings(upload);
    DebugLog::instance()->init(globals.exeName);
    // Messages before this line go to Qt's default handler; from here on they go to the daily log.
    qInstallMessageHandler(debugLogMessageHandler);
    qDebug() << QStringLiteral("============================================= Begin to run %1.").arg(globals.exeName);
    // The reporter started before the log: say once here what is not set up.
    LobbyDiagnostics::logSetUp();

    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    account->getLocation();
    qDebug() << "lobby launched in" << launchTime.elapsed() / 1000 << "s";
    LobbyDiagnostics::reportLaunch(globals.appVersion, launchTime.elapsed() / 1000);

    const int code = app.exec();
    if (code == kRestartExitCode) {
        // The guard is released before the new copy starts, so that copy can acquire it instead of
        // stopping as a second instance.
        guard.release();
        QProcess::startDetached(globals.exePath, {});
        return 0;
    }
    return code;
}
