/*
 * Checks how a live classroom picks its role and launch file from its program name, and how a
 * launch file's text becomes a seat. Each launchFiles row is written into a temporary folder under
 * its role's file name. It is then read with Startup::readLaunchFile, parsed into StudentData and
 * seated with LiveRoles::takeSeat. Finally the row checks Startup::liveLaunchProblem's reason and
 * the seat fields. The two helpers build the lesson part and the user part of a launch file, which
 * the rows join with "###".
 */
#include "shell/liverole.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "startup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The live classrooms' launch files: which file each program name reads, the
// seat it takes from it, and a clear reason (never a crash) for a file that
// cannot take the student into the room.
class TstLiveLaunch : public QObject
{
    Q_OBJECT

private slots:
    void roleFromProgramName_data();
    void roleFromProgramName();
    void launchFiles_data();
    void launchFiles();
    void missingFileIsReported();

private:
    // lessonId is spliced in without quotes, so the default gives a JSON number, while the "lesson
    // id a text" row passes "\"x\"" to make it a JSON string. studentArray is spliced as raw JSON
    // as well, which lets rows pass an empty array or an object.
    static QByteArray lessonAnswer(const QByteArray &studentArray, const QByteArray &lessonId = "299914")
    {
        return "{\n    \"code\": 0,\n    \"data\": {\n        \"lessonId\": " + lessonId
               + ",\n        \"socketFlag\": 1,\n        \"startTime\": \"2026-12-12 20:00:00\",\n"
                 "        \"endTime\": \"2026-12-12 21:00:00\",\n        \"student\": " + studentArray
               + ",\n        \"teacher\": {\"teacherId\": 20001, \"realName\": \"Ms Li\"}\n    },\n"
                 "    \"message\": \"SUCCESS\",\n    \"result\": \"success\",\n    \"success\": true\n}\n";
    }
    // address and port go in as quoted strings, so a port of "abc" or "70000" still parses as
    // valid JSON. Only the reason from liveLaunchProblem tells such a file apart from a good one.
    static QByteArray userDocument(const QByteArray &id, const QByteArray &address = "127.0.0.1",
                                   const QByteArray &port = "5122")
    {
        return "{\n    \"MD5Pwd\": \"x\",\n    \"address\": \"" + address + "\",\n    \"apiVersion\": \"3.0\",\n"
               "    \"appVersion\": \"2.4\",\n    \"deviceInfo\": \"pc\",\n    \"id\": \"" + id + "\",\n"
               "    \"lat\": \"0\",\n    \"lessonType\": \"A\",\n    \"lng\": \"0\",\n    \"logTime\": \"t\",\n"
               "    \"mobileNo\": \"1\",\n    \"plat\": \"S\",\n    \"port\": \"" + port + "\",\n"
               "    \"token\": \"tok\",\n    \"udpPort\": \"5120\",\n    \"userName\": \"demo\"\n}\n";
    }
};

void TstLiveLaunch::roleFromProgramName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("launchFile");
    QTest::newRow("tutorlive") << "tutorlive" << int(LiveRole::Student) << "stutemp.ini";
    // The ".exe" suffix still gives the student role. A name that only starts like a live program,
    // such as "tutorlive2", falls to the teacher role and courware.ini, just as "classroom" does.
    QTest::newRow("tutorlive.exe") << "tutorlive.exe" << int(LiveRole::Student) << "stutemp.ini";
    QTest::newRow("auditlive") << "auditlive" << int(LiveRole::Auditor) << "stutempattend.ini";
    QTest::newRow("classroom") << "classroom" << int(LiveRole::Teacher) << "courware.ini";
    QTest::newRow("other name") << "tutorlive2" << int(LiveRole::Teacher) << "courware.ini";
}

void TstLiveLaunch::roleFromProgramName()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, launchFile);
    // The role from the name picks the launch file, so getting the role wrong would also read the
    // wrong file.
    const LiveRole got = LiveRoles::fromProgramName(name);
    QCOMPARE(int(got), role);
    QCOMPARE(LiveRoles::launchFileName(got), launchFile);
}

