/*
 * Drives the lobby's lesson screens: the schedule and list queries run as blocking form POSTs
 * through the HTTP client, while entering a class and preparing a replay start with an
 * asynchronous signed POST whose reply comes back to a result slot. Entering chains getEnterClass,
 * getEnterClassresult, lookUpCloudServer and launchLiveClassroom, which picks the classroom
 * server, writes a launch file into the temp directory and starts the classroom program; a
 * single-shot timer reports an entry that gets no answer. A replay fetches the trail list, checks
 * every file name, downloads the trail and voice files into a per-lesson folder and starts the
 * player, with m_replayRunning keeping a second request out meanwhile.
 */
#include "zqlessonmanageradapter.h"

#include "lessonlaunch.h"
#include "lobbycrypto.h"
#include "lobbyglobals.h"
#include "outsideprogram.h"
#include "platform.h"
#include "safefilename.h"
#include "zqhttpclient.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTime>
#include <QTimer>

namespace {

// Sent as the entry request's app-key parameter.
constexpr const char *kEnterAppKey = "5f91aa8b7a903b381a7b9a86";
// Classroom ports used with the fallback server address.
constexpr const char *kFallbackPort = "5122";
constexpr const char *kFallbackUdpPort = "5120";

// Latin-1 conversion for the ASCII literals used as keys and paths.
QString str(const char *text)
{
    return QString::fromLatin1(text);
}

// An empty, invalid or non-object body gives an empty object, so a failed request yields {} rather
// than an error.
QJsonObject parseObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Strings and numbers both become plain decimal text: "0042" gives "42", and a non-numeric string
// gives "0".
QString decimal(const QJsonValue &value)
{
    if (value.isString())
        return QString::number(value.toString().toLongLong());
    return QString::number(value.toVariant().toLongLong());
}

// Reads a finished asynchronous reply and releases it and its manager.
QByteArray takeBody(QNetworkReply *reply)
{
    if (!reply)
        return {};
    // A failed reply gives an empty body, which the callers treat as no answer.
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    if (reply->error() != QNetworkReply::NoError)
        qDebug() << "ZQLessonManagerAdapter: request failed" << reply->url().path() << reply->error();
    reply->deleteLater();
    // The manager is the one postSignedAsync created for this request; it is released together
    // with its reply.
    if (reply->manager())
        reply->manager()->deleteLater();
    return body;
}

} // namespace

ZQLessonManagerAdapter::ZQLessonManagerAdapter(QObject *parent)
    : ZQLessonManagerAdapter(nullptr, 15000, parent)
{
}

