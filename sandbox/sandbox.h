#pragma once

#include "classroomserver.h"
#include "demodata.h"
#include "mediarelay.h"
#include "studentbot.h"
#include "webservice.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <memory>

// The whole sandbox in one object: demo data, web service and classroom
// server, wired together (the server list names the classroom listeners,
// the demo room holds the recorded trail). Tests start it in-process on
// ephemeral ports; the `sandbox` program is a thin command line around it.
class Sandbox : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        quint16 httpPort = 0;   // 0 = any free port
        quint16 tcpPort = 0;
        quint16 udpPort = 0;
        QList<QHostAddress> extraAddresses; // more classroom listeners, e.g. 127.0.0.2
        int syncBatchSize = 20;
        bool seedDemoRoom = true; // the demo lesson's room starts with the recorded trail
        bool mediaRelay = true;   // the media relay (UDP, port in the environment file)
        bool mediaTeacher = false; // the demo teacher publishes a test pattern and a tone
    };

    explicit Sandbox(QObject *parent = nullptr);
    ~Sandbox() override;

    bool start(const Options &options);
    bool start() { return start(Options()); }
    void stop();

    DemoData *data() const { return m_data.get(); }
    WebService *web() const { return m_web; }
    ClassroomServer *classroom() const { return m_classroom; }
    MediaRelay *mediaRelay() const { return m_mediaRelay; }

    quint16 httpPort() const;
    quint16 tcpPort() const;  // of the first classroom listener
    quint16 udpPort() const;
    // "SANDBOX READY http=<port> tcp=<port> udp=<port>"
    QString readyLine() const;

    // Another classroom listener (same rooms); the server list grows with it.
    int addClassroomListener(const QHostAddress &address, quint16 tcpPort = 0, quint16 udpPort = 0);
    void setRefusal(int listenerIndex, ClassroomServer::Refusal refusal);

    // The environment file the programs read beside their executable.
    bool writeEnvironment(const QString &path, QString *error = nullptr) const;
    // "courware.ini" for `classroom` in dir: the demo lesson, "###", the user document.
    bool writeLaunch(const QString &dir, QString *error = nullptr, int socketFlag = 1) const;
    QString launchText(int socketFlag = 1) const;

    // A student bot in the demo room, connected to the first listener.
    StudentBot *startBot(const QString &scriptText, QStringList *errors = nullptr);
    // The demo lesson's teacher as a scripted member of the room.
    StudentBot *startTeacherBot(const QString &scriptText, QStringList *errors = nullptr);

private:
    StudentBot *startMemberBot(StudentBot *bot, const QString &scriptText, QStringList *errors);
    void publishServerList();
    bool startMedia(bool withTeacher);

    std::unique_ptr<DemoData> m_data;
    WebService *m_web = nullptr;
    ClassroomServer *m_classroom = nullptr;
    MediaRelay *m_mediaRelay = nullptr;
    std::unique_ptr<class MediaTeacher> m_mediaTeacher;
};
