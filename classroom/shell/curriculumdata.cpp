/*
 * Adapts the launch context and the live lesson values into properties and invokable calls for the
 * QML interface. Reads go straight to the StudentData and TemporaryParameter objects given at
 * construction, and the id "0" stands for the local user. The seven name properties are cached in
 * m_names; refresh recomputes them and emits only the signals whose values differ. Many flags
 * cross to QML as the strings "1" and "0".
 */
#include "curriculumdata.h"

#include "settingfile.h"
#include "studentdata.h"
#include "temporaryparameter.h"

#include <utility>

namespace {
// Besides naming the local user, "0" and "1" are the no and yes values that the string-returning
// flag calls give back.
const QString kZero = QStringLiteral("0");
const QString kOne = QStringLiteral("1");
const QString kTeacherType = QStringLiteral("TEA");
} // namespace

CurriculumData::CurriculumData(QObject *parent)
    : CurriculumData(StudentData::instance(), TemporaryParameter::instance(), parent)
{
}

CurriculumData::CurriculumData(StudentData *data, TemporaryParameter *parameter, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_parameter(parameter)
{
    // Seeded before any refresh, so the first refresh compares against real values instead of
    // notifying every name.
    m_names = currentNames();
    m_parameter->watch(this, [this] { refresh(); });
}

QStringList CurriculumData::currentNames() const
{
    // The order must match the notifies table in refresh index for index; a new name needs its
    // signal at the same position in both.
    return {studentName(),          flipStudentName(), exitStudentName(), applyExitStudentName(),
            enterRoomRequestName(), droppedRoomName(), cameraStatusName()};
}

void CurriculumData::refresh()
{
    using Notify = void (CurriculumData::*)();
    static const Notify notifies[] = {
        &CurriculumData::studentNameChanged,          &CurriculumData::flipStudentNameChanged,
        &CurriculumData::exitStudentNameChanged,      &CurriculumData::applyExitStudentNameChanged,
        &CurriculumData::enterRoomRequestNameChanged, &CurriculumData::droppedRoomNameChanged,
        &CurriculumData::cameraStatusNameChanged,
    };
    const QStringList names = currentNames();
    // std::exchange stores the new names and returns the old ones. Both lists come from
    // currentNames, so their sizes always match and before.at(i) stays in range.
    const QStringList before = std::exchange(m_names, names);
    for (int i = 0; i < names.size(); ++i) {
        // For example, if only the page-request user changed, only index 1 differs and only
        // flipStudentNameChanged is emitted.
        if (names.at(i) != before.at(i))
            emit(this->*notifies[i])();
    }
}

QString CurriculumData::studentRealName(const QString &userId) const
{
    const Student *student = m_data->findStudent(userId);
    return student ? student->realName : QString();
}

QString CurriculumData::resolveUserId(const QString &userId) const
{
    return userId == kZero ? m_data->m_selfUser.id : userId;
}

QString CurriculumData::curriculumName() const { return m_data->m_curriculumName; }
QString CurriculumData::startToEndTime() const { return m_data->m_startToEndTime; }
int CurriculumData::beginClassTimeData() const { return m_parameter->m_beginClassTimeData; }

void CurriculumData::setBeginClassTimeData(int value)
{
    // A write of the current value emits nothing.
    if (m_parameter->m_beginClassTimeData == value)
        return;
    m_parameter->m_beginClassTimeData = value;
    emit beginClassTimeDataChanged();
}

QString CurriculumData::studentName() const
{
    // Gives the first roster entry whose type is exactly "A"; if there is none, or the roster is
    // empty, the result is an empty string.
    for (const Student &student : qAsConst(m_data->m_students)) {
        if (student.type == QLatin1String("A"))
            return student.realName;
    }
    return {};
}

QString CurriculumData::flipStudentName() const { return studentRealName(m_parameter->m_pageRequestUserId); }

QString CurriculumData::exitStudentName() const
{
    const Student *student = m_data->findStudent(m_parameter->m_exitStudentId);
    // Here any type containing the letter A qualifies; an id missing from the roster gives an
    // empty string.
    return student && student->type.contains(QLatin1Char('A')) ? student->realName : QString();
}

QString CurriculumData::applyExitStudentName() const { return studentRealName(m_parameter->m_applyExitUserId); }
QString CurriculumData::enterRoomRequestName() const { return studentRealName(m_parameter->m_enterRoomRequestUserId); }
QString CurriculumData::droppedRoomName() const { return studentRealName(m_parameter->m_droppedUserId); }
QString CurriculumData::cameraStatusName() const { return m_parameter->m_cameraStatusName; }
int CurriculumData::courseTimeTotalLength() const { return m_data->m_courseMinutes; }
QString CurriculumData::curriculumId() const { return m_data->m_lessonId; }

QStringList CurriculumData::listAllUserId() const
{
    // "0" is the local user; in a student's seat the roster holds the local
    // user too, who is not listed a second time as a classmate.
    QStringList ids{kZero};
    // Example: in the teacher's seat with own id 7 and roster 42, the list is "0", "42"; in the
    // student's seat with own id 42 and roster 42, it is only "0".
    for (const Student &student : qAsConst(m_data->m_students))
        if (student.id != m_data->m_selfUser.id)
            ids << student.id;
    return ids;
}

QString CurriculumData::getUserName(const QString &userId) const
{
    // Order of tests: the teacher id, then "0" for the own record, then the roster; an unknown id
    // gives an empty string.
    if (userId == m_data->m_teacher.id)
        return m_data->m_teacher.realName;
    if (userId == kZero)
        return m_data->m_selfUser.realName;
    return studentRealName(userId);
}

void CurriculumData::getListAllUserId()
{
    // Answers through the sigListAllUserId signal, so a caller sees the list only if connected to
    // it.
    emit sigListAllUserId(listAllUserId());
}

QString CurriculumData::getUserUrl(const QString &userId) const
{
    if (userId == m_data->m_teacher.id)
        return m_data->m_teacher.headPicture;
    if (userId == kZero)
        return m_data->m_selfUser.headPicture;
    const Student *student = m_data->findStudent(userId);
    return student ? student->headPicture : QString();
}

QString CurriculumData::justUserOnline(const QString &userId) const
{
    if (userId == kZero)
        return kOne;
    return m_data->isUserOnline(userId) ? kOne : kZero;
}

QString CurriculumData::getIsVideo() const { return m_parameter->m_videoFlag; }
QString CurriculumData::isTeacher(const QString &userId) const { return userId == kZero ? kOne : kZero; }
QString CurriculumData::getUserBrushPermissions() const { return m_parameter->m_userBrushPermissions; }

QString CurriculumData::getUserIdBrushPermissions(const QString &userId) const
{
    // A missing entry reads as an empty string, so users without an entry, like any value other
    // than "1", report "0".
    return m_parameter->m_brushPermissions.value(resolveUserId(userId)) == kOne ? kOne : kZero;
}

QString CurriculumData::getUserType(const QString &userId) const
{
    // "0" and the teacher id are tested before the own id, so the own record's type is returned
    // only when the own id differs from the teacher id, as in the student and auditor seats.
    if (userId == kZero || userId == m_data->m_teacher.id)
        return kTeacherType;
    if (userId == m_data->m_selfUser.id)
        return m_data->m_selfUser.type;
    const Student *student = m_data->findStudent(userId);
    return student ? student->type : QString();
}

QString CurriculumData::getCurrentUserType() const { return kTeacherType; }

bool CurriculumData::justTeacherOnline() const
{
    return m_data->isUserOnline(m_data->m_teacher.id);
}

bool CurriculumData::justAStundentOnline() const
{
    for (const Student &student : qAsConst(m_data->m_students)) {
        if (student.type == QLatin1String("A") && m_data->isUserOnline(student.id))
            return true;
    }
    return false;
}

QString CurriculumData::getStartClassTimelen() const { return m_parameter->m_startClassTimelen; }
bool CurriculumData::justIsStartClass() const { return m_parameter->m_isStartClass; }
bool CurriculumData::isUserPagePermissions() const { return m_parameter->m_userPagePermissions == kOne; }
QString CurriculumData::getUserCamcera(const QString &userId) const { return m_data->cameraState(resolveUserId(userId)); }
QString CurriculumData::getUserPhone(const QString &userId) const { return m_data->microphoneState(resolveUserId(userId)); }
QString CurriculumData::getUserChanncel() const { return m_parameter->m_supplier; }
QStringList CurriculumData::getAllIpList() const { return SettingFile::instance()->getItemLostKeys(); }

QJsonObject CurriculumData::getUserInfo(const QString &userId) const
{
    QString name;
    QString headPicture;
    // For "0" the name and picture are the teacher's, not the own record's; other ids must be in
    // the roster, so the teacher's real id or an unknown id gives an empty object.
    if (userId == kZero) {
        name = m_data->m_teacher.realName;
        headPicture = m_data->m_teacher.headPicture;
    } else if (const Student *student = m_data->findStudent(userId)) {
        name = student->realName;
        headPicture = student->headPicture;
    } else {
        return {};
    }
    // imagePath and headPicture carry the same picture; the other fields reuse the single-value
    // calls, which resolve "0" to the own id where they need it.
    return QJsonObject{
        {QStringLiteral("userName"), name},
        {QStringLiteral("userOnline"), justUserOnline(userId)},
        {QStringLiteral("userAuth"), getUserIdBrushPermissions(userId)},
        {QStringLiteral("isVideo"), getIsVideo()},
        {QStringLiteral("userAudio"), getUserPhone(userId)},
        {QStringLiteral("userVideo"), getUserCamcera(userId)},
        {QStringLiteral("imagePath"), headPicture},
        {QStringLiteral("isteacher"), isTeacher(userId)},
        {QStringLiteral("supplier"), getUserChanncel()},
        {QStringLiteral("headPicture"), headPicture},
    };
}

QString CurriculumData::getLessonType() const { return m_data->m_lessonType; }
