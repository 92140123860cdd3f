#include "crashhandler.h"
#include "debuglog.h"
#include "exercises/zqcloudclassmanageradapter.h"
#include "exercises/zqhttpclient.h"
#include "connection/resetipsettingfile.h"
#include "media/operationchannel.h"
#include "platform.h"
#include "qmltypes.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "shell/windowlayout.h"
#include "singleinstance.h"
#include "startup.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/trailboard.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QScreen>

namespace {

QString iconForTaskbarHeight(int taskbarHeight)
{
    if (taskbarHeight >= 192)
        return QStringLiteral(":/images/stu256.ico");
    if (taskbarHeight >= 96)
        return QStringLiteral(":/images/stu128.ico");
    return QStringLiteral(":/images/stu64.ico");
}

void setLayoutProperties(QQmlContext *context, const WindowLayout &l, bool lessonIsFinished)
{
    context->setContextProperty(QStringLiteral("disibleOss"), QStringLiteral("true"));
    context->setContextProperty(QStringLiteral("fullWidths"), l.fullWidths);
    context->setContextProperty(QStringLiteral("fullHeights"), l.fullHeights);
    context->setContextProperty(QStringLiteral("fullWidth"), l.fullWidth);
    context->setContextProperty(QStringLiteral("fullHeight"), l.fullHeight);
    context->setContextProperty(QStringLiteral("fullWidthX"), l.fullWidthX);
    context->setContextProperty(QStringLiteral("fullHeightY"), l.fullHeightY);
    context->setContextProperty(QStringLiteral("midWidth"), l.midWidth);
    context->setContextProperty(QStringLiteral("midHeight"), l.midHeight);
    context->setContextProperty(QStringLiteral("midWidthX"), l.midWidthX);
    context->setContextProperty(QStringLiteral("midHeightY"), l.midHeightY);
    context->setContextProperty(QStringLiteral("midHeightYs"), l.midHeightYs);
    context->setContextProperty(QStringLiteral("leftWidth"), l.leftWidth);
    context->setContextProperty(QStringLiteral("leftHeight"), l.leftHeight);
    context->setContextProperty(QStringLiteral("leftMidWidth"), l.leftMidWidth);
    context->setContextProperty(QStringLiteral("leftMidHeight"), l.leftMidHeight);
    context->setContextProperty(QStringLiteral("leftWidthX"), l.leftWidthX);
    context->setContextProperty(QStringLiteral("leftWidthY"), l.leftWidthY);
    context->setContextProperty(QStringLiteral("rightWidth"), l.rightWidth);
    context->setContextProperty(QStringLiteral("rightHeight"), l.rightHeight);
    context->setContextProperty(QStringLiteral("rightWidthX"), l.rightWidthX);
    context->setContextProperty(QStringLiteral("rightWidthY"), l.rightWidthY);
    context->setContextProperty(QStringLiteral("lessonIsFinished"), lessonIsFinished);
    context->setContextProperty(QStringLiteral("currentIsOldVersion"), ProcessGlobals::instance().currentIsOldVersion);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/images/stu64.ico")));
    CrashHandler::install();

    StudentData *data = StudentData::instance();
    Platform::setProgramArgv0(QString::fromLocal8Bit(argv[0]));
    data->m_exePath = Platform::programPath();
    data->m_exeName = Platform::programFileName();

    SingleInstanceGuard guard(QStringLiteral("classroom"));
    if (!guard.tryAcquire()) {
        qDebug() << "classroom has already been running, please exit and run again.";
        return 0;
    }

    const Startup::LaunchFile launch = Startup::readLaunchFile(Platform::tempDirectory());
    if (launch.status != Startup::LaunchFileStatus::Ok)
        return 0;

    ResetIpSettingFile resetIpSettingFile;
    resetIpSettingFile.fetchServerList(launch.text);

    data->parse(launch.text);

    DebugLog::UploadSettings upload;
    upload.apiHost = ZQHttpClient::instance()->apiHost();
    upload.apiVersion = data->m_apiVersion;
    upload.appVersion = data->m_appVersion;
    upload.token = data->m_token;
    upload.identifyingName = &Startup::logIdentifyingName;
    DebugLog::instance()->setUploadSettings(upload);
    DebugLog::instance()->init(data->m_exeName);
    data->m_logPath = DebugLog::instance()->logPath();
    qInstallMessageHandler(debugLogMessageHandler);

    qDebug() << QStringLiteral("============================================= Begin to run %1.").arg(data->m_exeName);

    const bool lessonIsFinished = data->m_lessonStatus == QLatin1String("1");
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen->geometry();
    // The recorded whiteboard history decides the layout (its version line)
    // and is replayed onto the board once the window exists.
    ZQCloudClassManagerAdapter cloudClass;
    const QByteArray lessonTrail = cloudClass.getLessonWriteTrail(data->m_lessonId);

    const WindowLayout layout = computeWindowLayout(geometry.width(), geometry.height(), ProcessGlobals::instance().currentIsOldVersion);
    qDebug().noquote() << QStringLiteral("main:: board layout %1x%2 (%3)")
                              .arg(layout.fullWidth)
                              .arg(layout.fullHeight)
                              .arg(ProcessGlobals::instance().currentIsOldVersion ? QStringLiteral("16:10") : QStringLiteral("16:9"));
    registerClassroomQmlTypes();

    data->m_boardHeight = layout.midHeight * 0.82;
    data->m_boardWidth = layout.midWidth * 0.82;
    data->m_fullWidthScaled = layout.fullWidth * 0.89;
    data->m_fullHeightScaled = layout.fullHeight * 0.89;

    app.setWindowIcon(QIcon(iconForTaskbarHeight(geometry.height() - screen->availableGeometry().height())));

    QQmlApplicationEngine engine;
    DebugLog::trace(QStringLiteral("main:: initializeVideo"));
    OperationChannel::instance();
    engine.rootContext()->setContextProperty(QStringLiteral("mediaTeacherId"), data->m_teacher.id);

    setLayoutProperties(engine.rootContext(), layout, lessonIsFinished);
    GetOffsetImage *offsetImage = GetOffsetImage::instance();
    engine.rootContext()->setContextProperty(QStringLiteral("getOffSetImage"), offsetImage);
    engine.addImageProvider(QStringLiteral("offsetImage"), offsetImage->imageProvider());

    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine.rootObjects().isEmpty()) {
        qCritical() << "main: qrc:/main.qml failed to load";
        return 0;
    }
    // Until the video column replays the history itself, the board does.
    if (auto *board = engine.rootObjects().constFirst()->findChild<TrailBoard *>())
        board->setAllTrails(lessonTrail);
    return app.exec();
}
