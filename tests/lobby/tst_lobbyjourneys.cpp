#include "lobbyjourney.h"

#include <QDate>
#include <QRectF>

namespace {

// The sandbox's demo lessons are numbered 300104 + day, today being day 0;
// the earlier ones are finished and recorded.
const QString kTodaysLesson = QStringLiteral("300104");
const QStringList kRecordedLessons{QStringLiteral("300103"), QStringLiteral("300102"), QStringLiteral("300101")};

} // namespace

// The lobby's journeys, each with the real `lobby` against the real `sandbox`
// (and a real `classroom` where the journey enters one), driven through the
// window as a student would.
class TestLobbyJourneys : public QObject
{
    Q_OBJECT

private slots:
    // Sign in, open today's lesson's courseware in a classroom, leave it, and
    // open it again: the first copy has ended and the second is not refused.
    void signInToCoursewareAndBack()
    {
        LobbyJourney journey;
        LobbyJourney::Options options;
        options.realPrograms << QStringLiteral("classroom");
        QVERIFY2(journey.start(options), qPrintable(journey.error()));
        UiDriverClient &lobby = journey.ui();
        QVERIFY(journey.signIn());
        const QString card = QStringLiteral("dayLessonList/lessonCard_") + kTodaysLesson;
        QVERIFY(lobby.waitVisible(card, 20000));
        journey.shot(QStringLiteral("journey-schedule"));

        QVERIFY(lobby.clickWhenVisible(card + QStringLiteral("/coursewareButton")));
        QVERIFY(QTest::qWaitFor([&] { return journey.running(QStringLiteral("classroom")).size() == 1; }, 20000));
        const qint64 first = journey.running(QStringLiteral("classroom")).constFirst();
        UiDriverClient classroom(lobby.name());
        reachClassroom(classroom);
        QVERIFY2(classroom.waitVisible(QStringLiteral("closeButton"), 30000), "no classroom window");

        // Leave: the window's close button, then "退出" in the confirmation.
        QVERIFY(leaveClassroom(classroom));
        QVERIFY2(QTest::qWaitFor([&] { return !journey.running(QStringLiteral("classroom")).contains(first); }, 20000),
                 "the classroom did not end when left");

        // The lobby opens it again: a fresh copy that keeps running with its window.
        QVERIFY(lobby.clickWhenVisible(card + QStringLiteral("/coursewareButton")));
        QVERIFY(QTest::qWaitFor([&] { return journey.running(QStringLiteral("classroom")).size() == 1; }, 20000));
        UiDriverClient again(lobby.name());
        reachClassroom(again);
        QVERIFY2(again.waitVisible(QStringLiteral("closeButton"), 30000), "the second classroom shows no window");
        const QList<qint64> now = journey.running(QStringLiteral("classroom"));
        QVERIFY2(now.size() == 1 && !now.contains(first),
                 qPrintable(QStringLiteral("first %1, now running: %2").arg(first).arg(QString::number(now.size()))
                            + QString::fromUtf8(journey.describe().right(1500))));
    }

