/*
 * Starts one classroom process. It answers help and version requests, takes its seat from the
 * program's file name, keeps one running copy per seat, and reads the launch file into the shared
 * StudentData before anything else reads it. Logging is set up only after that parse, because the
 * log upload needs the token and versions the launch file carries. Before the window is built, the
 * lesson's whiteboard history is fetched and the layout is computed; the same bytes go to the
 * board once QML has loaded. Start-up failures end live seats with code 1 and the teacher's seat
 * with 0.
 */
#include "crashhandler.h"
#include "debuglog.h"
#include "exercises/zqcloudclassmanageradapter.h"
#include "exercises/zqhttpclient.h"
#include "connection/resetipsettingfile.h"
#include "media/operationchannel.h"
#include "platform.h"
#include "programinfo.h"
#include "uidriver/uidriver.h"
#include "qmltypes.h"
#include "shell/liverole.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "shell/windowlayout.h"
#include "singleinstance.h"
#include "startup.h"
#include "whiteboard/trailboard.h"
#include "windowcontext.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QScreen>

namespace {

// The text ProgramInfo::answer prints for -h or --help, handed over as UTF-8.
const char kHelp[] =
    "Usage: classroom [-h | --help] [-v | --version]\n"
    "\n"
    "One lesson's courseware on the shared whiteboard of the Qiro tutoring\n"
    "service. The lobby starts it after writing the launch file\n"
    "<Documents>/Qiro/temp/courware.ini; without that file it ends at once.\n"
    "\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n"
    "\n"
    "The environment file Dazod.dll lies beside the program. The daily log\n"
    "(classroom_<date>.log) is written beside the program when the user can\n"
    "write to its folder, otherwise into $XDG_DATA_HOME/qiro-student\n"
    "(~/.local/share/qiro-student), where a Dazod.dll of the user's own\n"
    "overrides the installed one.\n";

// The taskbar height is the screen height minus its available height. Example: a 1080-pixel screen
// with 1040 available gives 40 and the 64-pixel icon; 100 gives the 128 icon and 200 the 256 one.
// A taskbar at the side gives 0 and the smallest icon.
QString iconForTaskbarHeight(int taskbarHeight)
{
    if (taskbarHeight >= 192)
        return QStringLiteral(":/images/stu256.ico");
    if (taskbarHeight >= 96)
        return QStringLiteral(":/images/stu128.ico");
    return QStringLiteral(":/images/stu64.ico");
}

} // namespace

