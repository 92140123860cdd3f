/*
 * Wires the demo data, the HTTP web service, the classroom server and the media relay into one
 * sandbox, and writes the files a client needs to reach it. The port getters, readyLine, the
 * environment and launch files and the bots read the running services, so they give useful values
 * only after start has succeeded. publishServerList hands the classroom listeners to the web
 * service and is called again after each listener change. stop releases the media teacher and
 * stops the services, and the destructor calls it too.
 */
#include "sandbox.h"

#include "networkendpoints.h"
#include "mediasettings.h"
#include "mediateacher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>

Sandbox::Sandbox(QObject *parent)
    : QObject(parent)
    , m_data(std::make_unique<DemoData>())
{
    // The three services are children of the sandbox. The web service gets the demo data as a raw
    // pointer.
    m_web = new WebService(m_data.get(), this);
    m_classroom = new ClassroomServer(this);
    m_mediaRelay = new MediaRelay(this);
}

Sandbox::~Sandbox()
{
    // Services are stopped before the members and child objects are destroyed.
    stop();
}

bool Sandbox::start(const Options &options)
{
    // The batch size is set before any listener opens, so the first synchronisation already uses
    // it.
    ClassroomServer::Config config = m_classroom->config();
    config.syncBatchSize = options.syncBatchSize;
    m_classroom->setConfig(config);
    if (!m_web->start(options.httpPort))
        return false;
    // If the loopback classroom listener fails, the web service is stopped again, so a false
    // return leaves nothing running; media has not started yet at this point.
    if (m_classroom->addListener(QHostAddress::LocalHost, options.tcpPort, options.udpPort) < 0) {
        m_web->stop();
        return false;
    }
    // Extra addresses use the default ports. A failure is only logged and does not fail start.
    for (const auto &address : options.extraAddresses)
        if (m_classroom->addListener(address) < 0)
            qDebug().noquote() << "Sandbox::start: no classroom listener on" << address.toString();
    publishServerList();
    // A media relay that fails to start does not fail the sandbox.
    if (options.mediaRelay && !startMedia(options.mediaTeacher))
        qDebug().noquote() << "Sandbox::start: no media relay";
    // The demo lesson's trail commands go into the room history as the teacher's, so members
    // receive them through synchronisation.
    if (options.seedDemoRoom) {
        const auto lesson = m_data->demoLesson();
        for (const QString &body : m_data->trailCommands(lesson.lessonId))
            m_classroom->appendHistory(lesson.lessonId, m_data->teacher().teacherId, body);
    }
    return true;
}

bool Sandbox::startMedia(bool withTeacher)
{
    // The relay runs first so that its port is known for the teacher's config.
    if (!m_mediaRelay->start())
        return false;
    if (withTeacher) {
        MediaTeacher::Config config;
        config.relayPort = m_mediaRelay->port();
        config.lessonId = m_data->demoLesson().lessonId;
        config.teacherId = m_data->teacher().teacherId.toUInt();
        m_mediaTeacher = std::make_unique<MediaTeacher>(config);
        m_mediaTeacher->start();
    }
    return true;
}

void Sandbox::stop()
{
    // The teacher is released before the relay stops, so its publishers end first.
    m_mediaTeacher.reset();
    m_mediaRelay->stop();
    m_web->stop();
    m_classroom->close();
}

quint16 Sandbox::httpPort() const
{
    return m_web->port();
}

quint16 Sandbox::tcpPort() const
{
    const auto list = m_classroom->listeners();
    // The first listener is the loopback one added by start. The result is 0 when there is none.
    return list.isEmpty() ? 0 : list.first().tcpPort;
}

quint16 Sandbox::udpPort() const
{
    const auto list = m_classroom->listeners();
    return list.isEmpty() ? 0 : list.first().udpPort;
}

QString Sandbox::readyLine() const
{
    return QStringLiteral("SANDBOX READY http=%1 tcp=%2 udp=%3").arg(httpPort()).arg(tcpPort()).arg(udpPort());
}

int Sandbox::addClassroomListener(const QHostAddress &address, quint16 tcpPort, quint16 udpPort)
{
    // The index is negative when the listener fails, and the list is published again either way.
    const int index = m_classroom->addListener(address, tcpPort, udpPort);
    publishServerList();
    return index;
}

void Sandbox::setRefusal(int listenerIndex, ClassroomServer::Refusal refusal)
{
    m_classroom->setRefusal(listenerIndex, refusal);
    publishServerList();
}

void Sandbox::publishServerList()
{
    m_web->setServerList(m_classroom->serverList());
}

