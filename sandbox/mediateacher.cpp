/*
 * Publishes the demo teacher's test camera and microphone to the relay through two GstMediaEngine
 * instances. One joins the room "QiroThSd" plus the lesson id, and the other joins the room named
 * by the lesson id alone. start fails and undoes both if either engine cannot initialise or join.
 * stop leaves and destroys whichever engines exist, and the destructor calls it.
 */
#include "mediateacher.h"

#include "gstmediaengine.h"

#include <QDebug>

MediaTeacher::MediaTeacher(const Config &config)
    : m_config(config)
{
}

MediaTeacher::~MediaTeacher()
{
    stop();
}

bool MediaTeacher::start()
{
    GstMediaEngine::Config engine;
    engine.relayHost = m_config.relayHost;
    engine.relayPort = m_config.relayPort;
    engine.testDevices = true;
    engine.videoWidth = m_config.width;
    engine.videoHeight = m_config.height;
    // The bitrate is fixed at 300 kbps. The size and the test-pattern speed come from the config.
    engine.videoBitrateKbps = 300;
    engine.testPatternSpeed = m_config.patternSpeed;
    const auto open = [&](const QString &room) {
        auto e = std::make_unique<GstMediaEngine>(engine);
        // A non-zero result from initialize or joinChannel makes open return an empty pointer
        // instead of a half-started engine.
        if (e->initialize(QString()) != 0)
            return std::unique_ptr<GstMediaEngine>();
        e->setDevice(Media::DeviceKind::Camera, QStringLiteral("test-camera"));
        e->setDevice(Media::DeviceKind::Microphone, QStringLiteral("test-microphone"));
        e->enableAudio();
        e->enableVideo();
        if (e->joinChannel(QString(), room, QString(), m_config.teacherId) != 0)
            return std::unique_ptr<GstMediaEngine>();
        return e;
    };
    m_roomA = open(QStringLiteral("QiroThSd") + m_config.lessonId);
    m_roomB = open(m_config.lessonId);
    if (!m_roomA || !m_roomB) {
        qWarning().noquote() << "MediaTeacher::start: the demo teacher cannot publish";
        stop();
        return false;
    }
    return true;
}

void MediaTeacher::stop()
{
    for (auto *engine : {&m_roomA, &m_roomB}) {
        // An engine already reset is skipped, so calling stop again, as the destructor does after
        // a failed start, does nothing more.
        if (*engine)
            (*engine)->leaveChannel();
        engine->reset();
    }
}
