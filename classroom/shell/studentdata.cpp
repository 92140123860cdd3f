/*
 * Builds the launch context from the launch-file text and keeps the live roster state. parse
 * splits the text at "###", reads the user document first and the lesson document only if the user
 * document gave an id. Both documents are JSON objects, and missing or malformed values fall back
 * to defaults, some with a log line. Parsing also copies the token, versions, lesson id,
 * mini-lesson flag and first student id into ProcessGlobals. Online users and device states are
 * set later by callers and read through the lookup methods.
 */
#include "studentdata.h"

#include "platform.h"
#include "processglobals.h"
#include "settingfile.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSysInfo>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString withoutHashAndNewline(QString text)
{
    text.remove(QLatin1Char('#'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// Numbers of the lesson document arrive as JSON numbers; anything else is "0",
// and so is a number beyond the 64-bit range (no id; converting it is undefined).
QString numberText(const QJsonValue &value)
{
    if (!value.isDouble())
        return QStringLiteral("0");
    const double number = value.toDouble();
    // The lower bound -2^63 is exact in a double and inclusive; 2^63 is excluded because it does
    // not fit qint64. Example: 12345.0 gives "12345", 3.9 truncates to "3", 1e20 gives "0".
    if (number >= -9223372036854775808.0 && number < 9223372036854775808.0)
        return QString::number(qint64(number));
    qDebug() << "StudentData::parse::error: number out of range:" << number;
    return QStringLiteral("0");
}

// A port of the user document; text that is no port number 1..65535 is
// logged and fallback is kept (the sockets take 16 bits and would silently
// use another port).
int portNumber(const QString &text, const char *what, int fallback)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    // Example: "8080" gives 8080; "0", "70000" or "abc" give fallback.
    if (ok && port > 0 && port <= 0xffff)
        return port;
    qDebug() << "StudentData::parse::error" << what << "is no port:" << text.left(40);
    return fallback;
}

QJsonObject parseObject(const QString &text, const char *what)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Empty or blank text fails without a log line; doc.object() is empty for invalid JSON or a
    // non-object document, which callers treat as absent.
    if (error.error != QJsonParseError::NoError && !text.trimmed().isEmpty())
        qDebug() << "StudentData::parse::error" << what << error.errorString();
    return doc.object();
}

} // namespace

