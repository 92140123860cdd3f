#pragma once

#include <QString>
#include <memory>

class GstMediaEngine;

// The demo teacher's camera and microphone: a moving test pattern and a tone,
// published into both media rooms of the demo lesson ("QiroThSd" + lesson id
// and the lesson id), so the classroom shows and hears the teacher whichever
// supplier is in use.
class MediaTeacher
{
public:
    struct Config
    {
        QString relayHost = QStringLiteral("127.0.0.1");
        quint16 relayPort = 0;
        QString lessonId;
        unsigned int teacherId = 0;
        int width = 320;
        int height = 240;
        int patternSpeed = 2;
    };

    explicit MediaTeacher(const Config &config);
    ~MediaTeacher();

    bool start();
    void stop();

private:
    Config m_config;
    std::unique_ptr<GstMediaEngine> m_roomA;
    std::unique_ptr<GstMediaEngine> m_roomB;
};
