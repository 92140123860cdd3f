#include "playerwindow.h"

#include "recordedtrail.h"
#include "replayboard.h"
#include "replaycontroller.h"
#include "timeline.h"
#include "voicetrack.h"

#include <QDebug>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>

namespace {
// A trail larger than this is not a lesson recording.
const qint64 kMaxTrailBytes = qint64(1) << 30;
}

PlayerWindow::PlayerWindow(const PlayerArguments &arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(arguments)
{
}

PlayerWindow::~PlayerWindow()
{
    // The window goes before the objects it shows.
    m_engine.reset();
}

bool PlayerWindow::open(QString *error)
{
    QFile file(m_arguments.trailPath());
    if (file.size() > kMaxTrailBytes || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the trail file %1").arg(file.fileName());
        return false;
    }
    RecordedTrail::Trail trail = RecordedTrail::fromFile(file.readAll());
    if (!trail.error.isEmpty())
        qDebug().noquote() << "PlayerWindow::open: trail file" << trail.error;
    if (trail.commands.isEmpty()) {
        *error = QStringLiteral("the trail file holds no command");
        return false;
    }
    qDebug() << "PlayerWindow::open:" << trail.commands.size() << "commands," << trail.skippedLines << "other lines";
    m_timeline = std::make_unique<Timeline>(std::move(trail.commands));

    m_voice = new VoiceTrack(qEnvironmentVariable("QIRO_PLAYER_AUDIO_SINK", QStringLiteral("autoaudiosink")), this);
    QString voiceError;
    if (!m_voice->open(VoiceTrack::voiceFiles(m_arguments.folder), &voiceError))
        qDebug().noquote() << "PlayerWindow::open: without voice:" << voiceError;

    m_controller = new ReplayController(m_arguments.title, m_timeline.get(), m_voice, this);
    qmlRegisterType<ReplayBoard>("ReplayBoard", 1, 0, "ReplayBoard");
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->rootContext()->setContextProperty(QStringLiteral("replay"), m_controller);
    m_engine->load(QUrl(QStringLiteral("qrc:/player.qml")));
    if (m_engine->rootObjects().isEmpty()) {
        *error = QStringLiteral("the window failed to load");
        return false;
    }
    return true;
}
