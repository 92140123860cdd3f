/*
 * Declares the QML-facing view of the lesson: constant properties for lesson facts, notifying
 * properties for the seven live names, and invokable per-user queries. Every getter reads through
 * two pointers, one to the launch context and one to the live parameters, without checking them,
 * so both must be non-null and outlive this object. The change signals fire from refresh or from
 * the beginClassTimeData setter.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QStringList>

class StudentData;
class TemporaryParameter;

// The interface's view of the lesson: title and times, the roster, who is
// online, rights and device states. The local user ("0") is the teacher role.
class CurriculumData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString curriculumName READ curriculumName CONSTANT)
    Q_PROPERTY(QString startToEndTime READ startToEndTime CONSTANT)
    Q_PROPERTY(int beginClassTimeData READ beginClassTimeData WRITE setBeginClassTimeData NOTIFY beginClassTimeDataChanged)
    Q_PROPERTY(QString studentName READ studentName NOTIFY studentNameChanged)
    Q_PROPERTY(QString flipStudentName READ flipStudentName NOTIFY flipStudentNameChanged)
    Q_PROPERTY(QString exitStudentName READ exitStudentName NOTIFY exitStudentNameChanged)
    Q_PROPERTY(QString applyExitStudentName READ applyExitStudentName NOTIFY applyExitStudentNameChanged)
    Q_PROPERTY(QString enterRoomRequestName READ enterRoomRequestName NOTIFY enterRoomRequestNameChanged)
    Q_PROPERTY(QString droppedRoomName READ droppedRoomName NOTIFY droppedRoomNameChanged)
    Q_PROPERTY(QString cameraStatusName READ cameraStatusName NOTIFY cameraStatusNameChanged)
    Q_PROPERTY(int courseTimeTotalLength READ courseTimeTotalLength CONSTANT)
    Q_PROPERTY(QString curriculumId READ curriculumId CONSTANT)
    Q_PROPERTY(QStringList listAllUserId READ listAllUserId CONSTANT)

public:
    // Binds to the process-wide StudentData and TemporaryParameter instances.
    explicit CurriculumData(QObject *parent = nullptr);
    // For tests: a context other than the process-wide one.
    CurriculumData(StudentData *data, TemporaryParameter *parameter, QObject *parent = nullptr);

    QString curriculumName() const;
    QString startToEndTime() const;
    int beginClassTimeData() const;
    // Writes straight into the parameter object, so other readers of that field see the new value
    // too.
    void setBeginClassTimeData(int value);
    QString studentName() const;
    QString flipStudentName() const;
    QString exitStudentName() const;
    QString applyExitStudentName() const;
    QString enterRoomRequestName() const;
    QString droppedRoomName() const;
    QString cameraStatusName() const;
    int courseTimeTotalLength() const;
    QString curriculumId() const;
    QStringList listAllUserId() const;

    // Most calls below take the string id "0" for the local user and return "1" or "0" strings as
    // flags.
    Q_INVOKABLE QString getUserName(const QString &userId) const;
    // Replies through sigListAllUserId rather than a return value.
    Q_INVOKABLE void getListAllUserId();
    Q_INVOKABLE QString getUserUrl(const QString &userId) const;
    Q_INVOKABLE QString justUserOnline(const QString &userId) const;
    Q_INVOKABLE QString getIsVideo() const;
    // Compares only against "0": any real id, even the teacher's, gives "0".
    Q_INVOKABLE QString isTeacher(const QString &userId) const;
    Q_INVOKABLE QString getUserBrushPermissions() const;
    Q_INVOKABLE QString getUserIdBrushPermissions(const QString &userId) const;
    Q_INVOKABLE QString getUserType(const QString &userId) const;
    Q_INVOKABLE QString getCurrentUserType() const;
    Q_INVOKABLE bool justTeacherOnline() const;
    // True when any roster entry of type exactly "A" is in the online set.
    Q_INVOKABLE bool justAStundentOnline() const;
    Q_INVOKABLE QString getStartClassTimelen() const;
    Q_INVOKABLE bool justIsStartClass() const;
    Q_INVOKABLE bool isUserPagePermissions() const;
    Q_INVOKABLE QString getUserCamcera(const QString &userId) const;
    Q_INVOKABLE QString getUserPhone(const QString &userId) const;
    Q_INVOKABLE QString getUserChanncel() const;
    Q_INVOKABLE QStringList getAllIpList() const;
    // An empty object for an id that is neither "0" nor in the roster.
    Q_INVOKABLE QJsonObject getUserInfo(const QString &userId) const;
    Q_INVOKABLE QString getLessonType() const;

public slots:
    // Reads the names again and notifies those that changed; runs whenever
    // the live lesson values report a change.
    void refresh();

signals:
    // Emitted only by setBeginClassTimeData, and only when the value actually changes.
    void beginClassTimeDataChanged();
    // Carries the same list the listAllUserId property returns.
    void sigListAllUserId(QStringList list);
    void studentNameChanged();
    void flipStudentNameChanged();
    void exitStudentNameChanged();
    void applyExitStudentNameChanged();
    void enterRoomRequestNameChanged();
    void droppedRoomNameChanged();
    void cameraStatusNameChanged();

private:
    // Real name of the roster entry with this id, or an empty string.
    QString studentRealName(const QString &userId) const;
    // "0" stands for the local user.
    QString resolveUserId(const QString &userId) const;

    // The names as last notified, in the order of names().
    QStringList currentNames() const;

    StudentData *m_data;
    TemporaryParameter *m_parameter;
    QStringList m_names;
};