    // A finished lesson's recording is downloaded into its own folder with
    // the progress shown, then `player` is started with its arguments.
    void finishedLessonsReplay()
    {
        LobbyJourney journey;
        LobbyJourney::Options options;
        options.standIns << QStringLiteral("player");
        QVERIFY2(journey.start(options), qPrintable(journey.error()));
        UiDriverClient &lobby = journey.ui();
        QVERIFY(journey.signIn());
        QVERIFY(lobby.clickWhenVisible(QStringLiteral("navEntry1")));
        // A finished lesson whose card lies inside the list's view.
        QString recorded;
        QVERIFY(QTest::qWaitFor([&] {
            for (const QString &id : kRecordedLessons)
                if (insideOf(lobby, QStringLiteral("allLessonList/lessonCard_%1/mainLessonButton").arg(id), QStringLiteral("allLessonList"))) {
                    recorded = id;
                    return true;
                }
            return false;
        }, 20000));
        const QString button = QStringLiteral("allLessonList/lessonCard_%1/mainLessonButton").arg(recorded);
        QCOMPARE(lobby.value(QStringLiteral("prop %1 text").arg(button)), QStringLiteral("查看录播"));
        QVERIFY(lobby.ok(QStringLiteral("click ") + button));

        const bool started = QTest::qWaitFor([&] { return journey.standInArguments(QStringLiteral("player")).size() == 10; }, 30000);
        if (!started)
            qWarning().noquote() << journey.describe();
        QVERIFY2(started,
                 qPrintable(QString::fromUtf8(journey.describe().right(700))));
        const QStringList arguments = journey.standInArguments(QStringLiteral("player"));
        QCOMPARE(arguments.at(0), recorded);
        QCOMPARE(arguments.at(5), QStringLiteral("STU"));
        QCOMPARE(arguments.at(9), LobbyJourney::mobileNo());

        // Its own folder: Documents/Qiro/<year and month of the lesson>/<lessonId>/.
        const QString month = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMM"));
        const QString folder = journey.documents() + QStringLiteral("/Qiro/%1/%2/").arg(month, recorded);
        QCOMPARE(QString::fromUtf8(QByteArray::fromHex(arguments.at(3).toLatin1())), folder);
        QVERIFY2(QFile::exists(folder + arguments.at(4)), qPrintable(folder + arguments.at(4)));
        QVERIFY(arguments.at(4).endsWith(QLatin1String(".encrypt")));
        QVERIFY(!QDir(folder).entryList({QStringLiteral("*.mp3")}, QDir::Files).isEmpty());
        // Nothing of the replay lies outside its folder.
        QCOMPARE(QDir(journey.documents() + QStringLiteral("/Qiro")).entryList(QDir::Files), QStringList());

        // The progress bar was given its steps (one recording: two) and moved
        // on with each download; it is gone again.
        QCOMPARE(lobby.value(QStringLiteral("prop downloadProgress to")), QStringLiteral("2"));
        QCOMPARE(lobby.value(QStringLiteral("prop downloadProgress value")), QStringLiteral("1"));
        QVERIFY(QTest::qWaitFor([&] { return lobby.value(QStringLiteral("find downloadBar")).endsWith(QLatin1String(" 0")); }, 5000));
    }

    // A new reminder on the service raises the count within one poll; reading it lowers it.
    void reminders()
    {
        constexpr int kPollMs = 2000;
        LobbyJourney journey;
        LobbyJourney::Options options;
        options.lobbyEnvironment.insert(QStringLiteral("QIRO_REMIND_POLL_MS"), QString::number(kPollMs));
        QVERIFY2(journey.start(options), qPrintable(journey.error()));
        UiDriverClient &lobby = journey.ui();
        QVERIFY(journey.signIn());
        const QString count = QStringLiteral("navEntry4/messageCountText");
        QVERIFY(journey.waitProperty(count, QStringLiteral("text"), QStringLiteral("1")));

        QVERIFY(journey.callSandbox(QStringLiteral("/sandbox/addReminder?title=newLesson")));
        // One poll period, and the time its request may take.
        QVERIFY(journey.waitProperty(count, QStringLiteral("text"), QStringLiteral("2"), kPollMs + 3000));
        journey.shot(QStringLiteral("journey-reminder"));

        QVERIFY(lobby.clickWhenVisible(QStringLiteral("navEntry4")));
        QVERIFY(lobby.clickWhenVisible(QStringLiteral("remindList/remindItem_9101")));
        QVERIFY(journey.waitProperty(count, QStringLiteral("text"), QStringLiteral("1")));
        QCOMPARE(journey.sandboxRequests(QStringLiteral("/app/student/remind/tag")).size(), 1);
        QVERIFY(journey.sandboxRequests(QStringLiteral("/app/student/remind/tag")).constFirst().contains(QLatin1String("remindIds=9101")));
    }

