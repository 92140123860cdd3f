/*
 * Writes the courseware launch file through ZQLessonManagerAdapter::getLookCourse and parses it
 * back with the classroom's StudentData. It checks that every field survives, including values
 * with quotes, backslashes, placeholders and the file's own separator. It also splits the live
 * launch file at its single separator, and checks that a missing classroom program gives a message
 * without starting a process. init() empties the temp folder, so any file read back was written by
 * the current test.
 */
#include "lobbyfixture.h"
#include "services/lessonlaunch.h"
#include "services/zqlessonmanageradapter.h"
#include "shell/studentdata.h"

#include <QProcess>

// The courseware launch file the lobby writes, read back by the classroom's
// own launch-file parser.
class TestCoursewareLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void init()
    {
        LobbyFixture::resetGlobals();
        QDir(m_fixture.tempDir()).removeRecursively();
    }

    void readBackByTheClassroom_data()
    {
        QTest::addColumn<QString>("loginName");
        QTest::addColumn<QString>("password");
        QTest::newRow("Chinese name") << "李小明" << "密码123";
        // These values must come back literally: quote and backslash characters, "%1"-style text
        // that QString::arg could substitute, and "###".
        QTest::newRow("quotes and backslashes") << "a\"b\\c" << "p\"w%1";
        QTest::newRow("placeholders in values") << "%2%9" << "%1";
        QTest::newRow("the file's separator in values") << "a###b" << "###";
    }
    void readBackByTheClassroom()
    {
        QFETCH(QString, loginName);
        QFETCH(QString, password);
        LobbyGlobals &g = LobbyGlobals::instance();
        g.loginName = loginName;
        g.typedPassword = password;
        g.userId = QStringLiteral("1000101");
        g.token = QStringLiteral("tok");
        g.deviceInfo = QStringLiteral("Vendor|SKU");
        // The program is removed, yet the launch file must still be written before the missing
        // program is reported.
        m_fixture.removeProgram(QStringLiteral("classroom"));
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        // The file is read right after this call without waiting, so getLookCourse is expected to
        // write it synchronously.
        lessons.getLookCourse(QJsonObject{{"lessonId", 300104}, {"lessonStatus", 1}});

        const QByteArray bytes = LobbyFixture::readFile(m_fixture.tempDir() + QStringLiteral("courware.ini"));
        QVERIFY(!bytes.isEmpty());
        StudentData student(m_fixture.tempDir());
        student.parse(QString::fromUtf8(bytes));
        QCOMPARE(student.m_userName, loginName);
        QCOMPARE(student.m_md5Pwd, password);
        QCOMPARE(student.m_lessonId, QStringLiteral("300104"));
        QCOMPARE(student.m_lessonStatus, QStringLiteral("1"));
        QCOMPARE(student.m_token, QStringLiteral("tok"));
        QCOMPARE(student.m_deviceInfo, QStringLiteral("Vendor|SKU"));
        // This test does not set the API version, app version, ports or lesson type, so their
        // expected values come from configuration outside it.
        QCOMPARE(student.m_apiVersion, QStringLiteral("2.4"));
        QCOMPARE(student.m_appVersion, QStringLiteral("4.01.13.131"));
        QCOMPARE(student.m_port, 5122);
        QCOMPARE(student.m_udpPort, 5120);
        QCOMPARE(student.m_lessonType, QStringLiteral("A"));
    }

    void liveFileKeepsItsSeparatorUnique()
    {
        LessonLaunch::LiveValues values;
        values.userName = QStringLiteral("x###y");
        const QJsonObject answer{{"data", QJsonObject{{"title", "###"}}}};
        const QByteArray file = LessonLaunch::liveLaunchFile(answer, values);
        // The title and the user name both contain "###", yet it appears once, so they must have
        // been encoded. Splitting at the first "###" gives the answer JSON on the left; adding 3
        // skips the separator's three bytes to reach the values JSON.
        QCOMPARE(file.count("###"), 1);
        const int split = file.indexOf("###");
        QCOMPARE(QJsonDocument::fromJson(file.left(split)).object(), answer);
        QCOMPARE(QJsonDocument::fromJson(file.mid(split + 3)).object().value(QLatin1String("userName")).toString(),
                 QStringLiteral("x###y"));
    }

    void missingClassroomStartsNothing()
    {
        m_fixture.removeProgram(QStringLiteral("classroom"));
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        QSignalSpy message(&lessons, &ZQLessonManagerAdapter::sigMessageBoxInfo);
        lessons.getLookCourse(QJsonObject{{"lessonId", 300104}, {"lessonStatus", 1}});
        // The message must arrive during the call and name the program. findChildren then shows
        // that no QProcess was created under the adapter.
        QCOMPARE(message.count(), 1);
        QVERIFY(message.first().first().toString().contains(QStringLiteral("classroom")));
        QCOMPARE(lessons.findChildren<QProcess *>().size(), 0);
    }

private:
    LobbyFixture m_fixture;
};

QTEST_MAIN(TestCoursewareLaunch)
#include "tst_coursewarelaunch.moc"
