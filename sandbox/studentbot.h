#pragma once

#include "botscript.h"
#include "wirecodec.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>

class QTcpSocket;
class QTimer;

// A scripted member (a student, or the teacher) that joins a room over TCP like a real client: it
// enters, synchronises until "complete", asks for the online state, then
// plays its script, sending one numbered command at a time and waiting for
// each acknowledgement. It acknowledges every numbered server message.
class StudentBot : public QObject
{
    Q_OBJECT
public:
    explicit StudentBot(const QString &userId, const QString &lessonId, QObject *parent = nullptr);
    ~StudentBot() override;

    // The seat the enter request names: "student"/"S" unless set (a bot in
    // the teacher's seat enters as "teacher"/"T").
    void setSeat(const QString &userType, const QString &plat);

    // Parses the script; false (with errors) when a line is wrong.
    bool setScript(const QString &scriptText, QStringList *errors = nullptr);
    void connectTo(const QHostAddress &address, quint16 tcpPort);
    void disconnectFromServer();

    // Queues one command body (numbered, acknowledged) once entered.
    void sendCommand(const QString &body);

    bool isEntered() const { return m_entered; }
    QString userId() const { return m_userId; }
    QStringList received() const { return m_received; } // every message text, in order
    int currentPage() const { return m_page; }
    QStringList peers() const { return m_peers; } // other users in the room
    int syncRounds() const { return m_syncRounds; }

signals:
    void entered();
    void messageReceived(const QString &text);
    void scriptFinished();
    void disconnected();

private:
    void onReadyRead();
    void handle(const QString &text);
    void sendNow(const QString &sequence, const QString &body, bool system);
    void pump();
    void runNext();
    void addPeer(const QString &userId);
    void perform(const BotAction &action);
    QString trailBody(const QStringList &points) const;

    QString m_userId;
    QString m_lessonId;
    QString m_userType = QStringLiteral("student");
    QString m_plat = QStringLiteral("S");
    QTcpSocket *m_socket;
    QTimer *m_scriptTimer;
    WireCodec::LineSplitter m_splitter;
    QList<BotAction> m_script;
    int m_next = 0;
    QStringList m_queue;
    bool m_waitingAck = false;
    int m_counter = 1;
    QString m_lastReceivedSequence = QStringLiteral("0");
    QString m_includeSelf = QStringLiteral("1");
    bool m_entered = false;
    int m_syncRounds = 0;
    int m_page = 0;
    QString m_color = QStringLiteral("ff6600");
    QStringList m_received;
    QStringList m_peers;
    bool m_awaitingPeer = false;
};
