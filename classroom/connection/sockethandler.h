#pragma once

#include "linkevents.h"
#include "linktimings.h"
#include "sequencer.h"
#include "serverswitching.h"
#include "whiteboard/model/documentmap.h"
#include "whiteboard/model/messagemodel.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QTimer;
class StudentData;
class TemporaryParameter;
class ZQTCPSocket;

// The classroom connection: owns the transport, enters the room and
// synchronises after every link-up, acknowledges and de-duplicates received
// messages, applies them to the lesson state and the whiteboard documents and
// reports them through its signals, and sends local commands through a
// numbered queue that keeps one unacknowledged message at a time. Also moves
// to another server address when the link keeps failing.
class SocketHandler : public QObject
{
    Q_OBJECT
public:
    // Where the link stands: no link, enter request sent, synchronising,
    // entered (online state received: the send queue runs).
    enum class LinkPhase { Down, Entering, Synchronising, Entered };

    // Uses the process-wide launch context and lesson values, the product's
    // time limits, and opens the link as soon as the event loop runs.
    explicit SocketHandler(QObject *parent = nullptr);
    // data/params: launch context and live lesson values; openLink: open the
    // first link from the event loop right after construction; startTimers:
    // run the queue pump and the audio-quality report.
    SocketHandler(StudentData *data, TemporaryParameter *params, const LinkTimings &timings,
                  bool openLink = true, bool startTimers = true, QObject *parent = nullptr);
    ~SocketHandler() override;

    // The common send path: applies the command to the documents, optionally
    // redraws, and once the class has started queues it (queued) or sends it
    // at once.
    void sendCommand(const QString &text, bool queued, bool redraw);
    void parseMsg(const QString &sequence, const QString &sender, const QString &body);
    // Applies one whiteboard command and reports what the documents asked for.
    ModelUpdate excuteMsg(const QString &body, const QString &sender);

    // Opens (or re-opens) the link to the current address of the launch
    // context now; the room is entered again once it is up. Does nothing
    // without an address.
    void connectNow();

    // The launch context and live lesson values this connection works with;
    // the board reads them here so both always look at the same ones.
    StudentData *studentData() const { return m_data; }
    TemporaryParameter *parameters() const { return m_params; }

    DocumentMap &documents() { return m_documents; }
    const DocumentMap &documents() const { return m_documents; }
    ZQTCPSocket *transport() const { return m_socket; }
    QString enterRequest() const { return m_enterRequest; }
    QStringList pendingCommands() const { return m_sequencer.pending(); }
    QStringList requeuedCommands() const { return m_sequencer.requeued(); }
    QString lastSent() const { return m_sequencer.lastSent(); }
    int sendCounter() const { return m_sequencer.counter(); }
    bool isReady() const { return m_sequencer.isReady(); }
    LinkPhase phase() const { return m_phase; }
    bool isEntered() const { return m_phase == LinkPhase::Entered; }
    bool isRetryingSlowly() const { return m_retryingSlowly; }
    bool isPageRequestPending() const { return m_pageRequestPending; }
    void setPageRequestPending(bool pending) { m_pageRequestPending = pending; }
    QString includeSelfFlag() const { return m_includeSelf; }
    QMap<QString, QString> brushPermissions() const { return m_brushPermissions; }
    bool isSwitching() const { return m_switch.switching(); }
    int switchAttempts() const { return m_switch.attempts(); }
    int lostLinkCount() const { return m_switch.lostLinkCount(); }

signals:
    void sigEnterOrSync(int sync);
    void sigExitRoomIds(QString ids);
    void sigDroppedRoomIds(QString ids);
    void sigSendUserId(QString userId);
    void sigUserIdExitClassroom(QString userId);
    void sigEnterRoomRequest(QString userId);
    void sigIsCourseWare();
    void sigSendHttpUrl(QString urls);
    void sigStudentEndClass(QString usrid);
    void sigStartClassTimeData(QString times);
    void sigNetworkOnline(bool online);
    void sigChangedWay(QString supplier);
    void sigChangedPage();
    void sigOneStartClass();
    void sigStudentAppversion(bool status);
    void sigCurrentQuestionId(QString planId, QString columnId, QString questionId, double offsetY,
                              bool questionBtnStatus);
    void sigUserIdCameraMicrophone(QString usrid, QString camera, QString microphone);
    void sigAuthtrail(QMap<QString, QString>);
    void sigPointerPosition(double xPoint, double yPoint);
    void sigUsersInRoom(QList<QString> users);
    void sigBrushPermisions(QMap<QString, QString> brushPermisions);
    void sigPagePermisions(QMap<QString, QString> pagePermisions);
    void sigSupplier(QString supplier);
    void sigVideoType(QString videoType);
    void sigDrawPage(MessageModel model);
    void sigDrawLine(QString command);
    void sigEnterFailed();
    void sigAvUrl(QString avType, QString startTime, QString controlType, QString avUrl);
    void autoChangeIpResult(QString autoChangeIpStatus);
    void sigCurrentLessonTimer(int lessonTimer);
    void sigAutoConnectionNetwork();
    void sigAnalysisQuestionAnswer(long lessonId, QString questionId, QString planId, QString columnId);
    void sigOffsetY(double offsetY);
    void sigZoomInOut(double offsetX, double offsetY, double zoomRate);
    void sigPlanChange(long lessonId, long planId, long itemId);
    void sigCurrentColumn(long planId, long columnId);
    void sigIsOpenCorrect(bool isOpenStatus);
    void sigIsOpenAnswer(bool isOpenStatus, QString questionId, QString childQuestionId);
    void sigSynColumn(QString planId, QString columnId);
    void sigSynQuestionStatus(bool status);

public slots:
    void undo();
    void addPage();
    void deletePage();
    void goPage(int pageIndex);
    void picture(QString url, double width, double height);
    void clearScreen();
    void justChangeIp(bool isSuccess);
    void autoChangeIp();
    void readMessage(QString line);
    void sendMessage(QString message);
    void sendMessage();
    void sendAudioQuality();
    // Replays a recorded whiteboard history (a complete "synchronize"
    // message) onto the documents without the link: nothing is acknowledged
    // or sent, and the server's own synchronisation later skips the commands
    // replayed here. A history with commands is replayed once; after the
    // server has synchronised, the server's copy already holds it.
    void replayHistory(const QString &text);

private:
    // True (and forgets it) when sender and body are the next command that
    // the replayed history already applied.
    bool takeReplayed(const QString &sender, const QString &body);
    QString ownId() const;
    // Opens the link to the current address and tells the window so.
    void openLink();
    // Moves the launch context to the server entry after the current address.
    void advanceAddress();
    void retrySlowly();
    // The server left a request of the enter sequence unanswered: the link is
    // treated as dropped, and the room is entered again on the next link.
    void handshakeTimedOut();
    void setPhase(LinkPhase phase);
    void dispatch(const QString &sequence, const QString &sender, const QStringRef &body);
    void emitModelEvents(const ModelUpdate &update);
    void emitCurrentPage();
    // Sends a numbered system request at once and waits for its answer.
    void sendDirectSequenced(const QString &message);
    void requestSynchronisation();

