#include "lobbyfixture.h"
#include "services/lessonlaunch.h"
#include "services/zqlessonmanageradapter.h"

#include <QJsonArray>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

// The lobby's main road against the sandbox: sign in, list the lessons, enter
// the live one, open its courseware in a real `classroom` that enters the
// room, and prepare a finished lesson's replay.
class TestLobbyFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        const QString source = qEnvironmentVariable("QIRO_BIN_DIR") + QStringLiteral("/classroom");
        QVERIFY2(QFile::exists(source), qPrintable(source));
        QVERIFY(QFile::copy(source, m_fixture.binDir() + QStringLiteral("/classroom")));
        m_fixture.installProgram(QStringLiteral("tutorlive"));
        m_fixture.installProgram(QStringLiteral("player"));
        // The courseware file names the installation's classroom server with the
        // ports 5122/5120: a listener of its own loopback address takes them.
        const QString address = QStringLiteral("127.0.0.77");
        if (m_fixture.sandbox().addClassroomListener(QHostAddress(address), 5122, 5120) < 0)
            QSKIP("127.0.0.77:5122 is taken");
        QSettings ini(m_fixture.environmentFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Outside/classroomServer"), address);
        ini.sync();
        m_client = std::make_unique<ZQHttpClient>(m_fixture.environmentFile());
        m_account = std::make_unique<ZQAccountManager>(m_client.get());
    }

    void signInListEnterOpenAndReplay()
    {
        QVERIFY(m_account->login(QStringLiteral("13800000000"), QStringLiteral("123456")));
        ZQLessonManagerAdapter lessons(m_client.get(), 15000);
        lessons.setUserType(true);

        QSignalSpy list(&lessons, &ZQLessonManagerAdapter::studentLesonListInfoChanged);
        lessons.getStudentLessonListInfo(QJsonObject{{"pageIndex", 1}, {"pageSize", 20}});
        QCOMPARE(list.count(), 1);
        const QJsonArray all = list.first().first().toJsonObject().value(QLatin1String("list")).toArray();
        QJsonObject live;
        QJsonObject recorded;
        for (const QJsonValue &v : all) {
            const QJsonObject lesson = v.toObject();
            if (lesson.value(QLatin1String("lessonId")).toVariant().toString() == m_fixture.sandbox().data()->demoLesson().lessonId)
                live = lesson;
            if (recorded.isEmpty() && lesson.value(QLatin1String("hasRecord")).toInt() == 1)
                recorded = lesson;
        }
        QVERIFY(!live.isEmpty());
        QVERIFY(!recorded.isEmpty());

        // Enter the live lesson: the launch file names the sandbox's classroom server.
        QSignalSpy entered(&lessons, &ZQLessonManagerAdapter::hideEnterClassRoomItem);
        lessons.getEnterClass(live.value(QLatin1String("lessonId")).toVariant().toString());
        QTRY_COMPARE_WITH_TIMEOUT(entered.count(), 1, 20000);
        const QByteArray launch = LobbyFixture::readFile(m_fixture.tempDir() + QStringLiteral("stutemp.ini"));
        const QJsonObject user = QJsonDocument::fromJson(launch.mid(launch.indexOf("###") + 3)).object();
        QCOMPARE(user.value(QLatin1String("address")).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(user.value(QLatin1String("port")).toString(), QString::number(m_fixture.sandbox().tcpPort()));

        // Open the courseware: a real classroom starts beside the lobby and enters the room.
        const QString lessonId = live.value(QLatin1String("lessonId")).toVariant().toString();
        lessons.getLookCourse(live);
        const qint64 classroom = lessons.classroomPid();
        QVERIFY(classroom > 0);
        const bool inRoom = m_fixture.sandbox().classroom()->waitFor(
            [&lessonId](const WireEvent &e) { return e.note == QLatin1String("enter") && e.lessonId == lessonId; }, 60000);
        // It runs on its own: this test ends it, and waits until it is gone, so
        // that no request of it is still under way below and no copy outlives the test.
        const QDateTime ended = QDateTime::currentDateTime();
        QVERIFY(endProcess(classroom));
        QVERIFY(inRoom);

        // Prepare the replay of a finished lesson: the player gets its ten arguments.
        QSignalSpy ready(&lessons, &ZQLessonManagerAdapter::downloadFinished);
        const int before = ready.count();
        lessons.getRepeatPlayer(recorded);
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() > before, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.programArguments(QStringLiteral("player")).size(), 10, 20000);
        QCOMPARE(m_fixture.programArguments(QStringLiteral("player")).first(),
                 recorded.value(QLatin1String("lessonId")).toVariant().toString());

        for (const auto &r : m_fixture.web()->requests()) {
            // A request the ended classroom was still sending arrives cut off.
            if (r.verdict == QLatin1String("bad request") && r.at >= ended.addMSecs(-1000))
                continue;
            QVERIFY2(r.verdict == QLatin1String("ok"), qPrintable(r.route + QLatin1Char(' ') + r.path + QLatin1Char(' ') + r.verdict));
        }
    }

private:
    // Gone, or ended and waiting for whoever adopted it to reap it.
    static bool hasEnded(qint64 pid)
    {
        if (::kill(pid_t(pid), 0) != 0)
            return true;
        const QByteArray stat = LobbyFixture::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const int close = stat.lastIndexOf(')');
        return close > 0 && stat.mid(close + 2, 1) == "Z";
    }
    // SIGTERM, then SIGKILL if it is still running after 10 s; true once it has ended.
    static bool endProcess(qint64 pid)
    {
        ::kill(pid_t(pid), SIGTERM);
        if (QTest::qWaitFor([pid] { return hasEnded(pid); }, 10000))
            return true;
        ::kill(pid_t(pid), SIGKILL);
        return QTest::qWaitFor([pid] { return hasEnded(pid); }, 10000);
    }

    LobbyFixture m_fixture;
    std::unique_ptr<ZQHttpClient> m_client;
    std::unique_ptr<ZQAccountManager> m_account;
};

QTEST_MAIN(TestLobbyFlow)
#include "tst_lobbyflow.moc"