int main(int argc, char *argv[])
{
    // A code of zero or more means the arguments were a help or version request that has already
    // been answered, so the process ends before any Qt object exists. A negative code lets
    // start-up go on.
    if (const int code = ProgramInfo::answer(argc, argv, QStringLiteral("classroom"), QString::fromUtf8(kHelp)); code >= 0)
        return code;
    QApplication app(argc, argv);
    // A first icon for the time before the screen is known; it is replaced below once the taskbar
    // height can be measured.
    app.setWindowIcon(QIcon(QStringLiteral(":/images/stu64.ico")));
    CrashHandler::install();

    StudentData *data = StudentData::instance();
    // argv[0] is recorded before the program path and file name are read from Platform below.
    Platform::setProgramArgv0(QString::fromLocal8Bit(argv[0]));
    data->m_exePath = Platform::programPath();
    data->m_exeName = Platform::programFileName();

    // One program, three seats: its name says which (tutorlive, auditlive,
    // or the courseware viewer in the teacher's seat).
    const LiveRole role = LiveRoles::fromProgramName(data->m_exeName);
    ProcessGlobals::instance().role = role;
    const QString programName = LiveRoles::programName(role);
    const QString launchFileName = LiveRoles::launchFileName(role);

    // The guard is keyed by the seat's program name, so only a second start of the same seat is
    // refused. That copy logs a message and exits with 0.
    SingleInstanceGuard guard(programName);
    if (!guard.tryAcquire()) {
        qDebug().noquote() << programName << "has already been running, please exit and run again.";
        return 0;
    }

    // The launch file is read from the temporary directory under the seat's own file name.
    const Startup::LaunchFile launch = Startup::readLaunchFile(Platform::tempDirectory(), launchFileName);
    if (launch.status != Startup::LaunchFileStatus::Ok) {
        // Only the live seats need the launch file. The teacher's courseware viewer ends quietly
        // with 0 instead of logging an error.
        if (role != LiveRole::Teacher) {
            qCritical().noquote() << QStringLiteral("%1: the launch file %2 cannot be read; enter the classroom again from the lobby.")
                                         .arg(programName, launch.path);
            return 1;
        }
        return 0;
    }

    // The server list is fetched from the raw launch text, before StudentData parses that text.
    ResetIpSettingFile resetIpSettingFile;
    resetIpSettingFile.fetchServerList(launch.text);

    // The seat is taken after the parse, so LiveRoles works on the lesson's parsed values.
    data->parse(launch.text);
    LiveRoles::takeSeat(role, *data);
    if (role != LiveRole::Teacher) {
        // An empty string means the parsed data suffices for a live seat. Any other text is logged
        // and ends the process with 1.
        const QString problem = Startup::liveLaunchProblem(launchFileName, *data);
        if (!problem.isEmpty()) {
            qCritical().noquote() << problem;
            return 1;
        }
    }
    TemporaryParameter::instance()->updateFirstStudent(*data);

    // The upload reuses the API host and the launch file's version and token fields, so it can
    // only be configured after the parse.
    DebugLog::UploadSettings upload;
    upload.apiHost = ZQHttpClient::instance()->apiHost();
    upload.apiVersion = data->m_apiVersion;
    upload.appVersion = data->m_appVersion;
    upload.token = data->m_token;
    upload.identifyingName = &Startup::logIdentifyingName;
    DebugLog::instance()->setUploadSettings(upload);
    DebugLog::instance()->init(data->m_exeName);
    data->m_logPath = DebugLog::instance()->logPath();
    // From here on, Qt's debug and critical messages go through the daily log's handler. Messages
    // written before this line used Qt's default handler.
    qInstallMessageHandler(debugLogMessageHandler);

    qDebug() << QStringLiteral("============================================= Begin to run %1.").arg(data->m_exeName);

    // A lesson status of "1" marks a finished lesson, and the window is prepared for that state.
    const bool lessonIsFinished = data->m_lessonStatus == QLatin1String("1");
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen->geometry();
    // The recorded whiteboard history decides the layout (its version line)
    // and is replayed onto the board once the window exists.
    ZQCloudClassManagerAdapter cloudClass;
    // The history is fetched synchronously, before the layout is computed below.
    const QByteArray lessonTrail = cloudClass.getLessonWriteTrail(data->m_lessonId);

    // The layout comes from the primary screen's full size and the process-wide old-version flag.
    const WindowLayout layout = computeWindowLayout(geometry.width(), geometry.height(), ProcessGlobals::instance().currentIsOldVersion);
    qDebug().noquote() << QStringLiteral("main:: board layout %1x%2 (%3)")
                              .arg(layout.fullWidth)
                              .arg(layout.fullHeight)
                              .arg(ProcessGlobals::instance().currentIsOldVersion ? QStringLiteral("16:10") : QStringLiteral("16:9"));
    // The QML types must be registered before the engine loads main.qml.
    registerClassroomQmlTypes();

    app.setWindowIcon(QIcon(iconForTaskbarHeight(geometry.height() - screen->availableGeometry().height())));

    // UiDriver starts here, before the QML engine exists.
    UiDriver::startFromEnvironment(programName);
    QQmlApplicationEngine engine;
    DebugLog::trace(QStringLiteral("main:: initializeVideo"));
    // Creating the channel singleton here builds the media engines and the camera before any QML
    // object can call into them.
    OperationChannel::instance();
    // The window is prepared with the same layout and finished flag that were computed above.
    prepareClassroomWindow(engine, layout, lessonIsFinished);

    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    // Without a root object there is no window to run and no board to fill.
    if (engine.rootObjects().isEmpty()) {
        qCritical() << "main: qrc:/main.qml failed to load";
        return 0;
    }
    // The recorded history fetched above is replayed onto the window's board
    // here, once the board exists. Start-up already holds it, so the video
    // column does not download it a second time when it is completed: that
    // download has no time limit and would block the new window again, and
    // it could bring a history other than the one whose version line chose
    // the layout.
    if (auto *board = engine.rootObjects().constFirst()->findChild<TrailBoard *>())
        board->setAllTrails(lessonTrail);
    // The event loop runs until closeAlllWidget or the window ends the process.
    return app.exec();
}
