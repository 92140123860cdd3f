/*
 * Connects the classroom link to the whiteboard model. Each line ZQTCPSocket reads goes through
 * readMessage, which checks the envelope, acknowledges it and drops a repeat. dispatch then sends
 * it by domain to handlers that update m_documents and the shared StudentData/TemporaryParameter
 * and emit signals. Outgoing commands are applied locally first, then queued in m_sequencer, which
 * the pump timer sends one at a time while it waits for each acknowledgement. The link moves from
 * Down through Entering (reLogin) and Synchronising (own enterRoom, synchronize rounds,
 * onlineState) to Entered. Repeated drops walk the server list through AddressSwitchState and,
 * once that gives up, a slow retry timer.
 */
#include "sockethandler.h"

#include "classstartgate.h"
#include "linkcodec.h"
#include "shell/processglobals.h"
#include "messageformat.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/model/commandkind.h"
#include "whiteboard/model/fastjson.h"
#include "whiteboard/model/jsontext.h"
#include "whiteboard/model/trailcommands.h"
#include "zqtcpsocket.h"

#include <QDebug>
#include <QJsonArray>
#include <QMetaType>
#include <QTimer>

#include <cstring>
#include <utility>


namespace {

using JsonText::field;
using JsonText::text;

// The function-local static runs the lambda on the first construction only. Later handlers skip
// the registrations, and C++ makes that one-time initialisation thread-safe.
void registerMetaTypes()
{
    static const bool done = [] {
        registerMessageModelMetaType();
        qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
        qRegisterMetaType<QList<QString>>("QList<QString>");
        return true;
    }();
    Q_UNUSED(done)
}

// The text "1", compared against auth answers and page rights and used as the include-self flag
// while a command is in doubt.
const QString kOne = QStringLiteral("1");

} // namespace

// Uses the process-wide StudentData and TemporaryParameter and default LinkTimings, and both opens
// the link and starts the timers.
SocketHandler::SocketHandler(QObject *parent)
    : SocketHandler(StudentData::instance(), TemporaryParameter::instance(), LinkTimings(), true, true, parent)
{
}

