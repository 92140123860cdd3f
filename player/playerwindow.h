#pragma once

#include "playerarguments.h"

#include <QObject>
#include <memory>

class QQmlApplicationEngine;
class ReplayController;
class Timeline;
class VoiceTrack;

// Opens a recorded lesson from the lobby's replay folder and shows the replay window.
class PlayerWindow : public QObject
{
    Q_OBJECT
public:
    explicit PlayerWindow(const PlayerArguments &arguments, QObject *parent = nullptr);
    ~PlayerWindow() override;

    // Reads the trail and the voice and loads the window; false with *error
    // when the trail cannot be read or holds no command.
    bool open(QString *error);
    ReplayController *controller() const { return m_controller; }

private:
    PlayerArguments m_arguments;
    std::unique_ptr<Timeline> m_timeline;
    std::unique_ptr<Timeline> m_wholeTimeline;   // read on a worker while the start is shown
    class QThread *m_reader = nullptr;
    VoiceTrack *m_voice = nullptr;
    ReplayController *m_controller = nullptr;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