StudentData::StudentData(const QString &settingsDir)
{
    m_sysInfo = Platform::operatingSystemName();
    // Replaced by the user document's deviceInfo when that key is present.
    m_deviceInfo = withoutHashAndNewline(QSysInfo::buildCpuArchitecture());

    // The preset address survives only while measurements of the last run exist.
    QSettings ini(SettingFile::filePath(settingsDir), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.beginGroup(QStringLiteral("ItemLost"));
    const bool hasMeasurements = !ini.childKeys().isEmpty();
    ini.endGroup();
    if (hasMeasurements)
        m_presetAddress = ini.value(QStringLiteral("SelectItem/ipitem")).toString();
}

StudentData *StudentData::instance()
{
    static StudentData *const data = new StudentData;
    return data;
}

void StudentData::parse(const QString &text)
{
    // Missing parts read as empty: text with no "###" gives an empty user document, so nothing is
    // parsed. Text after a second "###" is ignored.
    const QStringList parts = text.split(QStringLiteral("###"));
    const QString lessonText = parts.value(0);
    const QString userText = parts.value(1);

    QString userId;
    parseUserDocument(userText, &userId);
    m_launchUserId = userId;
    if (!userId.isEmpty())
        parseLessonDocument(lessonText);
}

void StudentData::parseUserDocument(const QString &text, QString *userId)
{
    const QJsonObject user = parseObject(text, "user document");
    if (user.isEmpty())
        return;
    const auto str = [&user](const char *key) { return user.value(QLatin1String(key)).toString(); };

    // A preset address from the last run's measurements wins over the document's address.
    m_address = m_presetAddress.isEmpty() ? str("address") : m_presetAddress;
    // A bad port leaves 0, the same as never set.
    m_port = portNumber(str("port"), "port", 0);
    if (user.contains(QLatin1String("udpPort")))
        m_udpPort = portNumber(str("udpPort"), "udpPort", m_udpPort);
    m_apiVersion = str("apiVersion");
    m_appVersion = str("appVersion");
    m_token = str("token");
    m_logTime = str("logTime");
    m_userName = str("userName");
    m_lessonStatus = str("lessonStatus");
    m_md5Pwd = str("MD5Pwd");
    if (user.contains(QLatin1String("deviceInfo")))
        m_deviceInfo = str("deviceInfo");
    m_mobileNo = str("mobileNo");
    m_lessonType = str("lessonType");
    *userId = str("id");

    ProcessGlobals &globals = ProcessGlobals::instance();
    globals.token = m_token;
    globals.apiVersion = m_apiVersion;
    globals.appVersion = m_appVersion;
    qDebug() << "============m_appVersion==========" << m_apiVersion << m_appVersion;

    m_lat = str("lat");
    m_lng = str("lng");
    // Missing coordinates become "0" rather than staying empty.
    if (m_lat.isEmpty())
        m_lat = QStringLiteral("0");
    if (m_lng.isEmpty())
        m_lng = QStringLiteral("0");
}

void StudentData::parseLessonDocument(const QString &text)
{
    const QJsonObject lesson = parseObject(text, "lesson document");
    if (!lesson.contains(QLatin1String("data")))
        return;
    const QJsonObject data = lesson.value(QLatin1String("data")).toObject();
    ProcessGlobals &globals = ProcessGlobals::instance();

    m_qqSign = data.value(QLatin1String("qqSign")).toString();

    // Only 1 and 2 change the transport; a missing key reads as 0 and, like any other value, keeps
    // the current one.
    const int socketFlag = data.value(QLatin1String("socketFlag")).toInt();
    if (socketFlag == 1)
        m_socketFlag = true;
    else if (socketFlag == 2)
        m_socketFlag = false;

    m_lessonId = numberText(data.value(QLatin1String("lessonId")));
    globals.lessonId = m_lessonId;
    globals.isMiniClass = data.value(QLatin1String("isMiniClass")).toInt();

    const QDateTime start = QDateTime::fromString(data.value(QLatin1String("startTime")).toString(), kTimeFormat);
    const QDateTime end = QDateTime::fromString(data.value(QLatin1String("endTime")).toString(), kTimeFormat);
    const QString startText = start.toString(QStringLiteral("hh:mm"));
    const QString endText = end.toString(QStringLiteral("hh:mm"));
    m_startToEndTime = startText + QStringLiteral(" - ") + endText;
    // Example: start 09:00:00 and end 09:45:30 give 45 minutes, as the division truncates; an
    // unparsable time gives 0 here and an empty side in the range text.
    m_courseMinutes = (start.isValid() && end.isValid()) ? int(start.secsTo(end) / 60) : 0;

    QString title = data.value(QLatin1String("title_short")).toString();
    // Empty texts would match everywhere; removing them changes nothing anyway.
    for (const QString &piece : {m_lessonId, startText, endText}) {
        if (!piece.isEmpty())
            title.remove(piece);
    }
    // Example: "12345 09:00-09:45 Math" with lesson id 12345 loses the id, both times, the dash
    // and the spaces, leaving "Math".
    title.remove(QLatin1Char('-'));
    title.remove(QLatin1Char(' '));
    m_curriculumName = title;

    const QJsonObject teacher = data.value(QLatin1String("teacher")).toObject();
    m_teacher.headPicture = teacher.value(QLatin1String("headPicture")).toString();
    m_teacher.realName = teacher.value(QLatin1String("realName")).toString();
    m_teacher.id = numberText(teacher.value(QLatin1String("teacherId")));
    m_teacher.mobileNo = teacher.value(QLatin1String("mobileNo")).toString();
    // The own user starts as the teacher; takeSeat may replace it in the other seats.
    m_selfUser.id = m_teacher.id;
    m_selfUser.type = QStringLiteral("TEA");

    const QJsonArray students = data.value(QLatin1String("student")).toArray();
    // Only the first array entry is read, and it is appended, so each call adds one entry to the
    // existing roster.
    if (!students.isEmpty()) {
        const QJsonObject first = students.first().toObject();
        Student student;
        student.id = numberText(first.value(QLatin1String("id")));
        student.headPicture = first.value(QLatin1String("headPicture")).toString();
        student.realName = first.value(QLatin1String("realName")).toString();
        student.type = first.value(QLatin1String("type")).toString();
        m_students.append(student);
        globals.userId = student.id;
    }
}

void StudentData::setUserOnline(const QString &userId)
{
    m_onlineUsers.insert(userId);
}

void StudentData::setUserOffline(const QString &userId)
{
    m_onlineUsers.remove(userId);
}

void StudentData::setUserDeviceStates(const QString &userId, const QString &camera, const QString &microphone)
{
    m_deviceStates.insert(userId, qMakePair(camera, microphone));
}

QString StudentData::cameraState(const QString &userId) const
{
    // An id with no recorded states reports both camera and microphone as "1".
    return m_deviceStates.value(userId, qMakePair(QStringLiteral("1"), QStringLiteral("1"))).first;
}

QString StudentData::microphoneState(const QString &userId) const
{
    return m_deviceStates.value(userId, qMakePair(QStringLiteral("1"), QStringLiteral("1"))).second;
}

const Student *StudentData::findStudent(const QString &userId) const
{
    for (const Student &student : m_students) {
        if (student.id == userId)
            return &student;
    }
    return nullptr;
}