// When openLink is false, no first connect is scheduled. When startTimers is false, the pump and
// audio-quality timers stay stopped until started elsewhere.
SocketHandler::SocketHandler(StudentData *data, TemporaryParameter *params, const LinkTimings &timings, bool openLink,
                             bool startTimers, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_params(params)
    , m_timings(timings)
    , m_socket(nullptr)
    , m_pumpTimer(new QTimer(this))
    , m_audioQualityTimer(new QTimer(this))
    , m_handshakeTimer(new QTimer(this))
    , m_slowRetryTimer(new QTimer(this))
{
    registerMetaTypes();

    // The list is normalised before the socket is built, so the launch address sits last and the
    // first switch moves to a different server.
    m_params->m_serverList =
        ServerSwitching::normaliseServerList(m_params->m_serverList, m_data->m_address, m_data->m_port, m_data->m_udpPort);

    m_socket = new ZQTCPSocket(m_data, m_params, m_timings, this);
    connect(m_socket, &ZQTCPSocket::readMsg, this, &SocketHandler::readMessage);
    // Qt calls slots in the order they were connected, so sigNetworkOnline goes out before
    // justChangeIp reacts to the same report.
    connect(m_socket, &ZQTCPSocket::hasNetConnects, this, &SocketHandler::sigNetworkOnline);
    connect(m_socket, &ZQTCPSocket::hasNetConnects, this, &SocketHandler::justChangeIp);
    // A failed connect goes straight to the next step of the address walk, or to re-arming the
    // slow retry.
    connect(m_socket, &ZQTCPSocket::tcpConnectFail, this, &SocketHandler::autoChangeIp);
    // qOverload picks the parameterless pump; the QString overload sends a text directly.
    connect(m_pumpTimer, &QTimer::timeout, this, qOverload<>(&SocketHandler::sendMessage));
    connect(m_audioQualityTimer, &QTimer::timeout, this, &SocketHandler::sendAudioQuality);
    // This timer is single-shot. setPhase restarts it for each step of the enter sequence, and
    // stops it once the phase is Down or Entered.
    m_handshakeTimer->setSingleShot(true);
    connect(m_handshakeTimer, &QTimer::timeout, this, &SocketHandler::handshakeTimedOut);
    m_slowRetryTimer->setSingleShot(true);
    connect(m_slowRetryTimer, &QTimer::timeout, this, &SocketHandler::retrySlowly);

    // The enter request is built once from the launch data and resent unchanged on every reLogin.
    MessageFormat::EnterFields fields;
    fields.appVersion = m_data->m_appVersion;
    fields.md5Pwd = m_data->m_md5Pwd;
    fields.userId = m_data->m_selfUser.id;
    fields.sysInfo = m_data->m_sysInfo;
    fields.phone = m_data->m_mobileNo;
    fields.lessonId = m_data->m_lessonId;
    fields.deviceInfo = m_data->m_deviceInfo;
    fields.lat = m_data->m_lat;
    fields.lng = m_data->m_lng;
    fields.netType = MessageFormat::networkType();
    fields.userType = LiveRoles::enterUserType(ProcessGlobals::instance().role, *m_data);
    m_enterRequest = MessageFormat::enterRequest(fields);
    // Also kept in the shared parameters.
    m_params->m_enterRoomRequest = m_enterRequest;

    // m_clock measures the time since the last send. sendMessage compares it with ackWaitMs to
    // decide when to resend.
    m_clock.start();
    // Without the pump no queued command would ever leave, and without a
    // first link no lesson could start: both begin with the handler.
    if (startTimers) {
        m_pumpTimer->start(m_timings.pumpMs);
        m_audioQualityTimer->start(m_timings.audioQualityMs);
    }
    // The connect is deferred to the event loop, so the LinkConnecting event that openLink emits
    // reaches slots connected after construction.
    if (openLink)
        QTimer::singleShot(0, this, &SocketHandler::connectNow);
}

SocketHandler::~SocketHandler() = default;

QString SocketHandler::ownId() const
{
    return m_data->m_selfUser.id;
}

void SocketHandler::connectNow()
{
    // Without a launch file there is no server to try; trying "" would only
    // walk the switching rules and end in UDP heartbeats to nowhere.
    if (m_data->m_address.isEmpty()) {
        qDebug() << "SocketHandler::connectNow: no server address, the link is not opened";
        return;
    }
    openLink();
}

void SocketHandler::openLink()
{
    // The student has left: the link stays closed, quietly.
    if (m_socket->isClosedForGood())
        return;
    // Down stops the handshake timer before the new connect begins.
    setPhase(LinkPhase::Down);
    emit sigEnterOrSync(LinkEvents::LinkConnecting);
    m_socket->connectNow();
}

void SocketHandler::setPhase(LinkPhase phase)
{
    m_phase = phase;
    switch (phase) {
    case LinkPhase::Down:
    case LinkPhase::Entered:
        m_handshakeTimer->stop();
        break;
    case LinkPhase::Entering:
    case LinkPhase::Synchronising:
        // Each request of the enter sequence gets the full time for its answer.
        m_handshakeTimer->start(m_timings.handshakeMs);
        break;
    }
}

// Runs when Entering or Synchronising gets no answer within handshakeMs. The phase goes Down
// before dropLink, so no handshake timer stays armed while the socket closes.
void SocketHandler::handshakeTimedOut()
{
    qDebug() << "SocketHandler::handshakeTimedOut: no answer within" << m_timings.handshakeMs
             << "ms while entering; the link is dropped and the room entered again";
    setPhase(LinkPhase::Down);
    m_socket->dropLink();
}

// ---------------------------------------------------------------- receiving

void SocketHandler::readMessage(QString line)
{
    // Yields the sequence, sender, time stamp and the offset at which the body starts in line.
    const MessageFormat::Envelope envelope = MessageFormat::splitEnvelope(line, false);
    if (!envelope.valid) {
        qDebug().noquote() << "SocketHandler::readMessage::error: not an envelope:" << line.left(300);
        return;
    }
    // A synchronisation answer can be very large: the body stays a view
    // into the line, and the line itself is kept for the duplicate check.
    const QStringRef body = line.midRef(envelope.bodyOffset);
    // Sequence "0" marks an unnumbered message. It is neither acknowledged nor checked for
    // repeats.
    if (envelope.sequence != QLatin1String("0")) {
        // The acknowledgement goes out before the repeat test, so a repeat is acknowledged again
        // and only its processing is skipped.
        m_socket->sendMsg(MessageFormat::acknowledgement(envelope.sequence));
        // A repeat means the same number and the same body as the last numbered message. Only that
        // one message is remembered, so a repeat of an older message is processed again.
        if (envelope.sequence == m_lastReceivedSequence
            && body == m_lastReceivedLine.midRef(m_lastReceivedBodyOffset))
            return;
        m_lastReceivedSequence = envelope.sequence;
        m_lastReceivedLine = line;
        m_lastReceivedBodyOffset = envelope.bodyOffset;
    }
    // toLongLong yields 0 for a stamp that is not a number. This value later feeds the playback
    // position in handleStartClass and the avControl time.
    m_params->m_lastServerTime = envelope.timeStamp.toLongLong();
    dispatch(envelope.sequence, envelope.sender, body);
}

// Wraps a QString body as a QStringRef for dispatch. The reference points into body, which
// outlives the call.
void SocketHandler::parseMsg(const QString &sequence, const QString &sender, const QString &body)
{
    dispatch(sequence, sender, QStringRef(&body));
}

void SocketHandler::dispatch(const QString &sequence, const QString &sender, const QStringRef &body)
{
    // Strokes, the bulk of the traffic, and synchronize answers, the largest
    // messages, are read with the fast reader; everything else (and any text
    // it declines) as a JSON tree.
    QByteArray utf8 = body.toUtf8();
    // The head receives domain and command. synchronizeAnswer reads it afresh each time, because
    // the readers below fill it in.
    FastJson::Head head;
    const auto synchronizeAnswer = [&head] {
        return head.domain == QLatin1String("server") && head.command == QLatin1String("synchronize");
    };
    bool headRead = FastJson::readPlainHead(utf8.constData(), utf8.size(), &head);
    if (!headRead || synchronizeAnswer()) {
        // Texts the plain reader leaves, a synchronize answer with its
        // quoted entries above all, are read once for both their head and
        // their entries. Entries are applied as the reader hands them out,
        // once it has checked the whole text.
        QString state;
        // setSynchronising(true) is called once, before the first entry, and not for each entry.
        bool started = false;
        const bool read = FastJson::readSynchronizeUtf8(
            &utf8, &head, &state, [&](const QString &entry, const char *entryUtf8, int entrySize) {
                // The reader may call back before its head shows this is a synchronize answer.
                // Entries of any other text are ignored here.
                if (!synchronizeAnswer())
                    return;
                if (!started)
                    m_documents.setSynchronising(true);
                started = true;
                applySynchronizeEntry(entry, entryUtf8, entrySize);
            });
        // A synchronize answer read this way is finished entirely here. Nothing below runs for it.
        if (read && synchronizeAnswer()) {
            finishSynchronize(state);
            return;
        }
        // The full reader succeeded on another kind of text: its head now counts, and the text
        // goes on to the stroke test and the JSON path.
        if (read) {
            headRead = true;
        } else if (!headRead) {
            // Left to the full reader; the text read in place is spent.
            utf8 = body.toUtf8();
            // Both readers failed on the original bytes, so readHead gets a fresh conversion of
            // the body.
            headRead = FastJson::readHead(utf8.constData(), utf8.size(), &head);
        }
    }
    // Strokes skip the JSON tree. excuteStroke gets the command already read, and sigDrawLine goes
    // out only when the model reports a stroke.
    if (headRead && head.domain == QLatin1String("draw") && CommandKind::isStroke(head.command)) {
        const QString text = body.toString();
        const ModelUpdate update = m_documents.excuteStroke(text, head.command, sender);
        emitModelEvents(update);
        if (update.isStroke)
            emit sigDrawLine(text);
        return;
    }
    // Every other text is parsed as a tree. An Invalid body is logged, and a body that is valid
    // JSON but no object is dropped silently.
    const MessageFormat::Body parsed = MessageFormat::parseBody(body);
    if (parsed.status == MessageFormat::Body::Invalid) {
        qDebug().noquote() << "SocketHandler::parseMsg::error" << parsed.error << body.left(300).toString();
        return;
    }
    if (parsed.status == MessageFormat::Body::NotObject)
        return;

    const QString &domain = parsed.domain;
    const QString &command = parsed.command;
    if (domain == QLatin1String("server"))
        handleServer(command, sequence, parsed.content);
    else if (domain == QLatin1String("draw"))
        handleDraw(command, body.toString(), parsed.object, sender);
    else if (domain == QLatin1String("page")) {
        // A page command re-emits the current page whatever the model's events were.
        emitModelEvents(m_documents.excuteMsg(body.toString(), parsed.object, sender));
        emitCurrentPage();
    } else if (domain == QLatin1String("auth"))
        handleAuth(command, parsed.content.toObject());
    else if (domain == QLatin1String("control"))
        handleControl(command, body.toString(), parsed.content, sender);
    else
        qDebug().noquote() << "SocketHandler::parseMsg: unknown domain" << domain << command;
}

// Applies one body to the model, emits its events and returns the update, so callers can check
// isStroke or dropped.
ModelUpdate SocketHandler::excuteMsg(const QString &body, const QString &sender)
{
    const ModelUpdate update = m_documents.excuteMsg(body, sender);
    emitModelEvents(update);
    return update;
}

void SocketHandler::emitModelEvents(const ModelUpdate &update)
{
    // Events are turned into signals in the order the model produced them.
    for (const ModelEvent &event : update.events) {
        switch (event.type) {
        case ModelEvent::DrawPage:
            emit sigDrawPage(event.page);
            break;
        case ModelEvent::CurrentQuestionId:
            emit sigCurrentQuestionId(event.planId, event.columnId, event.questionId, event.offsetY,
                                      event.questionBtnStatus);
            break;
        case ModelEvent::SynQuestionStatus:
            emit sigSynQuestionStatus(event.status);
            break;
        case ModelEvent::CurrentColumn:
            // toLong yields 0 for ids that are not numbers.
            emit sigCurrentColumn(event.planId.toLong(), event.columnId.toLong());
            break;
        }
    }
}

void SocketHandler::emitCurrentPage()
{
    emit sigDrawPage(m_documents.currentPage());
}

// Skips the queue but tells the sequencer the message is out, so the acknowledgement can be
// matched to it. The clock restarts so the ack wait counts from this send.
void SocketHandler::sendDirectSequenced(const QString &message)
{
    m_sequencer.sentDirect(message);
    m_clock.restart();
    m_socket->sendMsg(message);
}

void SocketHandler::requestSynchronisation()
{
    // The rounds of one synchronisation all ask from where it started: the
    // last numbered message received before it.
    if (m_phase != LinkPhase::Synchronising)
        m_syncFrom = m_lastReceivedSequence;
    setPhase(LinkPhase::Synchronising);
    // With a command in doubt the room's history is to show whether it was
    // applied, so the own entries are asked for too.
    const QString includeSelf = m_inDoubt.isEmpty() ? m_includeSelf : kOne;
    // Each request takes the next number from the sequencer.
    sendDirectSequenced(MessageFormat::synchronizeRequest(m_sequencer.takeNumber(), m_syncFrom, includeSelf));
}

void SocketHandler::handleServer(const QString &command, const QString &sequence, const QJsonValue &content)
{
    const QJsonObject object = content.toObject();
    if (command == QLatin1String("response")) {
        // A "response" is an acknowledgement. Without currentIndex it clears whatever waits; with
        // an index, only a matching waiting message is cleared.
        const QString number = field(object, "currentIndex");
        if (number.isEmpty())
            m_sequencer.acknowledge();
        else if (!m_sequencer.acknowledge(number))
            qDebug() << "SocketHandler::parseMsg: acknowledgement of" << number << "is not for the waiting message, ignored";
    } else if (command == QLatin1String("totalTime")) {
        emit sigCurrentLessonTimer(field(object, "time").toInt());
    } else if (command == QLatin1String("reLogin")) {
        // A command sent but not acknowledged when the link went may have
        // been applied by the room all the same: it is sent again only when
        // the synchronisation shows the room does not have it.
        const QString unacknowledged = m_sequencer.takeUnacknowledged();
        if (!unacknowledged.isEmpty()) {
            m_inDoubt = unacknowledged;
            m_inDoubtApplied = false;
        }
        setPhase(LinkPhase::Entering);
        sendDirectSequenced(m_enterRequest);
    } else if (command == QLatin1String("enterRoom")) {
        const QString userId = field(object, "userId");
        // Only the own enterRoom that arrives unnumbered starts synchronisation. Other users'
        // enterRoom messages only mark them online.
        if (userId == ownId() && sequence == QLatin1String("0")) {
            emit sigEnterOrSync(LinkEvents::Entered);
            requestSynchronisation();
        }
        m_data->setUserOnline(userId);
        const Student *student = m_data->findStudent(userId);
        // A user whose type contains 'A' is announced by id and as the first student entered.
        if (student && student->type.contains(QLatin1Char('A'))) {
            emit sigSendUserId(userId);
            emit sigEnterOrSync(LinkEvents::FirstStudentEntered);
        }
    } else if (command == QLatin1String("synchronize")) {
        handleSynchronize(object);
    } else if (command == QLatin1String("onlineState")) {
        handleOnlineState(content);
    } else if (command == QLatin1String("exitRoom")) {
        const QString userId = field(object, "userId");
        m_data->setUserOffline(userId);
        m_params->m_exitStudentId = userId;
        // When the teacher leaves, the shared started flag is cleared.
        if (userId == m_data->m_teacher.id)
            m_params->m_isStartClass = false;
        emit sigExitRoomIds(userId);
    } else if (command == QLatin1String("changeAudio")) {
        m_params->m_supplier = field(object, "supplier");
        m_params->m_videoFlag = field(object, "videoType");
        emit sigEnterOrSync(LinkEvents::SupplierChanged);
    } else if (command == QLatin1String("enterFailed")) {
        emit sigEnterOrSync(LinkEvents::EnterFailed);
    } else if (command == QLatin1String("startClass")) {
        handleStartClass(object);
    } else if (command == QLatin1String("disconnect")) {
        const QString userId = field(object, "userId");
        m_params->m_droppedUserId = userId;
        emit sigDroppedRoomIds(userId);
    } else if (command == QLatin1String("deviceInfos")) {
        handleDeviceInfos(content);
    } else if (command == QLatin1String("changeCmd")) {
        handleChangeCmd(object);
    } else if (command == QLatin1String("kickOut")) {
        emit sigEnterOrSync(LinkEvents::KickedOut);
    } else if (command == QLatin1String("heartBeat")) {
        // Servers may answer heartbeats; the link being alive is all it says.
    } else {
        qDebug().noquote() << "SocketHandler::parseMsg: unknown server command" << command;
    }
}

// The JSON-tree path for synchronize answers, reached through handleServer. Entries that are not
// strings become null texts, which applySynchronizeEntry logs and skips.
void SocketHandler::handleSynchronize(const QJsonObject &content)
{
    m_documents.setSynchronising(true);
    const QJsonArray commands = content.value(QLatin1String("commands")).toArray();
    for (const QJsonValue &value : commands)
        applySynchronizeEntry(value.isString() ? value.toString() : QString());
    finishSynchronize(field(content, "state"));
}

// utf8 is null on the JSON-tree path. It is set when the fast reader hands out the entry's own
// bytes, with size as their length.
void SocketHandler::applySynchronizeEntry(const QString &entry, const char *utf8, int size)
{
    if (entry.isNull()) {
        qDebug() << "SocketHandler::parseMsg::synchronize: entry is not a text, skipped";
        return;
    }
    const MessageFormat::Envelope envelope = MessageFormat::splitEnvelope(entry);
    if (!envelope.valid) {
        qDebug().noquote() << "SocketHandler::parseMsg::synchronize: not an envelope:" << entry.left(300);
        return;
    }
    // With the entry's UTF-8 at hand (a large answer read in place) the
    // markers are looked for there and its body is read without a second
    // conversion; "#" and the markers are ASCII, so both forms agree.
    const auto containsText = [&](QLatin1String marker) {
        if (!utf8)
            return entry.contains(marker);
        return QByteArray::fromRawData(utf8, size).contains(marker.data());
    };
    // Already applied: replayed from the recorded history before the link was up.
    const bool replayed = takeReplayed(envelope.sender, envelope.body);
    // The substring test is cheap. A start counts only when the parsed body confirms domain
    // "server" and command "startClass" and the model has not started yet.
    if (containsText(QLatin1String("startClass"))) {
        m_params->m_startClassTimelen = envelope.timeStamp;
        const MessageFormat::Body start = MessageFormat::parseBody(envelope.body);
        if (start.domain == QLatin1String("server") && start.command == QLatin1String("startClass")
            && !m_documents.classStarted()) {
            // The lesson started at this point of the room's history: what
            // follows is the lesson's board and stays; the start notice that
            // reaches a late comer afterwards is not a first start any more.
            // A replayed history is already past this point as a whole.
            if (replayed)
                m_documents.markClassStarted();
            else
                m_documents.startClass();
            m_startNotAnnounced = true;
        }
    }
    // Each entry mentioning avControl overwrites the stored setting and its time. The last such
    // entry of the history is what handleStartClass resumes from.
    if (containsText(QLatin1String("avControl"))) {
        m_params->m_mediaControlTime = envelope.timeStamp.toLongLong();
        const QJsonObject av = MessageFormat::parseBody(envelope.body).content.toObject();
        m_params->m_avPlaySetting = {field(av, "avType"), field(av, "startTime"), field(av, "controlType"),
                                     field(av, "avUrl")};
    }
    if (m_documents.initialSyncDone() && envelope.sender == ownId()) {
        // After the first synchronisation every own command is on the pages
        // already; own entries come only to show whether the command in
        // doubt was applied, which then is the newest of them.
        if (!m_inDoubt.isEmpty())
            m_inDoubtApplied = envelope.body == LinkCodec::appendIdSuffix(m_inDoubt, ownId(), m_data->m_lessonId);
        return;
    }
    if (!replayed)
        executeSynchronizedBody(envelope.body, envelope.sender, utf8, size);
}

void SocketHandler::executeSynchronizedBody(const QString &body, const QString &sender, const char *entryUtf8,
                                            int entrySize)
{
    // The body follows the second "#" of the entry (the envelope was valid).
    const char *first = entryUtf8 ? static_cast<const char *>(std::memchr(entryUtf8, '#', size_t(entrySize))) : nullptr;
    const char *second = first ? static_cast<const char *>(
                                     std::memchr(first + 1, '#', size_t(entryUtf8 + entrySize - first - 1)))
                               : nullptr;
    if (!second) {
        excuteMsg(body, sender);
        return;
    }
    // A stroke, nearly every entry, goes straight onto the page, as
    // DocumentMap::excuteMsg would send it.
    const char *bodyUtf8 = second + 1;
    FastJson::Head head;
    // The body bytes run from just after the second '#' to the end of the entry.
    if (FastJson::readHead(bodyUtf8, int(entryUtf8 + entrySize - bodyUtf8), &head)
        && head.domain == QLatin1String("draw") && CommandKind::isStroke(head.command)) {
        emitModelEvents(m_documents.excuteStroke(body, head.command, sender));
        return;
    }
    excuteMsg(body, sender);
}

void SocketHandler::finishSynchronize(const QString &state)
{
    m_documents.setSynchronising(true);
    // Only a complete answer ends the rounds. An unapplied in-doubt command goes back to the front
    // of the queue; an applied one is dropped.
    if (state == QLatin1String("complete")) {
        if (!m_inDoubt.isEmpty()) {
            if (m_inDoubtApplied)
                qDebug().noquote() << "SocketHandler::finishSynchronize: the room has applied" << m_inDoubt.left(80)
                                   << "already; not sent again";
            else
                m_sequencer.putBackFirst(m_inDoubt);
            m_inDoubt.clear();
            m_inDoubtApplied = false;
        }
        // The phase stays Synchronising, which restarts the handshake timer, until the onlineState
        // answer moves it to Entered.
        setPhase(LinkPhase::Synchronising);
        sendDirectSequenced(MessageFormat::onlineStateRequest(m_sequencer.takeNumber()));
        // Later synchronisations leave out own entries, unless a command is in doubt.
        m_includeSelf = QStringLiteral("0");
        m_documents.setInitialSyncDone(true);
        emit sigAuthtrail(m_brushPermissions);
        emitCurrentPage();
        emit sigEnterOrSync(LinkEvents::SyncComplete);
        const QString plan = m_documents.planId();
        const QString column = m_documents.columnId();
        // Plan and column signals go out only when the model knows both ids.
        if (!plan.isEmpty() && !column.isEmpty()) {
            emit sigPlanChange(0, plan.toLong(), column.toLong());
            emit sigCurrentQuestionId(plan, column, m_documents.questionId(), m_documents.offsetY(),
                                      m_documents.questionBtnStatus());
            emit sigCurrentColumn(plan.toLong(), column.toLong());
            emit sigOffsetY(m_documents.offsetY());
        }
    } else {
        // An incomplete answer asks for the next round from the same starting point.
        requestSynchronisation();
    }
    m_documents.setSynchronising(false);
}

// Applies a recorded synchronize message before the room answers. Each applied entry is
// remembered, so the room's first synchronisation skips the same entries in the same order.
void SocketHandler::replayHistory(const QString &text)
{
    if (m_historyReplayed || m_documents.initialSyncDone()) {
        qDebug() << "SocketHandler::replayHistory: history already in place, not replayed again";
        return;
    }
    const MessageFormat::Envelope envelope = MessageFormat::splitEnvelope(text);
    const MessageFormat::Body parsed = envelope.valid ? MessageFormat::parseBody(envelope.body) : MessageFormat::Body();
    if (!envelope.valid || parsed.status != MessageFormat::Body::Object || parsed.command != QLatin1String("synchronize")) {
        qDebug().noquote() << "SocketHandler::replayHistory::error: not a synchronize message:" << text.left(300);
        return;
    }
    const QJsonArray commands = parsed.content.toObject().value(QLatin1String("commands")).toArray();
    // An empty history (none recorded, or its download failed) leaves room
    // for a later, real one.
    m_historyReplayed = !commands.isEmpty();
    m_documents.setSynchronising(true);
    for (const QJsonValue &value : commands) {
        const MessageFormat::Envelope entry = MessageFormat::splitEnvelope(value.toString());
        if (!entry.valid) {
            qDebug().noquote() << "SocketHandler::replayHistory: not an envelope:" << value.toString().left(300);
            continue;
        }
        excuteMsg(entry.body, entry.sender);
        // Only entries with a valid envelope are remembered, in the order they were applied.
        m_replayedHistory.append(qMakePair(entry.sender, entry.body));
    }
    m_documents.setSynchronising(false);
    qDebug() << "SocketHandler::replayHistory:" << m_replayedHistory.size() << "commands";
    emitCurrentPage();
    emit sigEnterOrSync(LinkEvents::SyncComplete);
}

// Example: with replayed entries [A, B] and an answer listing A, B, C, entries A and B are skipped
// and C is applied. If the answer starts with anything other than A, nothing is skipped.
bool SocketHandler::takeReplayed(const QString &sender, const QString &body)
{
    if (m_replayedHistory.isEmpty() || m_replayedHistory.first().first != sender
        || m_replayedHistory.first().second != body)
        return false;
    m_replayedHistory.removeFirst();
    return true;
}

void SocketHandler::handleOnlineState(const QJsonValue &content)
{
    // A list of zero or one ids changes no flags, but still ends the enter sequence below.
    const QJsonArray ids = content.toArray();
    if (ids.size() > 1) {
        // The answer lists everyone in the room: whoever is missing left.
        m_params->m_teacherOnline = false;
        m_params->m_astudentOnline = false;
        for (const QJsonValue &value : ids) {
            const QString userId = text(value);
            m_data->setUserOnline(userId);
            if (userId == m_data->m_teacher.id)
                m_params->m_teacherOnline = true;
            const Student *student = m_data->findStudent(userId);
            if (student && student->type.contains(QLatin1Char('A'))) {
                m_params->m_astudentOnline = true;
                emit sigSendUserId(userId);
            }
        }
        emit sigEnterOrSync(LinkEvents::OnlineState);
        // A user of type "B" also gets the listener event.
        if (m_data->m_selfUser.type == QLatin1String("B"))
            emit sigEnterOrSync(LinkEvents::OnlineStateAsListener);
    }
    // Alone in the room is entered too; otherwise the queue would never run.
    setPhase(LinkPhase::Entered);
}

void SocketHandler::handleStartClass(const QJsonObject &content)
{
    m_params->m_isStartClass = true;
    // Marks the queue ready, so the pump may send again.
    m_sequencer.setReady(true);
    emit sigStartClassTimeData(field(content, "totalTime"));

    AudioVideoPlaySetting &av = m_params->m_avPlaySetting;
    if (av.controlType == QLatin1String("play") && !m_params->m_playbackResumed) {
        // Example: startTime "30", last server time 125000 and control time 95000 give 30 + 30000
        // / 1000 = 60.
        const qint64 position =
            av.startTime.toLongLong() + (m_params->m_lastServerTime - m_params->m_mediaControlTime) / 1000;
        emit sigAvUrl(av.avType, QString::number(position), av.controlType, av.avUrl);
        // Set so the position is resumed once only.
        m_params->m_playbackResumed = true;
    }
    // The first start resets the board, unless the room's history held the
    // start and the board was reset at that point of the synchronisation.
    const bool first = m_documents.startClass();
    // std::exchange reads and clears the flag, so a start found in the history is announced once,
    // here.
    if (first || std::exchange(m_startNotAnnounced, false)) {
        emitCurrentPage();
        emit sigOneStartClass();
    }
}

void SocketHandler::handleDeviceInfos(const QJsonValue &content)
{
    const QJsonArray infos = content.toArray();
    // Every entry's version is stored, even when there are too few entries for the signal.
    for (const QJsonValue &value : infos) {
        const QJsonObject info = value.toObject();
        m_params->m_appVersions.insert(field(info, "userId"), field(info, "appVersion"));
    }
    if (infos.size() < 2)
        return;
    const QStringList parts = field(infos.last().toObject(), "appVersion").split(QLatin1Char('.'));
    // Only the last entry decides. "3.1" gives true, while "2.9" and "3" (a single part) give
    // false.
    emit sigStudentAppversion(parts.size() >= 2 && parts.first().toInt() > 2);
}

void SocketHandler::handleChangeCmd(const QJsonObject &content)
{
    const QString cmd = field(content, "cmd");
    if (cmd == QLatin1String("server")) {
        // Without an address and a usable port there is nowhere to go; keep
        // the link in use.
        const QString address = field(content, "data");
        bool portOk = false;
        const int port = field(content, "port").toInt(&portOk);
        // toInt reports failure for texts that are not numbers. Ports outside 1..65535 are refused
        // as well.
        if (address.isEmpty() || !portOk || port <= 0 || port > 65535) {
            qDebug().noquote() << "SocketHandler::parseMsg: changeCmd server without an address or port, ignored:"
                               << address << field(content, "port");
            return;
        }
        // Only the address and TCP port change. The UDP port stays as it was.
        m_data->m_address = address;
        m_data->m_port = port;
        m_params->m_enterFlag = QStringLiteral("C");
        // Reconnects at once to the new address. This does not go through the switching counters.
        openLink();
    } else if (cmd == QLatin1String("supplier")) {
        emit sigChangedWay(field(content, "data"));
    } else if (cmd == QLatin1String("page")) {
        emit sigChangedPage();
    } else {
        qDebug().noquote() << "SocketHandler::parseMsg: unknown changeCmd" << cmd;
    }
}

void SocketHandler::handleDraw(const QString &command, const QString &body, const QJsonObject &object,
                               const QString &sender)
{
    const QJsonObject content = object.value(QLatin1String("content")).toObject();
    if (command == QLatin1String("questionAnswer")) {
        emit sigAnalysisQuestionAnswer(field(object, "lessonId").toLong(), field(content, "questionId"),
                                       field(content, "planId"), field(content, "columnId"));
    } else if (CommandKind::isAnswerPicture(command)) {
    } else if (CommandKind::isColumnSync(command)) {
        emit sigSynColumn(field(content, "planId"), field(content, "columnId"));
    } else {
        // A stroke goes out as a line. Any other change that was not dropped redraws the current
        // page.
        const ModelUpdate update = m_documents.excuteMsg(body, object, sender);
        emitModelEvents(update);
        if (update.isStroke)
            emit sigDrawLine(body);
        else if (!update.dropped)
            emitCurrentPage();
    }
}

void SocketHandler::handleAuth(const QString &command, const QJsonObject &content)
{
    const QString userId = field(content, "userId");
    const QString auth = field(content, "auth");
    const bool own = userId == ownId();
    if (command == QLatin1String("gotoPageRequest")) {
        m_params->m_pageRequestUserId = userId;
        // Remembers that a page-turn request is waiting.
        m_pageRequestPending = true;
        emit sigSendUserId(userId);
        emit sigEnterOrSync(LinkEvents::PageTurnRequest);
    } else if (command == QLatin1String("exitRequest")) {
        m_params->m_applyExitUserId = userId;
        emit sigSendUserId(userId);
        emit sigEnterOrSync(LinkEvents::LeaveRequest);
    } else if (command == QLatin1String("finishReq")) {
        m_params->m_applyExitUserId = userId;
        emit sigSendUserId(userId);
        emit sigEnterOrSync(LinkEvents::FinishRequest);
    } else if (command == QLatin1String("enterRoomRequest")) {
        m_params->m_enterRoomRequestUserId = userId;
        emit sigSendUserId(userId);
        emit sigEnterOrSync(LinkEvents::EnterRequest);
    } else if (command == QLatin1String("enterRoom")) {
        // Entry decisions for other users are ignored.
        if (!own)
            return;
        if (auth == kOne) {
            m_params->m_isStartClass = true;
            emit sigEnterOrSync(LinkEvents::EntryGranted);
        } else {
            emit sigEnterOrSync(LinkEvents::EntryRefused);
        }
    } else if (command == QLatin1String("control")) {
        m_brushPermissions.insert(userId, auth);
        m_params->m_brushPermissions.insert(userId, auth);
        m_params->m_lastBrushState = auth;
        emit sigAuthtrail(m_brushPermissions);
    } else if (command == QLatin1String("exit")) {
        if (own)
            emit sigEnterOrSync(auth == kOne ? LinkEvents::LeaveGranted : LinkEvents::LeaveRefused);
    } else if (command == QLatin1String("gotoPage")) {
        if (!own)
            return;
        const bool had = m_params->m_userPagePermissions == kOne;
        LinkEvents::Code code = LinkEvents::PageRightRefused;
        // Example: with the old right "1" and auth "0" the result is Withdrawn; with the old right
        // "0" and auth "0" it is Refused. Any auth other than "1" and "0" is also Refused.
        if (auth == kOne)
            code = LinkEvents::PageRightGranted;
        else if (had && auth == QLatin1String("0"))
            code = LinkEvents::PageRightWithdrawn;
        // The new right is stored whatever the outcome.
        m_params->m_userPagePermissions = auth;
        emit sigEnterOrSync(code);
    } else {
        qDebug().noquote() << "SocketHandler::parseMsg: unknown auth command" << command;
    }
}

void SocketHandler::handleControl(const QString &command, const QString &body, const QJsonValue &content,
                                  const QString &sender)
{
    const QJsonObject object = content.toObject();
    // Commands are matched by contained word, and the first word found wins.
    const auto has = [&command](const char *word) { return command.contains(QLatin1String(word)); };
    if (has("magicface")) {
        // magicface content must be a plain string. An object or an empty text sends nothing.
        const QString url = content.isString() ? content.toString() : QString();
        if (!url.isEmpty())
            emit sigSendHttpUrl(url);
    } else if (has("finishClass")) {
        m_params->m_lessonFinished = true;
        emit sigStudentEndClass(sender);
    } else if (has("settinginfo")) {
        const QString userId = field(object, "userId");
        const QJsonObject infos = object.value(QLatin1String("infos")).toObject();
        const QString camera = field(infos, "camera");
        const QString microphone = field(infos, "microphone");
        if (field(infos, "ishideapp") == kOne) {
            emit sigSendUserId(userId);
            emit sigEnterOrSync(LinkEvents::AppHidden);
        }
        m_data->setUserDeviceStates(userId, camera, microphone);
        emit sigUserIdCameraMicrophone(userId, camera, microphone);
        emit sigEnterOrSync(LinkEvents::DeviceStateChanged);
    } else if (has("avControl")) {
        const AudioVideoPlaySetting av{field(object, "avType"), field(object, "startTime"),
                                       field(object, "controlType"), field(object, "avUrl")};
        m_params->m_avPlaySetting = av;
        // The control's time is the stamp of the message that carries it.
        m_params->m_mediaControlTime = m_params->m_lastServerTime;
        emit sigAvUrl(av.avType, av.startTime, av.controlType, av.avUrl);
    } else if (has("cursor")) {
        bool xOk = false;
        bool yOk = false;
        const double x = JsonText::number(field(object, "X"), &xOk);
        const double y = JsonText::number(field(object, "Y"), &yOk);
        // Positions end up as pixels; what is no finite number goes no further.
        if (!xOk || !yOk) {
            qDebug().noquote() << "SocketHandler::parseMsg::error: cursor position is no number:" << body.left(300);
            return;
        }
        emit sigPointerPosition(x, y);
    } else if (has("zoomInOut")) {
        bool ok = false;
        const double offsetY = JsonText::number(field(object, "offsetY"), &ok);
        if (!ok) {
            qDebug().noquote() << "SocketHandler::parseMsg::error: scroll offset is no number:" << body.left(300);
            return;
        }
        // The page keeps its scroll offset, so a later page report carries it.
        excuteMsg(body, sender);
        emit sigZoomInOut(0, offsetY, 1.0);
        emit sigOffsetY(offsetY);
    } else if (has("closeAnswerParsing")) {
        emit sigIsOpenAnswer(false, field(object, "questionId"), field(object, "childQuestionId"));
    } else if (has("openAnswerParsing")) {
        emit sigIsOpenAnswer(true, field(object, "questionId"), field(object, "childQuestionId"));
    } else if (has("openCorrect")) {
        emit sigIsOpenCorrect(true);
    } else if (has("closeCorrect")) {
        emit sigIsOpenCorrect(false);
    } else {
        qDebug().noquote() << "SocketHandler::parseMsg: unknown control command" << command;
    }
}

// ------------------------------------------------------------------ sending

void SocketHandler::sendCommand(const QString &text, bool queued, bool redraw)
{
    // The model prepares the text first. Only texts starting with '{' are applied locally, under
    // the own id.
    const QString command = m_documents.prepareLocalCommand(text);
    // Texts with a number or system prefix ("0#...", "SYSTEM{...") are not
    // whiteboard commands.
    if (command.startsWith(QLatin1Char('{')))
        excuteMsg(command, ownId());
    if (redraw) {
        // With no pages there is nothing to redraw, and the command is neither queued nor sent.
        if (m_documents.pageCount() == 0) {
            emit sigEnterOrSync(LinkEvents::NoPages);
            return;
        }
        emitCurrentPage();
    }
    // Before the class has started the board is the user's own; only what
    // starts the lesson and the answers someone waits for go out.
    if (!m_documents.classStarted() && !ClassStartGate::leavesBeforeStart(command))
        return;
    // Queued texts wait for the pump and their acknowledgement. Direct texts go out at once with
    // no acknowledgement tracking.
    if (queued)
        m_sequencer.enqueue(command);
    else
        m_socket->sendMsg(command);
}

void SocketHandler::sendMessage()
{
    // The sequencer is not ready while a sent message waits for its acknowledgement. Then the only
    // action is the timed resend below.
    if (!m_sequencer.isReady()) {
        if (m_clock.elapsed() > m_timings.ackWaitMs) {
            m_clock.restart();
            // An acknowledgement lost on a live link (a datagram) would stop
            // the queue for good. The same text with the same number again:
            // the server acknowledges a duplicate without applying it twice.
            const QString unacknowledged = m_sequencer.unacknowledged();
            if (isEntered() && !unacknowledged.isEmpty()) {
                // The count belongs to one text. When a different text is waiting, the count
                // starts again from zero.
                if (unacknowledged != m_resent) {
                    m_resent = unacknowledged;
                    m_resendCount = 0;
                }
                // Each timeout counts one resend. The timeout after kMaxResends resends drops the
                // link instead of sending again.
                if (++m_resendCount > kMaxResends) {
                    // The server no longer answers this link as a member (a
                    // datagram link it has forgotten): enter afresh.
                    qDebug() << "SocketHandler::sendMessage: still no acknowledgement after" << kMaxResends
                             << "resends; the link is dropped and the room entered again";
                    m_resendCount = 0;
                    setPhase(LinkPhase::Down);
                    m_socket->dropLink();
                    return;
                }
                qDebug() << "SocketHandler::sendMessage: no acknowledgement within" << m_timings.ackWaitMs
                         << "ms, sent again:" << unacknowledged.left(80);
                m_socket->sendMsg(unacknowledged);
            }
        }
        return;
    }
    // Ready, but the room is not entered yet: the queue holds.
    if (!isEntered())
        return;
    const QString message = m_sequencer.takeNext();
    if (message.isEmpty())
        return;
    // The clock starts the ack wait for this message.
    m_clock.restart();
    m_socket->sendMsg(message);
}

// Sends the text as given, bypassing the model, the start gate and the sequencer.
void SocketHandler::sendMessage(QString message)
{
    m_socket->sendMsg(message);
}

void SocketHandler::sendAudioQuality()
{
    for (auto it = m_params->m_audioStatistics.cbegin(); it != m_params->m_audioStatistics.cend(); ++it) {
        const QStringList parts = it.value().split(QLatin1Char(','));
        // Each value must be "quality,delay,lost": "4,120,0" gives quality 4, delay 120 and lost
        // 0. Any other shape is skipped.
        if (parts.size() != 3)
            continue;
        MessageFormat::AudioQuality report;
        report.userId = it.key();
        report.quality = parts.at(0);
        report.delay = parts.at(1);
        report.lost = parts.at(2);
        report.bitrate = m_params->m_bitRate;
        report.supplier = m_params->m_supplier;
        report.videoType = m_params->m_videoFlag;
        m_socket->sendMsg(MessageFormat::audioQuality(report));
    }
}

// ------------------------------------------------------- local page commands

void SocketHandler::undo()
{
    // Each local page command below is built for the current page, queued and redrawn through
    // sendCommand.
    sendCommand(TrailCommands::undoCommand(m_documents.currentPageIndex()), true, true);
}

void SocketHandler::addPage()
{
    sendCommand(TrailCommands::addPageCommand(m_documents.currentPageIndex()), true, true);
}

void SocketHandler::deletePage()
{
    // Courseware pages cannot be deleted, and nothing is sent.
    if (m_documents.currentPageIsCourseware()) {
        emit sigEnterOrSync(LinkEvents::PageNotDeletable);
        return;
    }
    sendCommand(TrailCommands::deletePageCommand(m_documents.currentPageIndex()), true, true);
}

void SocketHandler::goPage(int pageIndex)
{
    // Once the class has started, the page change goes to the room, and an invalid index is
    // ignored. Before that, only the local view changes.
    if (m_params->m_isStartClass) {
        if (m_documents.isValidPageIndex(pageIndex))
            sendCommand(TrailCommands::gotoPageCommand(pageIndex), true, true);
        return;
    }
    emitModelEvents(m_documents.goPageLocally(pageIndex));
}

void SocketHandler::picture(QString url, double width, double height)
{
    sendCommand(TrailCommands::pictureCommand(m_documents.currentPageIndex(), url, width, height), true, true);
}

void SocketHandler::clearScreen()
{
    sendCommand(TrailCommands::clearCommand(m_documents.currentPageIndex()), true, true);
}

// ------------------------------------------------------- address switching

void SocketHandler::justChangeIp(bool isSuccess)
{
    // A link that comes up clears the wait for any acknowledgement lost with the old link.
    if (isSuccess)
        m_sequencer.setReady(true);
    if (m_params->m_lessonFinished) {
        qDebug() << "===SocketHandler::justChangeIp===";
        return;
    }
    qDebug() << "justChangeIp(bool isSuccess)" << isSuccess << m_switch.switching() << m_lastSwitchSucceeded;
    if (isSuccess) {
        m_slowRetryTimer->stop();
        m_retryingSlowly = false;
        emit sigEnterOrSync(LinkEvents::LinkUp);
    } else {
        qDebug() << "掉线重连判断ing";
        // Nothing leaves the queue until the room is entered again.
        setPhase(LinkPhase::Down);
        emit sigEnterOrSync(LinkEvents::LinkLost);
        // linkLost counts this drop. The third drop while no switch runs starts one.
        if (m_switch.linkLost()) {
            emit autoChangeIpResult(QStringLiteral("showAutoChangeIpview"));
            m_params->m_enterFlag = QStringLiteral("C");
            // The switch runs once the transport has finished with this drop:
            // run from inside it, the transport would afterwards stop the new
            // link's heartbeat and arm its own reconnect against it. The
            // switch ends when a link comes up or the walk gives up.
            QMetaObject::invokeMethod(this, &SocketHandler::autoChangeIp, Qt::QueuedConnection);
            return;
        }
    }
    // A failure while a switch runs also reaches here and ends it, marked unsuccessful. A drop
    // that starts no switch and finds none running is reported through sigAutoConnectionNetwork.
    if (m_switch.finish()) {
        if (isSuccess)
            emit autoChangeIpResult(QStringLiteral("autoChangeIpSuccess"));
        m_lastSwitchSucceeded = isSuccess;
    } else {
        emit sigAutoConnectionNetwork();
    }
}

// Example: list [B, C, A] at address A moves to B, and at C moves to A. An address not in the list
// leaves address and ports as they are.
void SocketHandler::advanceAddress()
{
    const QList<QVariantMap> &servers = m_params->m_serverList;
    const int next = ServerSwitching::nextServerIndex(servers, m_data->m_address);
    if (next < 0)
        return;
    const QVariantMap &entry = servers.at(next);
    m_data->m_address = entry.value(QStringLiteral("ip")).toString();
    m_data->m_port = entry.value(QStringLiteral("port")).toInt();
    m_data->m_udpPort = entry.value(QStringLiteral("udpPort")).toInt();
}

void SocketHandler::autoChangeIp()
{
    if (m_params->m_lessonFinished)
        return;
    // The transport is reset with the protocol now in use, before any flip below.
    m_socket->resetDisConnect(m_data->m_socketFlag);
    if (m_retryingSlowly) {
        // A slow retry failed: the next address at the next tick.
        m_slowRetryTimer->start(m_timings.slowRetryMs);
        return;
    }
    const QList<QVariantMap> &servers = m_params->m_serverList;
    if (servers.isEmpty()) {
        m_switch.cancel();
        emit autoChangeIpResult(QStringLiteral("autoChangeIpFail"));
        return;
    }
    // The address moves before the attempt is counted, so the first attempt already goes to a
    // different server.
    advanceAddress();
    // Example with three servers: attempts one to three use the current protocol, the fourth flips
    // it, and after six the walk gives up and continues slowly.
    switch (m_switch.nextAttempt(servers.size())) {
    case AddressSwitchState::Attempt::Fail:
        emit autoChangeIpResult(QStringLiteral("autoChangeIpFail"));
        // A server that comes back must still be found: keep walking the
        // list, slowly, until a link comes up.
        m_retryingSlowly = true;
        emit sigEnterOrSync(LinkEvents::LinkRetryingSlowly);
        m_slowRetryTimer->start(m_timings.slowRetryMs);
        return;
    case AddressSwitchState::Attempt::ConnectWithOtherProtocol:
        // The flipped protocol stays for every later attempt.
        m_data->m_socketFlag = !m_data->m_socketFlag;
        break;
    case AddressSwitchState::Attempt::Connect:
        break;
    }
    openLink();
}

// Each tick tries the next address. A failure reported through tcpConnectFail arms the next tick
// in autoChangeIp. A link that comes up clears m_retryingSlowly in justChangeIp, and later ticks
// then do nothing.
void SocketHandler::retrySlowly()
{
    if (!m_retryingSlowly || m_params->m_lessonFinished)
        return;
    m_socket->resetDisConnect(m_data->m_socketFlag);
    advanceAddress();
    emit sigEnterOrSync(LinkEvents::LinkRetryingSlowly);
    openLink();
}