    // The menu's log upload: the sandbox receives the log with the student's
    // token (its check passes) and the notice says so; a refusing service
    // gets a notice that the upload failed.
    void logUpload_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("notice");
        QTest::newRow("taken") << false << QStringLiteral("-> 200 sign ok") << QStringLiteral("日志已上传");
        QTest::newRow("refused") << true << QStringLiteral("-> 200 refused") << QStringLiteral("日志上传失败，请稍后重试");
    }
    void logUpload()
    {
        QFETCH(bool, refused);
        QFETCH(QString, verdict);
        QFETCH(QString, notice);
        LobbyJourney journey;
        LobbyJourney::Options options;
        if (refused)
            options.sandboxArguments << QStringLiteral("--refuse") << QStringLiteral("/log/logUpload");
        QVERIFY2(journey.start(options), qPrintable(journey.error()));
        UiDriverClient &lobby = journey.ui();
        QVERIFY(journey.signIn());
        const int before = journey.sandboxRequests(QStringLiteral("/log/logUpload")).size();
        QVERIFY(lobby.clickWhenVisible(QStringLiteral("accountMenuButton")));
        QVERIFY(lobby.clickWhenVisible(QStringLiteral("menu_uploadLog")));
        QVERIFY(QTest::qWaitFor([&] { return journey.sandboxRequests(QStringLiteral("/log/logUpload")).size() > before; }, 20000));
        const QString request = journey.sandboxRequests(QStringLiteral("/log/logUpload")).constLast();
        QVERIFY2(request.contains(verdict) && request.contains(QLatin1String("file multipartFile=")), qPrintable(request));
        // The token the signed-in student's schedule request carried.
        const QString schedule = journey.sandboxRequests(QStringLiteral("/lesson/getStuLessonSchedule")).constFirst();
        const QString token = QStringLiteral("token=") + schedule.section(QStringLiteral("token="), 1).section(QLatin1Char('&'), 0, 0).remove(QLatin1Char('}'));
        QVERIFY(token.size() > 6);
        QVERIFY2(request.contains(token + QLatin1Char('&')) || request.contains(token + QLatin1Char('}')), qPrintable(request));
        QVERIFY(journey.waitProperty(QStringLiteral("noticeTip"), QStringLiteral("text"), notice));
        QVERIFY(lobby.waitVisible(QStringLiteral("noticeTip")));
        journey.shot(QStringLiteral("journey-log-upload"));
    }

private:
    // Once the classroom's start-up prompt ("正在连接服务…") is gone: its close
    // button, then "退出" in the confirmation that follows.
    static bool leaveClassroom(UiDriverClient &classroom)
    {
        const auto promptShown = [&] { return classroom.value(QStringLiteral("find promptView")).endsWith(QLatin1String(" 1")); };
        if (!QTest::qWaitFor([&] { return !promptShown(); }, 30000))
            return false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (classroom.clickWhenVisible(QStringLiteral("closeButton"))
                && classroom.waitVisible(QStringLiteral("promptButton_exit"), 3000))
                return classroom.ok(QStringLiteral("click promptButton_exit"));
        }
        return false;
    }

    // The item is shown and lies wholly inside the other (a list's view).
    static bool insideOf(UiDriverClient &ui, const QString &item, const QString &outer)
    {
        const QStringList a = ui.value(QStringLiteral("find ") + item).split(QLatin1Char(' '));
        const QStringList b = ui.value(QStringLiteral("find ") + outer).split(QLatin1Char(' '));
        if (a.size() != 5 || b.size() != 5 || a.at(4) != QLatin1String("1"))
            return false;
        const QRectF inner(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble());
        const QRectF view(b.at(0).toDouble(), b.at(1).toDouble(), b.at(2).toDouble(), b.at(3).toDouble());
        return view.contains(inner);
    }

    // The classroom's window driver: the classroom inherits the lobby's
    // driver name and takes it over when it starts, so a new connection to
    // the name reaches the classroom (the lobby's connection stays open).
    static void reachClassroom(UiDriverClient &classroom)
    {
        QTest::qWaitFor([&] {
            if (!classroom.connectWithin(1000))
                return false;
            const QString titles = classroom.value(QStringLiteral("windows"));
            return !titles.isNull() && !titles.contains(QStringLiteral("学生端V"));
        }, 30000);
    }
};

QTEST_GUILESS_MAIN(TestLobbyJourneys)
#include "tst_lobbyjourneys.moc"