bool Sandbox::writeEnvironment(const QString &path, QString *error) const
{
    // Parent directories are created, and the old file is removed so that keys from an earlier run
    // do not survive in the new one.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    const QString host = m_web->base();
    const QString http = QStringLiteral("http://") + host;
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
    ini.setValue(QStringLiteral("EnvironmentType/isPublic_Test"), 0);
    ini.setValue(QStringLiteral("V2.4/formal"), host);
    ini.setValue(QStringLiteral("V2.4/stage"), host);
    ini.setValue(QStringLiteral("Study/formal"), host);
    ini.setValue(QStringLiteral("Study/stage"), host);
    ini.setValue(QStringLiteral("Homework/base"), host);
    ini.setValue(QStringLiteral("MiniClass/miniUrl"), http + QStringLiteral("/v1.0.0"));
    ini.setValue(QStringLiteral("MiniClass/miniH5"), http + QStringLiteral("/classAssignment"));
    // The nine web pages: host and path without scheme, served by the sandbox.
    static const char *pages[][2] = {{"stu_ForgetPassword", "forgetPassword"}, {"stu_SignUp", "signUp"},
                                     {"stu_LiveLesson", "liveLesson"},         {"stu_ClassroomReport", "classroomReport"},
                                     {"stu_Plan", "plan"},                     {"stu_SqReport", "sqReport"},
                                     {"stu_MyLive", "myLive"},                 {"stu_miniClassOrderList", "miniClassOrderList"},
                                     {"stu_miniClassMiniHome", "miniClassHome"}};
    // Each page gets host + "/web/" + path, for example "V2.4/stu_Plan" gets host + "/web/plan".
    for (const auto &page : pages)
        ini.setValue(QStringLiteral("V2.4/") + QLatin1String(page[0]), host + QStringLiteral("/web/") + QLatin1String(page[1]));
    // The outside services the lobby reaches: HTTP-DNS, IP location, fallback classroom server.
    ini.setValue(QStringLiteral("Outside/httpDns"), http);
    ini.setValue(QStringLiteral("Outside/ipLocation"), http);
    ini.setValue(QStringLiteral("Outside/classroomServer"), QStringLiteral("127.0.0.1"));
    NetworkEndpoints::writeEnvironment(ini, http);
    // The media relay, and the test devices of machines without camera,
    // microphone and speaker (see common/media/mediasettings.h).
    if (m_mediaRelay->port() != 0) {
        ini.setValue(QStringLiteral("Media/relay"), QStringLiteral("127.0.0.1:%1").arg(m_mediaRelay->port()));
        ini.setValue(QStringLiteral("Media/testDevices"), 1);
    }
    // sync flushes the file, and status then reports whether writing failed.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

QString Sandbox::launchText(int socketFlag) const
{
    const auto account = m_data->account();
    const auto lesson = m_data->demoLesson();
    // The user part of the launch text. Ports go in as strings, and the login time is the moment
    // of the call.
    const QJsonObject user{{QStringLiteral("address"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("port"), QString::number(tcpPort())},
                           {QStringLiteral("udpPort"), QString::number(udpPort())},
                           {QStringLiteral("apiVersion"), QStringLiteral("2.4")},
                           {QStringLiteral("appVersion"), QStringLiteral("4.01.13.131")},
                           {QStringLiteral("token"), account.token},
                           {QStringLiteral("id"), account.userId},
                           {QStringLiteral("logTime"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                           {QStringLiteral("userName"), account.mobileNo},
                           {QStringLiteral("lessonStatus"), QStringLiteral("0")},
                           {QStringLiteral("MD5Pwd"), m_data->passwordMd5()},
                           {QStringLiteral("deviceInfo"), QStringLiteral("Sandbox|Demo")},
                           {QStringLiteral("mobileNo"), account.mobileNo},
                           {QStringLiteral("lessonType"), QStringLiteral("A")},
                           {QStringLiteral("lat"), QStringLiteral("39.9042")},
                           {QStringLiteral("lng"), QStringLiteral("116.4074")},
                           {QStringLiteral("plat"), QStringLiteral("S")}};
    // The launch text is the lesson document as compact JSON, then "###", then the user object.
    return QString::fromUtf8(QJsonDocument(m_data->lessonDocument(lesson, socketFlag)).toJson(QJsonDocument::Compact))
        + QStringLiteral("###") + QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact));
}

bool Sandbox::writeLaunch(const QString &dir, QString *error, int socketFlag) const
{
    QDir().mkpath(dir);
    // courware.ini is truncated and rewritten on each call.
    QFile file(QDir(dir).filePath(QStringLiteral("courware.ini")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(launchText(socketFlag).toUtf8());
    return true;
}

StudentBot *Sandbox::startBot(const QString &scriptText, QStringList *errors)
{
    // The student bot takes the account's user id and the demo lesson.
    return startMemberBot(new StudentBot(m_data->account().userId, m_data->demoLesson().lessonId, this), scriptText, errors);
}

StudentBot *Sandbox::startTeacherBot(const QString &scriptText, QStringList *errors)
{
    auto *bot = new StudentBot(m_data->teacher().teacherId, m_data->demoLesson().lessonId, this);
    // The teacher bot takes the "teacher" seat with "T".
    bot->setSeat(QStringLiteral("teacher"), QStringLiteral("T"));
    return startMemberBot(bot, scriptText, errors);
}

StudentBot *Sandbox::startMemberBot(StudentBot *bot, const QString &scriptText, QStringList *errors)
{
    // When the script is rejected, the bot is deleted and nullptr returned with the errors filled
    // in. Otherwise the bot connects to the first listener's TCP port.
    if (!bot->setScript(scriptText, errors)) {
        delete bot;
        return nullptr;
    }
    bot->connectTo(QHostAddress::LocalHost, tcpPort());
    return bot;
}
