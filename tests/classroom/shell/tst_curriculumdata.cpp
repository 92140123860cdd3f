/*
 * Checks how CurriculumData answers the interface's questions about users, devices and rights by
 * reading a StudentData and a TemporaryParameter it holds by pointer. init builds all three afresh
 * for each test: a teacher 1001 who is also the own user, of type TEA, and students 2002 of type A
 * and 2003 of type B. Tests change the data or the parameter directly and then ask CurriculumData,
 * whose answers must follow the change. Id "0" stands for the own user throughout. The later tests
 * check that named properties notify only on a real change after notifyChanged, and that the
 * first-student flag tracks the own id.
 */
#include "shell/curriculumdata.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestCurriculumData : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new StudentData per test, given the temporary dir's path, keeps online and device
        // states from one test out of the next.
        m_data = std::make_unique<StudentData>(m_dir.path());
        m_parameter = std::make_unique<TemporaryParameter>();
        m_data->m_teacher.id = QStringLiteral("1001");
        m_data->m_teacher.realName = QStringLiteral("王老师");
        m_data->m_teacher.headPicture = QStringLiteral("t.png");
        m_data->m_selfUser.id = QStringLiteral("1001");
        m_data->m_selfUser.type = QStringLiteral("TEA");
        Student a;
        a.id = QStringLiteral("2002");
        a.realName = QStringLiteral("李小明");
        a.type = QStringLiteral("A");
        a.headPicture = QStringLiteral("a.png");
        Student b;
        b.id = QStringLiteral("2003");
        b.realName = QStringLiteral("Bea");
        b.type = QStringLiteral("B");
        m_data->m_students = {a, b};
        // Built last, as it takes pointers to both objects made above.
        m_curriculum = std::make_unique<CurriculumData>(m_data.get(), m_parameter.get());
    }

    void userType_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        // "0" resolves to the own user, here the teacher, so it gives TEA. An id in neither the
        // teacher nor the roster gives an empty string.
        QTest::newRow("local user") << "0" << "TEA";
        QTest::newRow("teacher id") << "1001" << "TEA";
        QTest::newRow("student A") << "2002" << "A";
        QTest::newRow("student B") << "2003" << "B";
        QTest::newRow("unknown") << "9" << QString();
    }
    void userType()
    {
        QFETCH(QString, id);
        QFETCH(QString, type);
        QCOMPARE(m_curriculum->getUserType(id), type);
    }

    void userNames()
    {
        QCOMPARE(m_curriculum->getUserName(QStringLiteral("1001")), QStringLiteral("王老师"));
        QCOMPARE(m_curriculum->getUserName(QStringLiteral("2003")), QStringLiteral("Bea"));
        QCOMPARE(m_curriculum->getUserName(QStringLiteral("77")), QString());
        // studentName gives the first roster student's name. Unknown ids yield empty names.
        QCOMPARE(m_curriculum->studentName(), QStringLiteral("李小明"));
        QCOMPARE(m_curriculum->getUserUrl(QStringLiteral("2002")), QStringLiteral("a.png"));
    }

    void listsLocalUserFirst()
    {
        QSignalSpy spy(m_curriculum.get(), &CurriculumData::sigListAllUserId);
        // The list starts with "0" for the own user, then every roster student who is not the own
        // user. It is both emitted and returned.
        m_curriculum->getListAllUserId();
        QCOMPARE(spy.count(), 1);
        const QStringList expected{QStringLiteral("0"), QStringLiteral("2002"), QStringLiteral("2003")};
        QCOMPARE(spy.first().first().toStringList(), expected);
        QCOMPARE(m_curriculum->listAllUserId(), expected);

        // In the student's seat the own roster entry is the local user "0".
        const Student teacherSeat = m_data->m_selfUser;
        // Seating the own user as 2002 replaces that entry with "0", leaving 0 and 2003. The
        // teacher seat is restored afterwards.
        m_data->m_selfUser = m_data->m_students.constFirst();
        QCOMPARE(m_curriculum->listAllUserId(), (QStringList{QStringLiteral("0"), m_data->m_students.at(1).id}));
        m_data->m_selfUser = teacherSeat;
    }

    void onlineAndDevices()
    {
        // "0" reads online here though nobody was set online. Other ids read "0" until
        // setUserOnline, and the student check is true only while some student is online.
        QCOMPARE(m_curriculum->justUserOnline(QStringLiteral("0")), QStringLiteral("1"));
        QCOMPARE(m_curriculum->justUserOnline(QStringLiteral("2002")), QStringLiteral("0"));
        QVERIFY(!m_curriculum->justAStundentOnline());
        m_data->setUserOnline(QStringLiteral("2002"));
        m_data->setUserOnline(QStringLiteral("1001"));
        QCOMPARE(m_curriculum->justUserOnline(QStringLiteral("2002")), QStringLiteral("1"));
        QVERIFY(m_curriculum->justAStundentOnline());
        QVERIFY(m_curriculum->justTeacherOnline());
        m_data->setUserOffline(QStringLiteral("2002"));
        QVERIFY(!m_curriculum->justAStundentOnline());

        // Never reported: on.
        QCOMPARE(m_curriculum->getUserCamcera(QStringLiteral("2003")), QStringLiteral("1"));
        // The arguments are the id, then the camera state, then the phone state, as the reads
        // below show.
        m_data->setUserDeviceStates(QStringLiteral("2003"), QStringLiteral("0"), QStringLiteral("1"));
        QCOMPARE(m_curriculum->getUserCamcera(QStringLiteral("2003")), QStringLiteral("0"));
        QCOMPARE(m_curriculum->getUserPhone(QStringLiteral("2003")), QStringLiteral("1"));
        // "0" is the own id.
        m_data->setUserDeviceStates(QStringLiteral("1001"), QStringLiteral("0"), QStringLiteral("0"));
        QCOMPARE(m_curriculum->getUserPhone(QStringLiteral("0")), QStringLiteral("0"));
    }

    void brushRights()
    {
        // Ids without an entry read "0". "0" reads the own user's entry, which is 1001's "1".
        m_parameter->m_brushPermissions.insert(QStringLiteral("2002"), QStringLiteral("1"));
        m_parameter->m_brushPermissions.insert(QStringLiteral("1001"), QStringLiteral("1"));
        QCOMPARE(m_curriculum->getUserIdBrushPermissions(QStringLiteral("2002")), QStringLiteral("1"));
        QCOMPARE(m_curriculum->getUserIdBrushPermissions(QStringLiteral("2003")), QStringLiteral("0"));
        QCOMPARE(m_curriculum->getUserIdBrushPermissions(QStringLiteral("0")), QStringLiteral("1"));
    }

    void userInfo()
    {
        // The own info uses the teacher's name and isteacher "1". A student's info carries its
        // picture and online state, and an unknown id gives an empty object.
        const QJsonObject self = m_curriculum->getUserInfo(QStringLiteral("0"));
        QCOMPARE(self.value(QStringLiteral("userName")).toString(), QStringLiteral("王老师"));
        QCOMPARE(self.value(QStringLiteral("isteacher")).toString(), QStringLiteral("1"));
        const QJsonObject student = m_curriculum->getUserInfo(QStringLiteral("2002"));
        QCOMPARE(student.value(QStringLiteral("userName")).toString(), QStringLiteral("李小明"));
        QCOMPARE(student.value(QStringLiteral("headPicture")).toString(), QStringLiteral("a.png"));
        QCOMPARE(student.value(QStringLiteral("userOnline")).toString(), QStringLiteral("0"));
        QVERIFY(m_curriculum->getUserInfo(QStringLiteral("555")).isEmpty());
    }

    void lessonClockNotifiesOnChangeOnly()
    {
        QSignalSpy spy(m_curriculum.get(), &CurriculumData::beginClassTimeDataChanged);
        // The repeated value sends no second signal, and the value is written through to the
        // parameter.
        m_curriculum->setBeginClassTimeData(5);
        m_curriculum->setBeginClassTimeData(5);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m_parameter->m_beginClassTimeData, 5);
    }

    // Names that follow the live lesson values notify the interface when
    // they change, and only then.
    void namesNotifyWhenTheyChange_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("expected");
        QTest::newRow("flip") << QByteArray("flipStudentName") << "李小明";
        QTest::newRow("exit") << QByteArray("exitStudentName") << "李小明";
        QTest::newRow("apply exit") << QByteArray("applyExitStudentName") << "Bea";
        QTest::newRow("enter request") << QByteArray("enterRoomRequestName") << "Bea";
        QTest::newRow("dropped") << QByteArray("droppedRoomName") << "李小明";
        QTest::newRow("camera status") << QByteArray("cameraStatusName") << "前置摄像头";
        QTest::newRow("student") << QByteArray("studentName") << "Anna";
    }
    void namesNotifyWhenTheyChange()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, expected);
        // Looks the property up by name through the meta-object, so each row checks that it is not
        // constant and has a notify signal.
        const QMetaObject *meta = m_curriculum->metaObject();
        const QMetaProperty prop = meta->property(meta->indexOfProperty(property.constData()));
        QVERIFY(prop.isValid());
        QVERIFY2(!prop.isConstant(), property.constData());
        QVERIFY2(prop.hasNotifySignal(), property.constData());
        QSignalSpy changed(m_curriculum.get(), prop.notifySignal());
        QVERIFY(changed.isValid());

        // Each branch sets the source the property follows. For example, flipStudentName reads the
        // id in m_pageRequestUserId, 2002, and so shows 李小明.
        if (property == "flipStudentName")
            m_parameter->m_pageRequestUserId = QStringLiteral("2002");
        else if (property == "exitStudentName")
            m_parameter->m_exitStudentId = QStringLiteral("2002");
        else if (property == "applyExitStudentName")
            m_parameter->m_applyExitUserId = QStringLiteral("2003");
        else if (property == "enterRoomRequestName")
            m_parameter->m_enterRoomRequestUserId = QStringLiteral("2003");
        else if (property == "droppedRoomName")
            m_parameter->m_droppedUserId = QStringLiteral("2002");
        else if (property == "cameraStatusName")
            m_parameter->m_cameraStatusName = expected;
        else
            m_data->m_students[0].realName = expected;
        // notifyChanged makes CurriculumData read the sources again and emit for each name whose
        // value changed; here exactly one signal is expected.
        m_parameter->notifyChanged();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(prop.read(m_curriculum.get()).toString(), expected);
        // Told again without a change: nothing.
        m_parameter->notifyChanged();
        QCOMPARE(changed.size(), 1);
    }

    // The first-student flag: the own user is the roster's type-"A" student.
    void firstStudentIsTheOwnTypeAStudent_data()
    {
        QTest::addColumn<QString>("ownId");
        QTest::addColumn<bool>("first");
        QTest::newRow("teacher") << "1001" << false;
        QTest::newRow("type A student") << "2002" << true;
        QTest::newRow("type B student") << "2003" << false;
        QTest::newRow("not in the roster") << "9" << false;
        QTest::newRow("no own id") << "" << false;
    }
    void firstStudentIsTheOwnTypeAStudent()
    {
        QFETCH(QString, ownId);
        QFETCH(bool, first);
        m_data->m_selfUser.id = ownId;
        // Starting from the opposite value proves updateFirstStudent writes the flag in both
        // directions.
        m_parameter->m_isFirstStudent = !first;
        m_parameter->updateFirstStudent(*m_data);
        QCOMPARE(m_parameter->m_isFirstStudent, first);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<StudentData> m_data;
    std::unique_ptr<TemporaryParameter> m_parameter;
    // Members are destroyed in reverse order of declaration, so m_curriculum goes before the
    // parameter and data it points to.
    std::unique_ptr<CurriculumData> m_curriculum;
};

// Runs on a non-GUI application object, since these tests show no widgets.
QTEST_GUILESS_MAIN(TestCurriculumData)
#include "tst_curriculumdata.moc"
