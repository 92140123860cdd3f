#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class StudentData;

// The last media-control command of the lesson.
struct AudioVideoPlaySetting
{
    QString avType;
    QString startTime;
    QString controlType;
    QString avUrl;
};

// Live values of the running lesson: rights, online flags, the class state,
// the enter flag, the server list and media statistics. Written by the
// connection, read by the interface.
class TemporaryParameter
{
public:
    TemporaryParameter();
    virtual ~TemporaryParameter() = default;

    static TemporaryParameter *instance();

    QString m_enterRoomRequest;
    QString m_supplier = QStringLiteral("1");
    QString m_videoFlag = QStringLiteral("1");
    QString m_startClassTimelen;
    QString m_userBrushPermissions = QStringLiteral("0");
    QMap<QString, QString> m_brushPermissions;        // user id -> "0"/"1"
    QString m_userPagePermissions = QStringLiteral("0");
    bool m_isStartClass = false;
    bool m_teacherOnline = false;
    bool m_astudentOnline = false;
    bool m_lessonFinished = false;
    QString m_lastBrushState;
    QMap<QString, QString> m_appVersions;              // user id -> version
    QMap<QString, QString> m_audioStatistics;          // user id -> "quality,delay,loss"
    QHash<QString, QString> m_joinedUsers;             // user ids in the media channel
    QString m_netInterfaceName;
    int m_beginClassTimeData = 0;
    QString m_pageRequestUserId;
    QString m_exitStudentId;
    QString m_applyExitUserId;
    QString m_enterRoomRequestUserId;
    QString m_droppedUserId;
    QString m_cameraStatusName;
    AudioVideoPlaySetting m_avPlaySetting;
    qint64 m_mediaControlTime = 0;
    qint64 m_lastServerTime = 0;
    bool m_playbackResumed = false;
    QList<QVariantMap> m_serverList;                   // "ip", "port", "udpPort"
    QString m_enterFlag = QStringLiteral("N");         // "N", "R" or "C"
    QString m_bitRate;
    bool m_manualLineChoice = false;                  // the student picked a server line
    // The own user is the lesson's first student: the roster's type-"A"
    // student. The board prompts the first student alone ("4", "8", "11", "22").
    bool m_isFirstStudent = false;

    // Courseware of the lesson, from the courseware list: document name ->
    // child document (page) ids in page order, and document name -> id.
    QMap<QString, QStringList> m_coursewareMap;
    QMap<QString, QString> m_coursewareDocIds;
    // Page shown last per document id (1-based), kept as pages are shown.
    QMap<QString, int> m_pageMap;
    // The courseware page shown now: its child document id, the document it
    // belongs to and its 1-based position there (-1 when not courseware).
    QString m_currentChildDocId;
    QString m_currentDocId;
    int m_currentCoursewarePage = -1;

    // Looks the child document up in the courseware map and makes it the
    // page shown now; false (position -1) when no document holds it.
    bool showCoursewarePage(const QString &childDocId);

    // Sets the first-student flag from the launch context: true when the
    // roster holds the own user's id with type "A".
    void updateFirstStudent(const StudentData &data);

    // Readers that show these values (the interface's names of requesters,
    // leavers and dropped users) are told after a writer changed some. A
    // watcher lives as long as its context object.
    using Watcher = std::function<void()>;
    void watch(QObject *context, Watcher watcher);
    void notifyChanged();

private:
    QList<QPair<QPointer<QObject>, Watcher>> m_watchers;
};
