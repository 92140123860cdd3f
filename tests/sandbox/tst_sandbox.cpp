/*
 * Starts whole sandboxes in-process and checks them end to end. It covers the three listeners on
 * ephemeral ports and their ready line, the server list, and the environment and launch files
 * written for a client. It also covers the bot script parser, and scripted student and teacher
 * bots that meet a RawClient over the classroom TCP port. Each test builds its own Sandbox.
 */
#include "environment.h"
#include "rawclient.h"
#include "sandbox.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

class TstSandbox : public QObject
{
    Q_OBJECT
private slots:
    void startsOnEphemeralPorts()
    {
        Sandbox sandbox;
        Sandbox::Options options;
        // The extra address adds a second entry to the server list.
        options.extraAddresses << QHostAddress(QStringLiteral("127.0.0.2"));
        QVERIFY(sandbox.start(options));
        // Ports are only known after start, because they are chosen at bind time.
        QVERIFY(sandbox.httpPort() > 0 && sandbox.tcpPort() > 0 && sandbox.udpPort() > 0);
        QCOMPARE(sandbox.readyLine(), QStringLiteral("SANDBOX READY http=%1 tcp=%2 udp=%3")
                                          .arg(sandbox.httpPort()).arg(sandbox.tcpPort()).arg(sandbox.udpPort()));
        // The server list the web service hands out names both classroom listeners.
        const QJsonArray servers = sandbox.web()->serverList();
        QCOMPARE(servers.size(), 2);
        // Ports appear as text, not numbers.
        QCOMPARE(servers.at(0).toObject(), (QJsonObject{{QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                                                        {QStringLiteral("port"), QString::number(sandbox.tcpPort())},
                                                        {QStringLiteral("udpPort"), QString::number(sandbox.udpPort())}}));
        QCOMPARE(servers.at(1).toObject().value(QLatin1String("ip")).toString(), QStringLiteral("127.0.0.2"));
        // The demo room starts with the recorded trail.
        QCOMPARE(sandbox.classroom()->history(sandbox.data()->demoLesson().lessonId).size(),
                 sandbox.data()->trailCommands(sandbox.data()->demoLesson().lessonId).size());
    }

    void environmentFileSelectsTheSandbox()
    {
        QTemporaryDir dir;
        Sandbox sandbox;
        QVERIFY(sandbox.start());
        // The name is only where the file goes; select reads it back from there.
        const QString path = dir.filePath(QStringLiteral("Dazod.dll"));
        QVERIFY(sandbox.writeEnvironment(path));
        const auto api = Environment::select(path, Environment::ApiBase);
        // ApiBase gives host and port without a scheme and an empty tag, while miniH5 is a full
        // http URL. StudyBase shares the same base.
        QCOMPARE(api.type, 1);
        QCOMPARE(api.base, QStringLiteral("127.0.0.1:%1").arg(sandbox.httpPort()));
        QCOMPARE(api.tag, QString());
        QCOMPARE(api.miniH5, QStringLiteral("http://127.0.0.1:%1/classAssignment").arg(sandbox.httpPort()));
        QCOMPARE(Environment::select(path, Environment::StudyBase).base, api.base);
    }

    void launchFileHasBothDocuments()
    {
        QTemporaryDir dir;
        Sandbox sandbox;
        QVERIFY(sandbox.start());
        QVERIFY(sandbox.writeLaunch(dir.path()));
        QFile file(dir.filePath(QStringLiteral("courware.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The launch file holds two JSON documents joined by "###": lesson data first, then the
        // user.
        const QStringList parts = QString::fromUtf8(file.readAll()).split(QStringLiteral("###"));
        QCOMPARE(parts.size(), 2);
        const QJsonObject data = QJsonDocument::fromJson(parts.at(0).toUtf8()).object().value(QLatin1String("data")).toObject();
        const QJsonObject user = QJsonDocument::fromJson(parts.at(1).toUtf8()).object();
        // toVariant().toString() accepts lessonId whether it is stored as a number or as text.
        QCOMPARE(data.value(QLatin1String("lessonId")).toVariant().toString(), sandbox.data()->demoLesson().lessonId);
        QCOMPARE(data.value(QLatin1String("socketFlag")).toInt(), 1);
        QCOMPARE(data.value(QLatin1String("student")).toArray().first().toObject().value(QLatin1String("realName")).toString(),
                 QStringLiteral("李小明"));
        QCOMPARE(user.value(QLatin1String("address")).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(user.value(QLatin1String("port")).toString(), QString::number(sandbox.tcpPort()));
        QCOMPARE(user.value(QLatin1String("udpPort")).toString(), QString::number(sandbox.udpPort()));
        QCOMPARE(user.value(QLatin1String("token")).toString(), sandbox.data()->account().token);
        for (const auto &value : user)
            QVERIFY(value.isString()); // every value of the user document is a text
    }

    // Each line is a delay, a verb and arguments. A "#" starts a comment and blank lines are
    // skipped. send keeps its JSON body but loses the trailing comment. brush takes exactly one
    // argument, 0 or 1. In the last row, five lines are reported and only the valid undo is kept.
    void botScript_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("verbs");
        QTest::addColumn<int>("errors");
        QTest::newRow("actions and comments") << "# a comment\n0 await-peer\n100 draw 0.1,0.2 0.3,0.4  # stroke\n\n0 goto 2\n50 exit\n"
                                              << QStringList{"await-peer", "draw", "goto", "exit"} << 0;
        QTest::newRow("send keeps its body") << "0 send {\"domain\":\"draw\",\"command\":\"clear\",\"content\":{\"page\":\"0\"}} #x\n"
                                             << QStringList{"send"} << 0;
        QTest::newRow("teacher's actions") << "0 start-class\n0 brush 1\n0 brush 0\n0 finish-class\n"
                                           << QStringList{"start-class", "brush", "brush", "finish-class"} << 0;
        QTest::newRow("brush needs 0 or 1") << "0 brush\n0 brush 2\n0 brush 1 2\n" << QStringList{} << 3;
        QTest::newRow("bad lines are reported") << "draw 0.1,0.1 0.2,0.2\n10 draw 0.1\n10 fly\n10 goto x\n10 color red\n10 undo\n"
                                                << QStringList{"undo"} << 5;
    }
    void botScript()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, verbs);
        QFETCH(int, errors);
        QStringList problems;
        QStringList parsed;
        // parse returns the good actions and appends one text per bad line to problems.
        for (const auto &a : BotScript::parse(script, &problems))
            parsed << a.verb;
        QCOMPARE(parsed, verbs);
        QCOMPARE(problems.size(), errors);
    }

    void botAwaitsAPeer()
    {
        Sandbox sandbox;
        Sandbox::Options options;
        options.seedDemoRoom = false;
        QVERIFY(sandbox.start(options));
        StudentBot *bot = sandbox.startBot(QStringLiteral("0 await-peer\n0 draw 0.1,0.1 0.5,0.5\n"));
        QVERIFY(bot);
        QSignalSpy entered(bot, &StudentBot::entered);
        QVERIFY(entered.wait(5000));
        const QString lessonId = sandbox.data()->demoLesson().lessonId;
        // Alone in the room the script rests (a stroke would be in the history at once otherwise).
        QVERIFY(!QTest::qWaitFor([&] { return !sandbox.classroom()->history(lessonId).isEmpty(); }, 300));

        RawClient teacher(false, sandbox.data()->teacher().teacherId, lessonId, sandbox.tcpPort());
        QVERIFY(teacher.open());
        teacher.enter();
        QVERIFY(teacher.waitFor(QStringLiteral("enterRoom")));
        QVERIFY(teacher.syncToEnd());
        // Live, or with the synchronisation when the bot was quicker.
        QVERIFY(teacher.waitFor(QStringLiteral("trail")));
        // The bot counts the teacher as its only peer.
        QCOMPARE(bot->peers(), QStringList{sandbox.data()->teacher().teacherId});
    }

    void teacherBotRunsTheLesson()
    {
        Sandbox sandbox;
        Sandbox::Options options;
        options.seedDemoRoom = false;
        QVERIFY(sandbox.start(options));
        StudentBot *teacherBot = sandbox.startTeacherBot(QStringLiteral(
            "0 await-peer\n0 start-class\n0 draw 0.1,0.1 0.5,0.5\n0 brush 1\n0 brush 0\n0 finish-class\n"));
        QVERIFY(teacherBot);
        QCOMPARE(teacherBot->userId(), sandbox.data()->teacher().teacherId);
        QSignalSpy entered(teacherBot, &StudentBot::entered);
        QVERIFY(entered.wait(5000));

        const QString lessonId = sandbox.data()->demoLesson().lessonId;
        const QString studentId = sandbox.data()->account().userId;
        RawClient student(false, studentId, lessonId, sandbox.tcpPort());
        QVERIFY(student.open());
        student.enter();
        // Live entries reach a member once its synchronisation is complete.
        QVERIFY(student.syncToEnd());
        QVERIFY(student.waitFor(QStringLiteral("\"command\":\"startClass\"")));
        QVERIFY(student.waitFor(QStringLiteral("\"command\":\"trail\"")));
        // brush 1 and brush 0 come through as auth messages naming the student.
        QVERIFY(student.waitFor(QStringLiteral("{\"userId\":\"%1\",\"auth\":\"1\"}").arg(studentId)));
        QVERIFY(student.waitFor(QStringLiteral("{\"userId\":\"%1\",\"auth\":\"0\"}").arg(studentId)));
        QVERIFY(student.waitFor(QStringLiteral("\"command\":\"finishClass\"")));
        // The room started the lesson on the teacher's order.
        QVERIFY(sandbox.classroom()->classStarted(lessonId));
    }

    void botPlaysItsScriptToTheRoom()
    {
        Sandbox sandbox;
        Sandbox::Options options;
        // A batch size of 4 makes the demo history take at least three rounds.
        options.syncBatchSize = 4; // the bot synchronises over several rounds
        QVERIFY(sandbox.start(options));
        const QString lessonId = sandbox.data()->demoLesson().lessonId;
        RawClient teacher(false, sandbox.data()->teacher().teacherId, lessonId, sandbox.tcpPort());
        QVERIFY(teacher.open());
        teacher.enter();
        QVERIFY(teacher.waitFor(QStringLiteral("enterRoom")));
        QVERIFY(teacher.syncToEnd());

        StudentBot *bot = sandbox.startBot(QStringLiteral("0 draw 0.1,0.1 0.5,0.5\n0 goto 2\n0 request-page\n"));
        QVERIFY(bot);
        QSignalSpy finished(bot, &StudentBot::scriptFinished);
        QVERIFY(finished.wait(5000));
        QVERIFY(bot->syncRounds() >= 3);
        QVERIFY(teacher.waitFor(QStringLiteral("gotoPageRequest")));
        // One numbered command at a time, each after the previous acknowledgement: all three arrive in order.
        const QStringList relayed{teacher.commands(QStringLiteral("trail")).value(0).sequence,
                                  teacher.commands(QStringLiteral("goto")).value(0).sequence,
                                  teacher.commands(QStringLiteral("gotoPageRequest")).value(0).sequence};
        const int first = relayed.at(0).toInt();
        QVERIFY(first > 0);
        // The three commands carry consecutive sequence numbers, because the bot sends the next
        // only after the previous one is acknowledged.
        QCOMPARE(relayed, (QStringList{QString::number(first), QString::number(first + 1), QString::number(first + 2)}));
        for (const auto &sequence : relayed)
            teacher.acknowledge(sequence);
        // Only after all three are acknowledged does the bot report page 2.
        QCOMPARE(bot->currentPage(), 2);

        // Undecodable lines do not stop the bot.
        QVERIFY(sandbox.classroom()->sendGarbage(bot->userId()));
        bot->sendCommand(QStringLiteral("{\"domain\":\"draw\",\"command\":\"clear\",\"content\":{\"page\":\"2\"}}"));
        QVERIFY(teacher.waitFor(QStringLiteral("\"command\":\"clear\"")));
    }
};

QTEST_MAIN(TstSandbox)
#include "tst_sandbox.moc"
