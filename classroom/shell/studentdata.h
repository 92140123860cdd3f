#pragma once

#include "student.h"
#include "teacher.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

// The launch context: what "courware.ini" says about the lesson, the user and
// the classroom server, plus the start-up values (program path, layout sizes)
// and the live roster state (who is online, camera and microphone states).
class StudentData
{
public:
    // settingsDir: where "stuconfig.ini" lies (the temporary directory by
    // default); its preset server address is read here, once.
    explicit StudentData(const QString &settingsDir = QString());
    virtual ~StudentData() = default;

    static StudentData *instance();

    // Fills the context from the launch-file text: the lesson document, "###",
    // the user document. Invalid parts leave their fields at the defaults.
    void parse(const QString &text);

    // Live roster state, kept by the connection.
    void setUserOnline(const QString &userId);
    void setUserOffline(const QString &userId);
    bool isUserOnline(const QString &userId) const { return m_onlineUsers.contains(userId); }
    void setUserDeviceStates(const QString &userId, const QString &camera, const QString &microphone);
    QString cameraState(const QString &userId) const;
    QString microphoneState(const QString &userId) const;
    // The roster student with this id, or nullptr.
    const Student *findStudent(const QString &userId) const;

    QList<Student> m_students;
    Teacher m_teacher;
    QString m_lessonId;
    QString m_apiVersion;
    QString m_appVersion;
    QString m_token;
    QString m_curriculumName;
    QString m_qqSign;
    QString m_channelKey;   // key of the first media channel
    QString m_streamId;     // stream identity of the second media channel
    QString m_logTime;
    QString m_userName;
    QString m_lessonStatus;
    QString m_address;
    QString m_startToEndTime;
    QString m_lessonType;
    int m_port = 0;
    int m_udpPort = 5120;
    bool m_socketFlag = true;     // true TCP, false UDP
    Student m_selfUser;
    QString m_md5Pwd;
    QString m_sysInfo;
    QString m_mobileNo;
    QString m_deviceInfo;
    QString m_presetAddress;
    QString m_lat;
    QString m_lng;
    int m_courseMinutes = 0;
    double m_boardHeight = 0;
    double m_boardWidth = 0;
    double m_fullWidthScaled = 0;
    double m_fullHeightScaled = 0;
    QString m_exeName;
    QString m_exePath;
    QString m_logPath;
    QString m_launchUserId;  // the user document's "id": whose account started the program

    QSet<QString> m_onlineUsers;
    QMap<QString, QPair<QString, QString>> m_deviceStates; // id -> camera, microphone

private:
    void parseUserDocument(const QString &text, QString *userId);
    void parseLessonDocument(const QString &text);
};
