/*
 * Drives the lesson adapter against the fixture's sandbox web service and checks what it emits,
 * writes and launches. The pure helpers (location split, listener id) are checked with data rows.
 * Every other test builds a fresh adapter on the fixture's signed-in client and watches its
 * signals with QSignalSpy. Live-lesson entry is followed through to the launch file in the temp
 * directory, the remembered classroom address and the requests the web stub logged. Replay
 * preparation is followed through to the descrambled trail and the player's ten arguments. Tests
 * that install an outside program remove it as their last step.
 */
#include "lobbyfixture.h"
#include "services/lessonlaunch.h"
#include "services/zqlessonmanageradapter.h"

#include <QDataStream>
#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include "scramble.h"

// QtTest runs each private slot in declaration order, and a slot named with a _data suffix feeds
// its rows to the slot of the same name without it.
class TestZQLessonManagerAdapter : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs no test function when initTestCase fails, so a failed fixture setUp stops the
    // whole run here.
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    // Runs before every row of every test, so each row starts reset and signed in.
    void init()
    {
        m_fixture.freshStart();
        LobbyEndpoints::setCloudServerType(m_fixture.web(), 2);
        // Emptying the temp directory keeps launch files and stuconfig.ini from an earlier row
        // from satisfying the file checks of a later one.
        QDir(m_fixture.tempDir()).removeRecursively();
        // Signing in supplies the token, user id and password that the launch file checks compare
        // against.
        QVERIFY(m_fixture.signIn());
    }

    // Only a text with exactly two comma-separated parts yields a position: "116.5" has one part
    // and "1,2,3" has three, so both give "0","0". The parts stay text, so "116.5000" keeps its
    // trailing zeros.
    void lngLat_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("lng");
        QTest::addColumn<QString>("lat");
        QTest::newRow("default") << "0,0" << "0" << "0";
        QTest::newRow("measured") << "116.5000,39.5000" << "116.5000" << "39.5000";
        QTest::newRow("no comma") << "116.5" << "0" << "0";
        QTest::newRow("three parts") << "1,2,3" << "0" << "0";
    }
    void lngLat()
    {
        QFETCH(QString, location);
        QFETCH(QString, lng);
        QFETCH(QString, lat);
        const auto pair = LessonLaunch::lngLat(location);
        QCOMPARE(pair.first, lng);
        QCOMPARE(pair.second, lat);
    }

    // The suffix is always written as two digits: 7 gives "07", so "1000101" becomes "100010107",
    // and 0 gives "00".
    void listenerIdHasTwoDigits_data()
    {
        QTest::addColumn<int>("suffix");
        QTest::addColumn<QString>("id");
        QTest::newRow("0") << 0 << "100010100";
        QTest::newRow("7") << 7 << "100010107";
        QTest::newRow("99") << 99 << "100010199";
    }
    void listenerIdHasTwoDigits()
    {
        QFETCH(int, suffix);
        QFETCH(QString, id);
        QCOMPARE(LessonLaunch::listenerId(QStringLiteral("1000101"), suffix), id);
    }

    // Both calls finish before they return, so the spies are counted without waiting.
    void scheduleAndList()
    {
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        QSignalSpy schedule(&lessons, &ZQLessonManagerAdapter::studentLessonInfoChanged);
        QSignalSpy list(&lessons, &ZQLessonManagerAdapter::studentLesonListInfoChanged);
        lessons.getStudentLessonInfo(QStringLiteral("2026-12-12"));
        QCOMPARE(schedule.count(), 1);
        QCOMPARE(schedule.first().first().toJsonObject().value(QLatin1String("result")).toString(), QStringLiteral("success"));
        // The query dates are sent with dashes here and must reach the service with slashes, as
        // the form check below shows.
        lessons.getStudentLessonListInfo(QJsonObject{{"pageIndex", 1}, {"pageSize", 10}, {"queryStartDate", "2026-12-01"},
                                                     {"queryEndDate", "2026-12-31"}, {"keywords", ""}});
        QCOMPARE(list.count(), 1);
        // The list handed to the signal has one entry per sandbox lesson, so nothing is filtered
        // on the way.
        QCOMPARE(list.first().first().toJsonObject().value(QLatin1String("list")).toArray().size(),
                 m_fixture.sandbox().data()->lessons().size());
        // last() takes the most recent request logged on that route, which is the list query just
        // sent.
        const auto request = m_fixture.web()->requests(QStringLiteral("/lesson/getStuLesson")).last();
        QCOMPARE(request.verdict, QStringLiteral("ok"));
        QCOMPARE(request.form.value(QStringLiteral("queryStartDate")), QStringLiteral("2026/12/01"));
        QCOMPARE(request.form.value(QStringLiteral("apiVersion")), QStringLiteral("3.0"));
    }

    // student picks the program (tutorlive or auditlive), the launch file name and the form of the
    // id. cloudType picks the address source: 2 is the plain address, 1 asks the resolver on /d,
    // and 0 falls back. dnsFails makes the stub refuse /d. The location "nowhere" has no comma, so
    // it maps to "0","0".
    void enterLiveLesson_data()
    {
        QTest::addColumn<bool>("student");
        QTest::addColumn<int>("cloudType");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("dnsFails");
        QTest::newRow("student, plain address") << true << 2 << "127.0.0.1" << "116.5000,39.5000" << false;
        QTest::newRow("student, HTTP-DNS") << true << 1 << "127.0.0.1" << "0,0" << false;
        // The resolver gives no address: the installation's server with its own ports.
        QTest::newRow("student, HTTP-DNS fails") << true << 1 << "127.0.0.1" << "0,0" << true;
        QTest::newRow("student, fallback") << true << 0 << "127.0.0.1" << "nowhere" << false;
        QTest::newRow("listener") << false << 2 << "127.0.0.1" << "1,2" << false;
    }
    void enterLiveLesson()
    {
        QFETCH(bool, student);
        QFETCH(int, cloudType);
        QFETCH(QString, address);
        QFETCH(QString, location);
        QFETCH(bool, dnsFails);
        LobbyEndpoints::setCloudServerType(m_fixture.web(), cloudType);
        // Only /d is refused, and only in the failing row. It is switched back on near the end of
        // the test.
        m_fixture.web()->setRefused(QStringLiteral("/d"), dnsFails);
        // The location is taken from the global when the launch file is built, so it must be set
        // before getEnterClass.
        LobbyGlobals::instance().location = location;
        const QString program = student ? QStringLiteral("tutorlive") : QStringLiteral("auditlive");
        m_fixture.installProgram(program);
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        lessons.setUserType(student);
        lessons.setLessonType(QStringLiteral("A"));
        QSignalSpy hidden(&lessons, &ZQLessonManagerAdapter::hideEnterClassRoomItem);
        QSignalSpy finished(&lessons, &ZQLessonManagerAdapter::downloadFinished);
        QSignalSpy renew(&lessons, &ZQLessonManagerAdapter::lessonlistRenewSignal);
        const DemoData::Lesson live = m_fixture.sandbox().data()->demoLesson();
        // Unlike the schedule calls, entering a lesson finishes asynchronously, hence the QTRY
        // waits of up to 20 s.
        lessons.getEnterClass(live.lessonId);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // When downloadFinished fires, the enter button has been hidden exactly once.
        QCOMPARE(hidden.count(), 1);
        // The live classroom's exit refreshes the list.
        QTRY_COMPARE_WITH_TIMEOUT(renew.count(), 1, 20000);

        // The launch file holds two JSON documents joined by "###": first the service's enter
        // answer, then the user object. split > 0 also rejects an empty first part.
        const QString file = m_fixture.tempDir() + LessonLaunch::liveLaunchFileName(student);
        const QByteArray text = LobbyFixture::readFile(file);
        const int split = text.indexOf("###");
        QVERIFY(split > 0);
        const QJsonObject answer = QJsonDocument::fromJson(text.left(split)).object();
        QCOMPARE(answer.value(QLatin1String("data")).toObject().value(QLatin1String("lessonId")).toVariant().toString(), live.lessonId);
        // mid(split + 3) skips the three '#' characters.
        const QJsonObject user = QJsonDocument::fromJson(text.mid(split + 3)).object();
        const LobbyGlobals &g = LobbyGlobals::instance();
        QCOMPARE(user.value(QLatin1String("address")).toString(), address);
        // Both the fallback row and a refused resolver expect the fixed ports 5122 and 5120. Every
        // other row expects the sandbox's own TCP and UDP ports, written as strings.
        const bool fallback = cloudType == 0 || dnsFails;
        QCOMPARE(user.value(QLatin1String("port")).toString(),
                 fallback ? QStringLiteral("5122") : QString::number(m_fixture.sandbox().tcpPort()));
        QCOMPARE(user.value(QLatin1String("udpPort")).toString(),
                 fallback ? QStringLiteral("5120") : QString::number(m_fixture.sandbox().udpPort()));
        QCOMPARE(user.value(QLatin1String("token")).toString(), g.token);
        QCOMPARE(user.value(QLatin1String("MD5Pwd")).toString(), g.serverPassword);
        QCOMPARE(user.value(QLatin1String("userName")).toString(), g.loginName);
        // lessonType echoes the "A" passed to setLessonType.
        QCOMPARE(user.value(QLatin1String("plat")).toString(), QStringLiteral("S"));
        QCOMPARE(user.value(QLatin1String("lessonType")).toString(), QStringLiteral("A"));
        // The expected position comes from the same helper: "1,2" gives "1","2" and "0,0" gives
        // "0","0".
        const auto position = LessonLaunch::lngLat(location);
        QCOMPARE(user.value(QLatin1String("lng")).toString(), position.first);
        QCOMPARE(user.value(QLatin1String("lat")).toString(), position.second);
        // A student's id is the user id as is. A listener's id is the user id plus two more
        // characters, as listenerId builds it.
        const QString id = user.value(QLatin1String("id")).toString();
        if (student) {
            QCOMPARE(id, g.userId);
        } else {
            QCOMPARE(id.size(), g.userId.size() + 2);
            QVERIFY(id.startsWith(g.userId));
        }
        // Keys come out sorted.
        QVERIFY(text.indexOf("\"MD5Pwd\"") < text.indexOf("\"address\""));
        // Only the plain address is remembered for the classroom.
        const QSettings config(m_fixture.tempDir() + QStringLiteral("stuconfig.ini"), QSettings::IniFormat);
        // Only type 2 stores the address under SelectItem/ipitem. Types 0 and 1 leave the key
        // empty.
        QCOMPARE(config.value(QStringLiteral("SelectItem/ipitem")).toString(), cloudType == 2 ? address : QString());
        // The resolver is asked exactly once, even in the row where it refuses.
        if (cloudType == 1)
            QCOMPARE(m_fixture.web()->requests(QStringLiteral("/d")).size(), 1);
        // Every logged request must have passed the stub's checks. The only exception is /d in the
        // refused row, which must be logged as refused.
        for (const auto &r : m_fixture.web()->requests())
            QVERIFY2(r.verdict == QLatin1String(dnsFails && r.route == QLatin1String("/d") ? "refused" : "ok"),
                     qPrintable(r.route + QLatin1Char(' ') + r.verdict));
        // Undoing the refusal and the install here keeps them from reaching later tests.
        m_fixture.web()->setRefused(QStringLiteral("/d"), false);
        m_fixture.removeProgram(program);
    }

    // The sandbox's last lesson is one a listener may not enter yet. The adapter must show that
    // tip, request a list refresh, write no attend file and never ask getCloudServerIp for a
    // server.
    void listenerCannotEnterBeforeTheStart()
    {
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        lessons.setUserType(false);
        QSignalSpy tips(&lessons, &ZQLessonManagerAdapter::showEnterRoomStatusTips);
        QSignalSpy renew(&lessons, &ZQLessonManagerAdapter::lessonlistRenewSignal);
        lessons.getEnterClass(m_fixture.sandbox().data()->lessons().last().lessonId);
        QTRY_COMPARE_WITH_TIMEOUT(tips.count(), 1, 20000);
        // The tip text must match the adapter's wording exactly.
        QCOMPARE(tips.first().first().toString(), QStringLiteral("还未开始上课，暂时无法旁听"));
        QCOMPARE(renew.count(), 1);
        QVERIFY(!QFile::exists(m_fixture.tempDir() + QStringLiteral("stutempattend.ini")));
        QVERIFY(m_fixture.web()->requests(QStringLiteral("/server/getCloudServerIp")).isEmpty());
    }

    // Lesson 999999 is unknown to the sandbox, so the service's refusal text must reach
    // sigMessageBoxInfo unchanged.
    void refusedEntryShowsTheReason()
    {
        m_fixture.installProgram(QStringLiteral("tutorlive"));
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        lessons.setUserType(true);
        QSignalSpy message(&lessons, &ZQLessonManagerAdapter::sigMessageBoxInfo);
        lessons.getEnterClass(QStringLiteral("999999"));
        QTRY_COMPARE_WITH_TIMEOUT(message.count(), 1, 20000);
        QCOMPARE(message.first().first().toString(), QStringLiteral("课程不存在"));
        // Neither the launch file nor tutorlive.args may exist, so nothing was written or started
        // after the refusal.
        QVERIFY(!QFile::exists(m_fixture.tempDir() + QStringLiteral("stutemp.ini")));
        QVERIFY(!QFile::exists(m_fixture.binDir() + QStringLiteral("/tutorlive.args")));
        m_fixture.removeProgram(QStringLiteral("tutorlive"));
    }

    void missingOutsideProgramIsNamed_data()
    {
        QTest::addColumn<bool>("student");
        QTest::addColumn<QString>("program");
        QTest::newRow("tutorlive") << true << "tutorlive";
        QTest::newRow("auditlive") << false << "auditlive";
    }
    // With the program removed, entry still ends with downloadFinished. The message must name the
    // program, the enter button must stay visible and no QProcess child may remain.
    void missingOutsideProgramIsNamed()
    {
        QFETCH(bool, student);
        QFETCH(QString, program);
        m_fixture.removeProgram(program);
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        lessons.setUserType(student);
        QSignalSpy message(&lessons, &ZQLessonManagerAdapter::sigMessageBoxInfo);
        QSignalSpy hidden(&lessons, &ZQLessonManagerAdapter::hideEnterClassRoomItem);
        QSignalSpy finished(&lessons, &ZQLessonManagerAdapter::downloadFinished);
        lessons.getEnterClass(m_fixture.sandbox().data()->demoLesson().lessonId);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(message.count(), 1);
        QVERIFY2(message.first().first().toString().contains(program), qPrintable(message.first().first().toString()));
        QCOMPARE(hidden.count(), 0);
        QCOMPARE(lessons.findChildren<QProcess *>().size(), 0);
    }

    // A local server that accepts connections but never answers. The accepted sockets are held
    // until the end so the connection stays open and silent.
    void enterTimesOut()
    {
        // The service takes the request and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dazod.dll"));
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
            ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
        }
        ZQHttpClient client(path);
        // An adapter timeout of 200 ms makes requestTimerOut fire quickly.
        ZQLessonManagerAdapter lessons(&client, 200);
        QSignalSpy timeOut(&lessons, &ZQLessonManagerAdapter::requestTimerOut);
        lessons.getEnterClass(QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(timeOut.count(), 1, 20000);
        // Waiting two more timeout periods with the count still at 1 shows the timeout fires once
        // per request, not repeatedly.
        QTest::qWait(400);
        QCOMPARE(timeOut.count(), 1);
        qDeleteAll(held);
    }

    // Launch files carry the token and a password: written whole, owner only.
    void launchFilesAreTheOwnersOnly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("live lesson") << "stutemp.ini";
        QTest::newRow("courseware") << "courware.ini";
    }
    // The file is first written with ReadOther added. Afterwards every bit outside the user's own
    // must be exactly owner read and write, so the old readable file was replaced.
    void launchFilesAreTheOwnersOnly()
    {
        QFETCH(QString, file);
        const QString path = m_fixture.tempDir() + file;
        // An older copy others could read is replaced, not rewritten in place.
        QVERIFY(LessonLaunch::writeFile(path, "old"));
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));
        m_fixture.installProgram(QStringLiteral("tutorlive"));
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        lessons.setUserType(true);
        const DemoData::Lesson live = m_fixture.sandbox().data()->demoLesson();
        if (file == QLatin1String("stutemp.ini")) {
            QSignalSpy finished(&lessons, &ZQLessonManagerAdapter::downloadFinished);
            lessons.getEnterClass(live.lessonId);
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        } else {
            // The courseware path writes courware.ini before getLookCourse returns, so no spy wait
            // is needed.
            lessons.getLookCourse(m_fixture.sandbox().data()->lessonJson(live));
        }
        QVERIFY(LobbyFixture::readFile(path).contains(LobbyGlobals::instance().token.toUtf8()));
        // Masking out the user bits leaves only the owner bits and any group or other bits, and
        // the check allows none of the latter.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_fixture.removeProgram(QStringLiteral("tutorlive"));
    }

    // The sandbox's first lesson has one recording. The progress range must be 0 to 2 and exactly
    // one step, value 1, must be reported.
    void replayPreparation()
    {
        m_fixture.installProgram(QStringLiteral("player"));
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        QSignalSpy range(&lessons, &ZQLessonManagerAdapter::setDownValue);
        QSignalSpy step(&lessons, &ZQLessonManagerAdapter::downloadChanged);
        QSignalSpy finished(&lessons, &ZQLessonManagerAdapter::downloadFinished);
        const DemoData::Lesson done = m_fixture.sandbox().data()->lessons().first();
        QVERIFY(done.hasRecording);
        QJsonObject lesson = m_fixture.sandbox().data()->lessonJson(done);
        lessons.getRepeatPlayer(lesson);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // One recording: two steps for the progress bar, the voice counted as step 1.
        QCOMPARE(range.count(), 1);
        QCOMPARE(range.first().at(0).toInt(), 0);
        QCOMPARE(range.first().at(1).toInt(), 2);
        QCOMPARE(step.count(), 1);
        QCOMPARE(step.first().first().toInt(), 1);

        // The recording's number names its files inside a folder built from the lesson's start
        // time and id.
        const QJsonObject recording = m_fixture.sandbox().data()->recordings(done.lessonId).first().toObject();
        const QString number = recording.value(QLatin1String("number")).toString();
        const QString dir = LessonLaunch::qiroDirectory() + LessonLaunch::replayDateFolder(lesson.value(QLatin1String("startTime")).toString(), done.lessonId) + QLatin1Char('/');
        QVERIFY2(QFile::exists(dir + number + QStringLiteral(".encrypt")), qPrintable(dir));
        QVERIFY(QFile::exists(dir + number + QStringLiteral(".mp3")));
        // After preparation only the .encrypt and .mp3 files remain, and no .txt is left beside
        // them.
        QVERIFY(!QFile::exists(dir + number + QStringLiteral(".txt")));

        // The trail reads back line by line: Base64 of the scrambled UTF-8 line.
        QFile encrypted(dir + number + QStringLiteral(".encrypt"));
        QVERIFY(encrypted.open(QIODevice::ReadOnly));
        QDataStream stream(&encrypted);
        QStringList lines;
        while (!stream.atEnd()) {
            QString line;
            // Each record is a QString written by QDataStream. It is Base64-decoded, passed
            // through Scramble::apply and read as UTF-8. The lines joined with '\n' plus a final
            // '\n' must equal the sandbox's trail file byte for byte.
            stream >> line;
            lines << QString::fromUtf8(Scramble::apply(QByteArray::fromBase64(line.toLatin1())));
        }
        QCOMPARE(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), m_fixture.sandbox().data()->replayTrailFile(done.lessonId));

        // The player is started asynchronously, so the test waits until all ten of its arguments
        // are recorded.
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture.programArguments(QStringLiteral("player")).size() == 10, 20000);
        const QStringList args = m_fixture.programArguments(QStringLiteral("player"));
        QCOMPARE(args.at(0), done.lessonId);
        QCOMPARE(args.at(1), QString());
        // Arguments 2 and 3 are hex of UTF-8: the title built from the lesson id, subject, name
        // and teacher, and the replay folder path.
        QCOMPARE(QString::fromUtf8(QByteArray::fromHex(args.at(2).toLatin1())),
                 QStringLiteral("【编号%1】 %2/%3 %4").arg(done.lessonId, done.subject, lesson.value(QLatin1String("name")).toString(),
                                                            lesson.value(QLatin1String("teacherName")).toString()));
        QCOMPARE(QString::fromUtf8(QByteArray::fromHex(args.at(3).toLatin1())), dir);
        QCOMPARE(args.at(4), number + QStringLiteral(".encrypt"));
        // The last five arguments are fixed values, and the token is among them.
        QCOMPARE(args.mid(5), (QStringList{"STU", LobbyGlobals::instance().token, "2.4", "4.01.13.131", "13800000000"}));
        for (const auto &r : m_fixture.web()->requests())
            QVERIFY2(r.verdict == QLatin1String("ok"), qPrintable(r.route + QLatin1Char(' ') + r.verdict));
        m_fixture.removeProgram(QStringLiteral("player"));
    }

    // An earlier run left an empty .encrypt and a one-byte .mp3. getRepeatPlayer must fetch both
    // again instead of trusting them.
    void brokenTrailFromAnEarlierRunIsReplaced()
    {
        m_fixture.installProgram(QStringLiteral("player"));
        const DemoData::Lesson done = m_fixture.sandbox().data()->lessons().at(1);
        const QJsonObject lesson = m_fixture.sandbox().data()->lessonJson(done);
        const QString number = m_fixture.sandbox().data()->recordings(done.lessonId).first().toObject().value(QLatin1String("number")).toString();
        const QString dir = LessonLaunch::qiroDirectory()
                            + LessonLaunch::replayDateFolder(lesson.value(QLatin1String("startTime")).toString(), done.lessonId) + QLatin1Char('/');
        QVERIFY(LessonLaunch::writeFile(dir + number + QStringLiteral(".encrypt"), QByteArray()));
        QVERIFY(LessonLaunch::writeFile(dir + number + QStringLiteral(".mp3"), QByteArray("x")));
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        QSignalSpy finished(&lessons, &ZQLessonManagerAdapter::downloadFinished);
        QSignalSpy none(&lessons, &ZQLessonManagerAdapter::sigRepeatPlayer);
        lessons.getRepeatPlayer(lesson);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // sigRepeatPlayer must stay silent because this lesson has recordings. It fires only when
        // a lesson has none, as the next test shows.
        QCOMPARE(none.count(), 0);
        QVERIFY(QFileInfo(dir + number + QStringLiteral(".encrypt")).size() >= 1024);
        QVERIFY(QFileInfo(dir + number + QStringLiteral(".mp3")).size() > 1);
        m_fixture.removeProgram(QStringLiteral("player"));
    }

    // The sandbox's last lesson has no recordings, so sigRepeatPlayer fires once.
    void replayWithoutRecordings()
    {
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        QSignalSpy none(&lessons, &ZQLessonManagerAdapter::sigRepeatPlayer);
        lessons.getRepeatPlayer(m_fixture.sandbox().data()->lessonJson(m_fixture.sandbox().data()->lessons().last()));
        QTRY_COMPARE_WITH_TIMEOUT(none.count(), 1, 20000);
    }

    // Without the player installed, the message must name it and no QProcess may be left as a
    // child.
    void replayWithoutPlayerIsNamed()
    {
        m_fixture.removeProgram(QStringLiteral("player"));
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        QSignalSpy message(&lessons, &ZQLessonManagerAdapter::sigMessageBoxInfo);
        lessons.getRepeatPlayer(m_fixture.sandbox().data()->lessonJson(m_fixture.sandbox().data()->lessons().at(1)));
        QTRY_COMPARE_WITH_TIMEOUT(message.count(), 1, 20000);
        QVERIFY(message.first().first().toString().contains(QStringLiteral("player")));
        QCOMPARE(lessons.findChildren<QProcess *>().size(), 0);
    }

    // getLessonComment returns its answer directly: 1 with the signed-in token and 0 once the
    // token is replaced by one the service refuses.
    void reportCheck()
    {
        ZQLessonManagerAdapter lessons(m_fixture.client(), 15000);
        QCOMPARE(lessons.getLessonComment(m_fixture.sandbox().data()->lessons().first().lessonId), 1);
        LobbyGlobals::instance().token = QStringLiteral("stale");
        QCOMPARE(lessons.getLessonComment(m_fixture.sandbox().data()->lessons().first().lessonId), 0);
    }

private:
    LobbyFixture m_fixture;
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestZQLessonManagerAdapter)
#include "tst_zqlessonmanageradapter.moc"