void TstLiveLaunch::launchFiles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");   // part of the reason, empty when the file is good
    QTest::addColumn<QString>("seatId");
    QTest::addColumn<QString>("seatType");
    QTest::addColumn<QString>("enterType");

    // One student entry with type "A". The auditor row expects this entry's type as its seat type
    // while keeping its own suffixed id.
    const QByteArray student = "[{\"id\": 30001, \"realName\": \"Xiao Ming\", \"type\": \"A\"}]";
    const int s = int(LiveRole::Student);
    const int a = int(LiveRole::Auditor);
    QTest::newRow("student: the lobby's file")
        << s << lessonAnswer(student) + "###" + userDocument("30001") << "" << "30001" << "A" << "A";
    // The auditor's id is the student's id 30001 with "42" appended. This is the suffixed id that
    // the lobby writes for another user, and it is expected unchanged as the seat id and as the
    // process user id.
    QTest::newRow("auditor: suffixed id, student's type, nothing published")
        << a << lessonAnswer(student) + "###" + userDocument("3000142") << "" << "3000142" << "A" << "A";
    // Without "###", or with text that is not JSON, no user part is read. The seat id, type and
    // enter type stay empty, and the reason names the missing user id.
    QTest::newRow("no separator") << s << lessonAnswer(student) << "no user id" << "" << "" << "";
    QTest::newRow("not JSON") << s << QByteArray("garbage###more garbage") << "no user id" << "" << "" << "";
    // These rows keep a valid user id, so the seat is still taken as 30001/"A" while the reason
    // names the one broken field. Port "70000" is above the largest TCP port, 65535.
    QTest::newRow("no address") << s << lessonAnswer(student) + "###" + userDocument("30001", "")
                                << "no classroom server address" << "30001" << "A" << "A";
    QTest::newRow("port not a number") << s << lessonAnswer(student) + "###" + userDocument("30001", "127.0.0.1", "abc")
                                       << "no valid classroom server port" << "30001" << "A" << "A";
    QTest::newRow("port out of range") << s << lessonAnswer(student) + "###" + userDocument("30001", "127.0.0.1", "70000")
                                       << "no valid classroom server port" << "30001" << "A" << "A";
    QTest::newRow("lesson id a text") << s << lessonAnswer(student, "\"x\"") + "###" + userDocument("30001")
                                      << "no lesson" << "30001" << "A" << "A";
    // An empty student array, or an object in place of an array, leaves the seat empty even though
    // the user part holds an id.
    QTest::newRow("no student") << s << lessonAnswer("[]") + "###" + userDocument("30001")
                                << "no student in the lesson" << "" << "" << "";
    QTest::newRow("student not an array") << s << lessonAnswer("{\"id\": 1}") + "###" + userDocument("30001")
                                          << "no student in the lesson" << "" << "" << "";
}

void TstLiveLaunch::launchFiles()
{
    QFETCH(int, role);
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QFETCH(QString, seatId);
    QFETCH(QString, seatType);
    QFETCH(QString, enterType);

    QTemporaryDir dir;
    const LiveRole r = LiveRole(role);
    const QString fileName = LiveRoles::launchFileName(r);
    QFile file(dir.filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    // Every row's file is expected to read as Ok: bad content is judged later by
    // liveLaunchProblem, not by readLaunchFile.
    const Startup::LaunchFile launch = Startup::readLaunchFile(dir.path(), fileName);
    QCOMPARE(int(launch.status), int(Startup::LaunchFileStatus::Ok));
    StudentData data(dir.path());
    data.parse(launch.text);
    // The seat is taken before the problem is asked for, so the reason judges the data as the role
    // left it.
    LiveRoles::takeSeat(r, data);

    const QString reason = Startup::liveLaunchProblem(fileName, data);
    if (problem.isEmpty()) {
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        // A good file must yield the address, the port as the number 5122 and the lesson id as
        // text "299914", although the lesson id is a JSON number.
        QCOMPARE(data.m_address, QStringLiteral("127.0.0.1"));
        QCOMPARE(data.m_port, 5122);
        QCOMPARE(data.m_lessonId, QStringLiteral("299914"));
    } else {
        QVERIFY2(reason.contains(problem), qPrintable(reason));
        // Each reason begins with the launch file's name, so the user can tell which file could
        // not take them into the room.
        QVERIFY2(reason.startsWith(fileName), qPrintable(reason));
    }
    QCOMPARE(data.m_selfUser.id, seatId);
    QCOMPARE(data.m_selfUser.type, seatType);
    QCOMPARE(LiveRoles::enterUserType(r, data), enterType);
    // The process-wide user id is compared only when a seat was taken.
    if (!seatId.isEmpty())
        QCOMPARE(ProcessGlobals::instance().userId, seatId);
    // An auditor publishes nothing: its seat has camera and microphone "0".
    if (r == LiveRole::Auditor) {
        QCOMPARE(data.m_selfUser.camera, QStringLiteral("0"));
        QCOMPARE(data.m_selfUser.microphone, QStringLiteral("0"));
    }
}

void TstLiveLaunch::missingFileIsReported()
{
    QTemporaryDir dir;
    // A missing file gives NoFile, and its path still names the file asked for, for the message
    // shown to the user.
    Startup::LaunchFile launch = Startup::readLaunchFile(dir.path(), QStringLiteral("stutemp.ini"));
    QCOMPARE(int(launch.status), int(Startup::LaunchFileStatus::NoFile));
    QVERIFY(launch.path.endsWith(QLatin1String("stutemp.ini")));

    // A zero-byte file is reported as Empty, separately from a missing one.
    QFile empty(dir.filePath(QStringLiteral("stutempattend.ini")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    launch = Startup::readLaunchFile(dir.path(), QStringLiteral("stutempattend.ini"));
    QCOMPARE(int(launch.status), int(Startup::LaunchFileStatus::Empty));
}

QTEST_MAIN(TstLiveLaunch)
#include "tst_livelaunch.moc"
