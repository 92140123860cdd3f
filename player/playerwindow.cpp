/*
 * Loads a recorded lesson and opens the replay window. open reads the trail file once and decodes
 * at most its first kFirstLines lines so the window shows at once. It then builds the timeline,
 * the voice track and the ReplayController, and loads player.qml with the controller as "replay".
 * When the file holds more, a worker thread decodes all of it into m_wholeTimeline, and the
 * controller is switched to that timeline once the thread's finished signal arrives on the
 * window's thread. The destructor waits for the worker before the members it writes are destroyed.
 */
#include "playerwindow.h"

#include "recordedtrail.h"
#include "replayboard.h"
#include "replaycontroller.h"
#include "timeline.h"
#include "voicetrack.h"

#include <QDebug>
#include <QFile>
#include <QThread>
#include <QQmlApplicationEngine>
#include <QQmlContext>

namespace {
// A trail larger than this is not a lesson recording.
const qint64 kMaxTrailBytes = qint64(1) << 30;
// Lines read before the window opens; a longer lesson's rest is read meanwhile.
const int kFirstLines = 3000;
}

PlayerWindow::PlayerWindow(const PlayerArguments &arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(arguments)
{
}

PlayerWindow::~PlayerWindow()
{
    // The worker writes m_wholeTimeline through this, so it must end before the window's members
    // go.
    if (m_reader) {
        m_reader->wait();
        delete m_reader;
    }
    // The window goes before the objects it shows.
    m_engine.reset();
}

bool PlayerWindow::open(QString *error)
{
    QFile file(m_arguments.trailPath());
    // The size is checked before reading, so a file over 1 GiB is refused without being loaded; a
    // missing file fails at open.
    if (file.size() > kMaxTrailBytes || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the trail file %1").arg(file.fileName());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The start of the lesson is shown at once; a long lesson's whole trail
    // is read on a worker and takes over when it is ready.
    RecordedTrail::Trail trail = RecordedTrail::fromFile(bytes, kFirstLines);
    const bool whole = trail.whole;
    if (whole && !trail.error.isEmpty())
        qDebug().noquote() << "PlayerWindow::open: trail file" << trail.error;
    // Only a whole read is refused for holding no command; a partial read with none still opens
    // and waits for the worker's result.
    if (whole && trail.commands.isEmpty()) {
        *error = QStringLiteral("the trail file holds no command");
        return false;
    }
    qDebug() << "PlayerWindow::open:" << trail.commands.size() << "commands," << trail.skippedLines << "other lines"
             << (whole ? "" : "(start of the file)");
    m_timeline = std::make_unique<Timeline>(std::move(trail.commands));

    // The audio sink comes from QIRO_PLAYER_AUDIO_SINK, with "autoaudiosink" when it is unset.
    m_voice = new VoiceTrack(qEnvironmentVariable("QIRO_PLAYER_AUDIO_SINK", QStringLiteral("autoaudiosink")), this);
    QString voiceError;
    // A voice that fails to open is only logged; the replay goes on by the clock alone.
    if (!m_voice->open(VoiceTrack::voiceFiles(m_arguments.folder), &voiceError))
        qDebug().noquote() << "PlayerWindow::open: without voice:" << voiceError;

    m_controller = new ReplayController(m_arguments.title, m_timeline.get(), m_voice, this);
    // The type is registered before the load, so player.qml can create ReplayBoard items.
    qmlRegisterType<ReplayBoard>("ReplayBoard", 1, 0, "ReplayBoard");
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->rootContext()->setContextProperty(QStringLiteral("replay"), m_controller);
    m_engine->load(QUrl(QStringLiteral("qrc:/player.qml")));
    if (m_engine->rootObjects().isEmpty()) {
        *error = QStringLiteral("the window failed to load");
        return false;
    }
    if (!whole) {
        // bytes is captured by value, so the worker still has the file's content after open
        // returns.
        m_reader = QThread::create([this, bytes] {
            RecordedTrail::Trail all = RecordedTrail::fromFile(bytes);
            if (!all.error.isEmpty())
                qDebug().noquote() << "PlayerWindow::open: trail file" << all.error;
            qDebug() << "PlayerWindow::open: whole trail" << all.commands.size() << "commands";
            m_wholeTimeline = std::make_unique<Timeline>(std::move(all.commands));
        });
        connect(m_reader, &QThread::finished, this, [this] {
            // The whole trail replaces the start only if it holds at least as many commands. The
            // controller is switched before the move, and the moved pointer keeps the same object,
            // so the controller's pointer stays valid.
            if (m_wholeTimeline && m_wholeTimeline->commandCount() >= m_timeline->commandCount()) {
                m_controller->replaceTimeline(m_wholeTimeline.get());
                m_timeline = std::move(m_wholeTimeline);
            }
        });
        m_reader->start();
    }
    return true;
}
