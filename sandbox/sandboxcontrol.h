#pragma once

#include <QObject>
#include <QString>

class Sandbox;
class QSocketNotifier;

// Orders to a running sandbox, one per line, for end-to-end tests that start
// the `sandbox` program and play the teacher and the room: each line read is
// carried out and answered with one line "CONTROL <order> <answer>".
//
//   start-class [lesson]      the teacher starts the lesson
//   finish-class [lesson]     the teacher ends it
//   supplier <1|2>            every member is ordered to that media supplier
//   move <user> <addr> <port> the user's link is ordered to another server
//   history [lesson]          the room's history: [{"sender","body"}] on one line
//   members [lesson]          the room's members: [ids]
//   relay                     the media relay's rooms: {"room":[uids]}
//   media-from <uid>          how many media datagrams that uid sent to the relay
//
// The lesson defaults to the demo lesson. Unknown orders answer "error".
class SandboxControl : public QObject
{
    Q_OBJECT
public:
    SandboxControl(Sandbox *sandbox, QObject *parent = nullptr);

    // Reads orders from a file descriptor (standard input in the program).
    void listen(int fd);
    // Carries out one order and returns its answer (without the prefix).
    QString execute(const QString &line);

signals:
    void answered(const QString &line); // "CONTROL <order> <answer>"

private:
    void onReadable();

    Sandbox *m_sandbox;
    QSocketNotifier *m_notifier = nullptr;
    int m_fd = -1;
    QByteArray m_buffer;
};