    void handleServer(const QString &command, const QString &sequence, const QJsonValue &content);
    void handleDraw(const QString &command, const QString &body, const QJsonObject &object,
                    const QString &sender);
    void handleAuth(const QString &command, const QJsonObject &content);
    void handleControl(const QString &command, const QString &body, const QJsonValue &content,
                       const QString &sender);
    void handleSynchronize(const QJsonObject &content);
    // One entry of a synchronize answer (a null text: not a text, skipped),
    // and the end of the answer with its "state".
    // entryUtf8/entrySize: the same entry as UTF-8 when the reader has it.
    void applySynchronizeEntry(const QString &entry, const char *entryUtf8 = nullptr, int entrySize = 0);
    // A synchronised entry's body applied to the pages (as excuteMsg).
    void executeSynchronizedBody(const QString &body, const QString &sender, const char *entryUtf8,
                                 int entrySize);
    void finishSynchronize(const QString &state);
    void handleOnlineState(const QJsonValue &content);
    void handleStartClass(const QJsonObject &content);
    void handleDeviceInfos(const QJsonValue &content);
    void handleChangeCmd(const QJsonObject &content);

    StudentData *m_data;
    TemporaryParameter *m_params;
    LinkTimings m_timings;

    DocumentMap m_documents;
    bool m_pageRequestPending = false;
    ZQTCPSocket *m_socket;
    QTimer *m_pumpTimer;
    QTimer *m_audioQualityTimer;
    QTimer *m_handshakeTimer;
    QTimer *m_slowRetryTimer;
    Sequencer m_sequencer;
    LinkPhase m_phase = LinkPhase::Down;
    bool m_retryingSlowly = false;
    QString m_resent;        // the unacknowledged command last sent again
    int m_resendCount = 0;
    static constexpr int kMaxResends = 3;
    QString m_lastReceivedSequence = QStringLiteral("0");
    QString m_syncFrom = QStringLiteral("0");     // where the running synchronisation started
    QString m_inDoubt;            // sent, unacknowledged when the link went: applied by the room or not
    bool m_inDoubtApplied = false; // the synchronisation showed it as the newest own entry
    bool m_startNotAnnounced = false; // the board was reset at the start in the room's history
    QString m_lastReceivedLine;       // holds the last body without a copy
    int m_lastReceivedBodyOffset = 0;
    QElapsedTimer m_clock;
    QString m_enterRequest;
    QMap<QString, QString> m_brushPermissions;
    QString m_includeSelf = QStringLiteral("1");
    AddressSwitchState m_switch;
    bool m_lastSwitchSucceeded = false;
    bool m_historyReplayed = false;
    QList<QPair<QString, QString>> m_replayedHistory; // (sender, body) not yet seen from the server
};