// A null client means the shared instance; the default constructor passes 15000 ms as the entry
// timeout.
ZQLessonManagerAdapter::ZQLessonManagerAdapter(ZQHttpClient *client, int enterTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_client(client ? client : ZQHttpClient::instance())
    , m_enterTimer(new QTimer(this))
{
    m_enterTimer->setSingleShot(true);
    m_enterTimer->setInterval(enterTimeoutMs);
    connect(m_enterTimer, &QTimer::timeout, this, &ZQLessonManagerAdapter::enterClassTimerOut);
    // Every postForm time-out of m_client is re-emitted as requestTimerOut, whoever started the
    // request.
    connect(m_client, &ZQHttpClient::onTimerOut, this, &ZQLessonManagerAdapter::requestTimerOut);
}

void ZQLessonManagerAdapter::setLessonType(const QString &type)
{
    if (type == m_lessonType)
        return;
    m_lessonType = type;
    emit lessonTypeChanged();
}

void ZQLessonManagerAdapter::setUserType(bool isStuUser)
{
    // The global is written before the equality check so it follows every call, while the signal
    // fires only on a change.
    LobbyGlobals::instance().isStudent = isStuUser;
    if (isStuUser == m_isStuUser)
        return;
    m_isStuUser = isStuUser;
    emit isStuUserChanged();
}

void ZQLessonManagerAdapter::getStudentLessonInfo(QString dateTime)
{
    // Schedule queries ask for API version 3.0; a failed request emits an empty object, and
    // lodingFinished is emitted either way so the screen stops waiting.
    Signing::Params params = ZQHttpClient::commonParams(str("3.0"));
    params.insert(str("queryDate"), dateTime);
    ZQHttpClient::addSign(params);
    emit studentLessonInfoChanged(parseObject(m_client->postForm(str("/lesson/getStuLessonSchedule"), params)));
    emit lodingFinished();
}

void ZQLessonManagerAdapter::getStudentLessonListInfo(QJsonObject data)
{
    // Through toVariant, numeric JSON values also arrive as text; a missing key gives an empty
    // string.
    const auto text = [&data](const char *key) { return data.value(QLatin1String(key)).toVariant().toString(); };
    Signing::Params params = ZQHttpClient::commonParams(str("3.0"));
    params.insert(str("keywords"), text("keywords"));
    // A missing or non-numeric page value becomes "0".
    params.insert(str("pageIndex"), QString::number(data.value(QLatin1String("pageIndex")).toVariant().toInt()));
    params.insert(str("pageSize"), QString::number(data.value(QLatin1String("pageSize")).toVariant().toInt()));
    params.insert(str("querySubject"), text("querySubject"));
    // Dates change separators, e.g. "YYYY-MM-DD" becomes "YYYY/MM/DD".
    params.insert(str("queryStartDate"), text("queryStartDate").replace(QLatin1Char('-'), QLatin1Char('/')));
    params.insert(str("queryEndDate"), text("queryEndDate").replace(QLatin1Char('-'), QLatin1Char('/')));
    params.insert(str("queryStatus"), text("queryStatus"));
    params.insert(str("queryPeriod"), text("queryPeriod"));
    params.insert(str("userId"), LobbyGlobals::instance().userId);
    ZQHttpClient::addSign(params);
    const QJsonObject answer = parseObject(m_client->postForm(str("/lesson/getStuLesson"), params));
    emit studentLesonListInfoChanged(answer.value(QLatin1String("data")).toObject());
    emit lodingFinished();
}

// ------------------------------------------------------------------ entering

void ZQLessonManagerAdapter::getEnterClass(QString lessonId)
{
    const LobbyGlobals &globals = LobbyGlobals::instance();
    Signing::Params params = ZQHttpClient::commonParams();
    params.insert(str("lessonId"), lessonId);
    params.insert(str("userId"), globals.userId);
    params.insert(str("sysInfo"), str("WIN"));
    params.insert(str("deviceInfo"), str("1"));
    params.insert(str("appSource"), str("QIRO"));
    params.insert(str("umengAppKey"), str(kEnterAppKey));
    // The trailing "?" is needed because postSignedAsync appends the parameter text directly to
    // the path.
    QNetworkAccessManager *manager = m_client->postSignedAsync(str("/lesson/enterClass?"), params);
    connect(manager, &QNetworkAccessManager::finished, this, &ZQLessonManagerAdapter::getEnterClassresult);
    // Started once the request is sent; getEnterClassresult stops it only when a non-empty answer
    // arrives.
    m_enterTimer->start();
}

void ZQLessonManagerAdapter::enterClassTimerOut()
{
    qDebug() << "ZQLessonManagerAdapter::enterClassTimerOut";
    emit requestTimerOut();
}

void ZQLessonManagerAdapter::getEnterClassresult(QNetworkReply *reply)
{
    const QByteArray body = takeBody(reply);
    // No answer refreshes the lesson list and starts nothing.
    if (body.isEmpty()) {
        emit lessonlistRenewSignal();
        return;
    }
    m_enterTimer->stop();
    m_startFailed = false;
    const QJsonObject answer = parseObject(body);
    // Both keys must be present and are compared case-insensitively: {"result": "Success",
    // "message": "success"} passes, while any other message is shown to the user.
    const bool ok = answer.contains(QLatin1String("result")) && answer.contains(QLatin1String("message"))
                    && answer.value(QLatin1String("result")).toString().toLower() == QLatin1String("success")
                    && answer.value(QLatin1String("message")).toString().toUpper() == QLatin1String("SUCCESS");
    if (!ok) {
        // A refused entry starts nothing: the user reads the service's reason.
        m_startFailed = true;
        emit sigMessageBoxInfo(answer.value(QLatin1String("message")).toString());
        qDebug().noquote() << "ZQLessonManagerAdapter::getEnterClassresult failed." << QString::fromUtf8(body);
        return;
    }
    // Kept for the launch file written by launchLiveClassroom.
    m_lessonAnswer = answer;
    // A non-student may only join once data.startFlag is 1; otherwise the list is refreshed and a
    // tip is shown.
    if (!LobbyGlobals::instance().isStudent
        && answer.value(QLatin1String("data")).toObject().value(QLatin1String("startFlag")).toVariant().toInt() != 1) {
        emit lessonlistRenewSignal();
        emit showEnterRoomStatusTips(QStringLiteral("还未开始上课，暂时无法旁听"));
        return;
    }
    lookUpCloudServer();
}

void ZQLessonManagerAdapter::lookUpCloudServer()
{
    Signing::Params params = ZQHttpClient::commonParams();
    // insert replaces the common appVersion, so this request is signed with "2.4".
    params.insert(str("appVersion"), str("2.4"));
    ZQHttpClient::addSign(params);
    const QByteArray body = m_client->postForm(str("/server/getCloudServerIp"), params);
    if (body.isEmpty()) {
        emit lessonlistRenewSignal();
        return;
    }
    const QJsonObject answer = parseObject(body);
    // An answer without data ends the entry here, without launching.
    if (!answer.contains(QLatin1String("data"))) {
        qDebug().noquote() << "ZQLessonManagerAdapter::lookUpCloudServer: no data" << QString::fromUtf8(body);
        return;
    }
    const QJsonObject data = answer.value(QLatin1String("data")).toObject();
    // Missing ports become "0".
    m_port = QString::number(data.value(QLatin1String("port")).toVariant().toInt());
    m_udpPort = QString::number(data.value(QLatin1String("udpPort")).toVariant().toInt());
    m_address = data.value(QLatin1String("ip")).toString();
    const int type = data.value(QLatin1String("type")).toVariant().toInt();
    // type 2: the address is used as given and also stored in stuconfig.ini in the temp directory;
    // type 1: the address is a name to resolve through HTTP-DNS; any other type uses the
    // installation's fallback server.
    if (type == 2) {
        QSettings ini(Platform::tempDirectory() + str("stuconfig.ini"), QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        ini.setValue(str("SelectItem/ipitem"), m_address);
        ini.sync();
    } else if (type == 1) {
        // The name is sent DES-encrypted as hex, and LobbyCrypto::resolvedAddress turns the
        // resolver's answer into an address, empty when none is usable.
        const QString url = m_client->httpDnsBase() + QStringLiteral("/d?dn=%1&id=191&ttl=1")
                                                          .arg(ZQHttpClient::desEncryptHex(m_address));
        const QByteArray resolved = m_client->plainGet(url);
        const QString address = LobbyCrypto::resolvedAddress(resolved);
        qDebug() << "ZQLessonManagerAdapter::lookUpCloudServer: HTTP-DNS" << m_address << "->" << address;
        if (address.isEmpty()) {
            // No usable answer: the installation's own server, with its own
            // ports (the cloud server's belong to the host that was not found).
            const QString host = m_address;
            useFallbackServer();
            qDebug().noquote() << QStringLiteral("ZQLessonManagerAdapter::lookUpCloudServer: HTTP-DNS gave no address for %1, "
                                                 "using the fallback classroom server %2 ports %3/%4")
                                      .arg(host, m_address, m_port, m_udpPort);
        } else {
            m_address = address;
        }
    } else {
        useFallbackServer();
    }
    // Every type reaches the launch, with the resolved, given or fallback address.
    launchLiveClassroom();
}

void ZQLessonManagerAdapter::useFallbackServer()
{
    // The host comes from the Outside group of the environment file, already read by the baseUrl
    // call of the preceding request; the two ports are fixed.
    m_address = m_client->fallbackClassroomAddress();
    m_port = str(kFallbackPort);
    m_udpPort = str(kFallbackUdpPort);
}

void ZQLessonManagerAdapter::launchLiveClassroom()
{
    const LobbyGlobals &globals = LobbyGlobals::instance();
    const bool student = globals.isStudent;
    LessonLaunch::LiveValues values;
    values.address = m_address;
    values.port = m_port;
    values.udpPort = m_udpPort;
    values.token = globals.token;
    values.apiVersion = globals.apiVersion;
    values.appVersion = globals.appVersion;
    values.deviceInfo = globals.deviceInfo;
    values.logTime = globals.loginTime;
    values.userName = globals.loginName;
    values.lessonType = m_lessonType;
    values.location = globals.location;
    values.mobileNo = globals.mobileNo;
    values.md5Pwd = globals.serverPassword;
    // A student joins under its own userId; others get an id made from userId and a random number
    // from 0 to 99.
    values.id = student ? globals.userId
                        : LessonLaunch::listenerId(globals.userId, QRandomGenerator::global()->bounded(100));
    const QString path = Platform::tempDirectory() + LessonLaunch::liveLaunchFileName(student);
    // It holds the token and the server password: the owner's eyes only.
    LessonLaunch::writePrivateFile(path, LessonLaunch::liveLaunchFile(m_lessonAnswer, values));

    // The launch file is written first in every case; the program starts only when the entry was
    // not refused.
    if (!m_startFailed) {
        auto *process = new QProcess(this);
        // When the classroom program exits, the lesson list is refreshed.
        connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                &ZQLessonManagerAdapter::lessonlistRenewSignal);
        const QString program = student ? str("tutorlive") : str("auditlive");
        QString message;
        if (OutsideProgram::start(process, program, {}, &message)) {
            // Blocks for up to 5 seconds, so the entry item is hidden after the program starts or
            // the wait ends.
            process->waitForStarted(5000);
            emit hideEnterClassRoomItem();
        } else {
            delete process;
            emit sigMessageBoxInfo(message);
        }
    }
    // Emitted whether or not a program was started.
    emit downloadFinished();
}

// ---------------------------------------------------------------- courseware

void ZQLessonManagerAdapter::getLookCourse(QJsonObject lessonInfo)
{
    const LobbyGlobals &globals = LobbyGlobals::instance();
    LessonLaunch::CoursewareValues values;
    values.password = globals.typedPassword;
    values.apiVersion = globals.apiVersion;
    values.appVersion = globals.appVersion;
    values.deviceInfo = globals.deviceInfo;
    values.userId = globals.userId;
    values.token = globals.token;
    values.lessonId = decimal(lessonInfo.value(QLatin1String("lessonId")));
    values.lessonStatus = decimal(lessonInfo.value(QLatin1String("lessonStatus")));
    values.userName = globals.loginName;
    // Called for its side effect: it makes sure the Outside group of the environment file has been
    // read before the fallback address is used.
    m_client->getRunUrl(1);
    values.address = m_client->fallbackClassroomAddress();
    QString message;
    // openCourseware fills m_classroomPid; a failure with no message stays silent.
    if (!LessonLaunch::openCourseware(values, &message, &m_classroomPid) && !message.isEmpty())
        emit sigMessageBoxInfo(message);
}

// -------------------------------------------------------------------- replay

void ZQLessonManagerAdapter::getRepeatPlayer(QJsonObject lessonInfo)
{
    qDebug() << "ZQLessonManagerAdapter::getRepeatPlayer";
    // Repeated clicks while the list request is pending are ignored; getRecorderresult clears the
    // flag.
    if (m_replayRunning) {
        qDebug() << "ZQLessonManagerAdapter::getRepeatPlayer: a replay is already being prepared";
        return;
    }
    m_replayRunning = true;
    // Kept so the result slot knows which lesson the list belongs to.
    m_replayLesson = lessonInfo;
    Signing::Params params = ZQHttpClient::commonParams();
    params.insert(str("lessonId"), decimal(lessonInfo.value(QLatin1String("lessonId"))));
    params.insert(str("userId"), LobbyGlobals::instance().userId);
    params.insert(str("type"), str("STU"));
    QNetworkAccessManager *manager = m_client->postSignedAsync(str("/lesson/getStuTrailVideoList?"), params);
    connect(manager, &QNetworkAccessManager::finished, this, &ZQLessonManagerAdapter::getRecorderresult);
}

// Returns the file name inside dir, not the whole path, or an empty text when nothing usable was
// made.
QString ZQLessonManagerAdapter::fetchTrail(const QString &dir, const QString &trailId, const QString &number,
                                          bool *failed)
{
    const QString encryptName = number + str(".encrypt");
    const QString encryptPath = LessonLaunch::replayFile(dir, number, str(".encrypt"));
    const QString textPath = LessonLaunch::replayFile(dir, number, str(".txt"));
    // An empty path from replayFile returns empty without setting *failed.
    if (encryptPath.isEmpty() || textPath.isEmpty())
        return {};
    // An earlier converted trail is reused without downloading.
    if (QFileInfo::exists(encryptPath))
        return encryptName;
    Signing::Params params = ZQHttpClient::commonParams();
    params.insert(str("userId"), LobbyGlobals::instance().userId);
    params.insert(str("trailId"), trailId);
    params.insert(str("type"), str("STU"));
    // The same signed query as postSignedAsync builds, but sent as a blocking GET with the token
    // header and the trail limits (64 MiB and 10 minutes by default).
    const QString url = m_client->baseUrl() + str("/lesson/getStuTrail?") + ZQHttpClient::paramString(params)
                        + str("&sign=") + Signing::signature(params, Signing::Digest::Upper, Signing::TextBytes::Latin1);
    bool complete = false;
    const QByteArray body = m_client->tokenGet(url, ZQHttpClient::Fetch::Trail, &complete);
    if (!complete) {
        // A cut-off, oversized or silent download is never used as the trail.
        *failed = true;
        return {};
    }
    // A write failure also returns empty without *failed, so the caller treats it as nothing to
    // play.
    if (!LessonLaunch::writeFile(textPath, body))
        return {};
    const bool converted = LessonLaunch::convertTrail(textPath, encryptPath);
    // The plain text is removed whether or not the conversion worked; only the encrypted file is
    // kept.
    QFile::remove(textPath);
    return converted ? encryptName : QString();
}

void ZQLessonManagerAdapter::getRecorderresult(QNetworkReply *reply)
{
    // Whatever way this ends, the next click may prepare a replay again.
    struct Done
    {
        bool &running;
        // The destructor runs on every return below, so m_replayRunning is always cleared.
        ~Done() { running = false; }
    } done{m_replayRunning};
    const QByteArray body = takeBody(reply);
    const QJsonObject answer = parseObject(body);
    const QString lessonId = decimal(m_replayLesson.value(QLatin1String("lessonId")));
    const QString startTime = m_replayLesson.value(QLatin1String("startTime")).toString();
    const QJsonArray list = answer.value(QLatin1String("data")).toArray();
    // An empty or failed answer gives an empty list and the no-recording signal.
    if (list.isEmpty()) {
        qDebug().noquote() << "ZQLessonManagerAdapter::getRecorderresult: no recording" << QString::fromUtf8(body.left(500));
        emit sigRepeatPlayer();
        return;
    }
    const QString dir = LessonLaunch::replayDirectory(LessonLaunch::qiroDirectory(), startTime, lessonId);
    // The trail comes from the last entry of the list; voice files come from every entry.
    const QJsonObject last = list.last().toObject();
    const QString trailId = decimal(last.value(QLatin1String("id")));
    const QString number = last.value(QLatin1String("number")).toVariant().toString();
    // Every name the service chose is checked before anything is written or deleted.
    QStringList refused;
    // An empty dir means replayDirectory refused startTime, which is then listed among the refused
    // names.
    if (dir.isEmpty())
        refused << startTime;
    for (const QJsonValue &value : list) {
        const QString name = value.toObject().value(QLatin1String("number")).toVariant().toString();
        if (SafeFileName::fromServer(name).isEmpty())
            refused << name;
    }
    if (!refused.isEmpty()) {
        qDebug().noquote() << "ZQLessonManagerAdapter::getRecorderresult: refused unsafe names" << refused.join(str(", "));
        emit sigMessageBoxInfo(QStringLiteral("录播文件名称异常，无法下载，请联系客服"));
        return;
    }
    QDir().mkpath(dir);
    bool failed = false;
    QString trailName = fetchTrail(dir, trailId, number, &failed);
    // A trail under 1024 bytes, e.g. 800, empties the whole folder, voice files included, and
    // downloads once more.
    if (!failed && QFileInfo(dir + trailName).size() < 1024) {
        // A short trail is a broken download (or a broken file kept from an
        // earlier one): start the folder afresh once.
        for (const QString &file : QDir(dir).entryList(QDir::Files))
            QFile::remove(dir + file);
        trailName = fetchTrail(dir, trailId, number, &failed);
    }
    if (failed) {
        qDebug() << "ZQLessonManagerAdapter::getRecorderresult: the trail download failed";
        emit sigMessageBoxInfo(QStringLiteral("录播下载失败，请检查网络后重试"));
        return;
    }
    if (trailName.isEmpty() || QFileInfo(dir + trailName).size() == 0) {
        // Nothing to play; no empty file is kept to stand in the way next time.
        if (!trailName.isEmpty())
            QFile::remove(dir + trailName);
        emit sigRepeatPlayer();
        return;
    }

    const int entries = list.size();
    // One entry gives the range 0..2 and a single progress value of 1; with three entries the
    // range is 0..3 and each entry with a voice reports its index 0, 1 or 2.
    emit setDownValue(0, entries == 1 ? 2 : entries);
    for (int i = 0; i < entries; ++i) {
        const QJsonObject entry = list.at(i).toObject();
        // Entries without a voice are skipped and emit no progress.
        if (entry.value(QLatin1String("hasVoice")).toVariant().toInt() != 1)
            continue;
        const QString voiceNumber = entry.value(QLatin1String("number")).toVariant().toString();
        const QString voicePath = LessonLaunch::replayFile(dir, voiceNumber, str(".mp3"));
        // Voices already on disk are kept, so a repeated replay downloads only the missing ones.
        if (!voicePath.isEmpty() && !QFileInfo::exists(voicePath)) {
            Signing::Params params = ZQHttpClient::commonParams();
            params.insert(str("userId"), LobbyGlobals::instance().userId);
            params.insert(str("videoId"), decimal(entry.value(QLatin1String("id"))));
            params.insert(str("type"), str("STU"));
            const QString url = m_client->baseUrl() + str("/lesson/getStuVideo?") + ZQHttpClient::paramString(params)
                                + str("&sign=")
                                + Signing::signature(params, Signing::Digest::Upper, Signing::TextBytes::Latin1);
            // A plain query GET with the voice limits: no token header is sent, unlike the trail.
            const QByteArray voice = m_client->queryGet(url, ZQHttpClient::Fetch::Voice);
            // A failed download is not kept: the next replay tries again.
            if (!voice.isEmpty())
                LessonLaunch::writeFile(voicePath, voice);
        }
        emit downloadChanged(entries == 1 ? 1 : i);
    }
    // Sent after every voice is tried, even when some failed.
    emit downloadFinished();

    const LobbyGlobals &globals = LobbyGlobals::instance();
    const QStringList args = LessonLaunch::playerArguments(m_replayLesson, dir, trailName, globals.token,
                                                           globals.apiVersion, globals.appVersion, globals.loginName);
    // The player is not watched: its process object stays a child of this adapter.
    auto *process = new QProcess(this);
    QString message;
    if (!OutsideProgram::start(process, str("player"), args, &message)) {
        delete process;
        emit sigMessageBoxInfo(message);
    }
}

// -------------------------------------------------------------------- report

int ZQLessonManagerAdapter::getLessonComment(QString lessonId)
{
    Signing::Params params = ZQHttpClient::commonParams();
    params.insert(str("lessonId"), lessonId);
    ZQHttpClient::addSign(params);
    const QJsonObject data
        = parseObject(m_client->postForm(str("/lesson/getLessonComment"), params)).value(QLatin1String("data")).toObject();
    // Missing fields read as 0.
    const int applicationType = data.value(QLatin1String("applicationType")).toVariant().toInt();
    const int lessonType = data.value(QLatin1String("lessonType")).toVariant().toInt();
    const int reportFlag = data.value(QLatin1String("reportFlag")).toVariant().toInt();
    qDebug() << "===ZQLessonManagerAdapter::getReportFlag====11" << applicationType << lessonType << reportFlag;
    // No data, as after a failed request, gives 0.
    if (data.isEmpty())
        return 0;
    // 1 only for applicationType 1 with lessonType 0 or 1: {1, 1} gives 1, {1, 2} gives 0.
    return applicationType == 1 && (lessonType == 0 || lessonType == 1) ? 1 : 0;
}
