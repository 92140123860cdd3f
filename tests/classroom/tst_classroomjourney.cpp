#include "classroomjourney.h"

#include <QElapsedTimer>
#include <QtTest>

// A student's lesson from the window opening to leaving, on the real
// `classroom` against the real `sandbox` (web service, classroom server,
// media relay and a demo teacher who publishes a moving test pattern),
// driven through the window.
class TstClassroomJourney : public QObject
{
    Q_OBJECT

    using Classroom = ClassroomJourney::Classroom;

    // The log upload makes at most two tries of 10 s each; the rest of leaving is quick.
    static constexpr int kLeaveLimitMs = 25000;

    static QString teacherUid(ClassroomJourney &j) { return j.launchValue(QStringLiteral("teacherId")); }

    // The window is up and the room has synchronised it.
    static bool entered(ClassroomJourney &j, Classroom *c)
    {
        QString state;
        const bool in = c && c->ui.waitVisible(QStringLiteral("topBar"), 20000) && QTest::qWaitFor([&] {
            state = c->ui.value(QStringLiteral("prop connectionState text"));
            return state == QStringLiteral("已进入教室") || state == QStringLiteral("上课中");
        }, 20000);
        if (!in)
            qWarning().noquote() << "not in the room; state" << state << "\n" << (c ? c->output().right(3000) : QString())
                                 << "\nsandbox:\n" << j.sandboxOutput().right(3000);
        return in;
    }

    // The teacher's tile shows a live picture: many colours, and it moves.
    static bool teacherPictureLive(ClassroomJourney &j, Classroom *c, int ms)
    {
        QImage previous;
        const bool live = QTest::qWaitFor([&] {
            // The upper right part: the name, the note and the volume bars lie elsewhere.
            const QImage tile = ClassroomJourney::itemPicture(c, QStringLiteral("videoTile0"), j.tempFile(QStringLiteral("tile.png")));
            const QImage now = tile.copy(tile.width() * 6 / 10, tile.height() / 10, tile.width() * 35 / 100, tile.height() / 2);
            const bool live = !now.isNull() && ClassroomJourney::colourCount(now) > 3 && !previous.isNull() && now != previous;
            previous = now;
            return live;
        }, ms);
        if (!live) {
            previous.save(QDir::tempPath() + QStringLiteral("/classroomjourney-tile.png"));
            qWarning().noquote() << "teacher tile" << c->ui.value(QStringLiteral("find videoTile0"))
                                 << c->ui.value(QStringLiteral("prop videoTile0 imageId")) << "colours" << ClassroomJourney::colourCount(previous)
                                 << "picture in" << QDir::tempPath() + QStringLiteral("/classroomjourney-tile.png");
        }
        return live;
    }

    static int trailsFrom(ClassroomJourney &j, const QString &sender)
    {
        int count = 0;
        for (const QJsonValue &entry : j.controlArray(QStringLiteral("history"))) {
            const QJsonObject e = entry.toObject();
            if (e.value(QLatin1String("sender")).toString() == sender
                && e.value(QLatin1String("body")).toString().contains(QLatin1String("\"command\":\"trail\"")))
                ++count;
        }
        return count;
    }

    // Leaves through the close button and its confirmation; the time it took to end.
    static qint64 closeAndConfirm(Classroom *c)
    {
        // A prompt view covers the window; a passing one (connecting) goes by itself.
        if (!QTest::qWaitFor([&] { return c->ui.value(QStringLiteral("prop promptView view")).isEmpty(); }, 10000)) {
            qWarning().noquote() << "a prompt view stays open:" << c->ui.value(QStringLiteral("prop promptView view"));
            return -1;
        }
        if (!c->ui.clickWhenVisible(QStringLiteral("closeButton")) || !c->ui.clickWhenVisible(QStringLiteral("promptButton_exit"))) {
            qWarning().noquote() << "no way out; the prompt view shows" << c->ui.value(QStringLiteral("prop promptView view"));
            return -1;
        }
        QElapsedTimer timer;
        timer.start();
        if (!ClassroomJourney::waitForExit(c->process, kLeaveLimitMs + 5000))
            return -1;
        return timer.elapsed();
    }

private slots:
    void aLesson()
    {
        ClassroomJourney j;
        QVERIFY(j.startSandbox());
        Classroom *c = j.startClassroom();
        QVERIFY(entered(j, c));
        const QString self = j.launchValue(QStringLiteral("teacherId")); // the classroom's own id in the room
        QVERIFY(j.controlArray(QStringLiteral("members")).contains(QJsonValue(self)));

        // Until the lesson starts, no camera or microphone goes live.
        QTest::qWait(1500);
        QCOMPARE(j.relayMembersBesides(teacherUid(j)), QStringList());

        // The teacher starts the lesson: the media joins and the teacher shows.
        QCOMPARE(j.control(QStringLiteral("start-class")), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(!j.relayMembersBesides(teacherUid(j)).isEmpty(), 15000);
        QVERIFY2(teacherPictureLive(j, c, 15000), "the teacher's tile shows no live picture");
        ClassroomJourney::screenshot(c, QStringLiteral("started"));

        // A stroke on the board reaches the room's history.
        const int before = trailsFrom(j, self);
        const QStringList box = c->ui.value(QStringLiteral("find trailBoard")).split(QLatin1Char(' '));
        QVERIFY(box.size() >= 4);
        const double x = box.at(0).toDouble(), y = box.at(1).toDouble(), w = box.at(2).toDouble(), h = box.at(3).toDouble();
        QVERIFY(c->ui.ok(QStringLiteral("drag %1 %2 %3 %4 12").arg(x + w * 0.3).arg(y + h * 0.3).arg(x + w * 0.6).arg(y + h * 0.5)));
        QTRY_VERIFY_WITH_TIMEOUT(trailsFrom(j, self) > before, 10000);
        ClassroomJourney::screenshot(c, QStringLiteral("drawn"));

        // The room orders the other supplier: the student moves rooms and the teacher shows again.
        const QStringList membersBefore = j.relayMembersBesides(teacherUid(j));
        QCOMPARE(j.control(QStringLiteral("supplier 2")), QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(!j.relayMembersBesides(teacherUid(j)).isEmpty()
                                     && j.relayMembersBesides(teacherUid(j)) != membersBefore, 15000);
        QVERIFY2(teacherPictureLive(j, c, 15000), "no picture after the supplier switch");
        ClassroomJourney::screenshot(c, QStringLiteral("other-supplier"));

        // Another copy of the program (not ours to end) runs meanwhile.
        QProcess other;
        QVERIFY(j.startOtherCopy(other));

        // Close and confirm: the room and the relay see the student go, the process ends.
        const int mark = j.sandboxOutput().size();
        const qint64 took = closeAndConfirm(c);
        if (took < 0)
            qWarning().noquote() << c->output();
        QVERIFY2(took >= 0, "the classroom is still running");
        QVERIFY2(took < kLeaveLimitMs, qPrintable(QString::number(took)));
        QVERIFY(j.waitForRoom({QStringLiteral("exitRoom")}, 15000, mark));
        // The day's log went up on the way out.
        QVERIFY(QTest::qWaitFor([&] { return j.sandboxOutput().mid(mark).contains(QLatin1String("HTTP POST /log/logUpload")); }, 5000));
        QVERIFY(!j.controlArray(QStringLiteral("members")).contains(QJsonValue(self)));
        QTRY_COMPARE_WITH_TIMEOUT(j.relayMembersBesides(teacherUid(j)), QStringList(), 5000);
        QCOMPARE(other.state(), QProcess::Running);
        other.kill();
        other.waitForFinished();
    }

    // The lobby's courseware view names a fixed sample teacher, not the one
    // in the room: the teacher's tile still shows who teaches.
    void teacherShowsWithTheLobbysSampleTeacher()
    {
        ClassroomJourney j;
        QVERIFY(j.startSandbox());
        const QString realTeacher = teacherUid(j);
        QVERIFY(j.rewriteLaunch("\"teacherId\":" + realTeacher.toUtf8(), "\"teacherId\":90001"));
        Classroom *c = j.startClassroom();
        QVERIFY(entered(j, c));
        QCOMPARE(j.control(QStringLiteral("start-class")), QStringLiteral("ok"));
        QVERIFY2(teacherPictureLive(j, c, 15000), "the teacher's tile shows no picture");
        QCOMPARE(c->ui.value(QStringLiteral("prop videoTile0 imageId")), realTeacher);
    }

    // The student picks another server line while the lesson runs on channel
    // B: the link moves, and the channel is entered again on the new line.
    void lineChangeOnChannelB()
    {
        ClassroomJourney j;
        QVERIFY(j.startSandbox({QStringLiteral("--extra-address"), QStringLiteral("127.0.0.2")}));
        Classroom *c = j.startClassroom();
        QVERIFY(entered(j, c));
        QCOMPARE(j.control(QStringLiteral("supplier 2")), QStringLiteral("1"));
        QCOMPARE(j.control(QStringLiteral("start-class")), QStringLiteral("ok"));
        const QString roomB = j.launchValue(QStringLiteral("lessonId")) + QLatin1Char(':');
        const auto onChannelB = [&] {
            const QStringList members = j.relayMembersBesides(teacherUid(j));
            return members.size() == 1 && members.first().startsWith(roomB);
        };
        QTRY_VERIFY_WITH_TIMEOUT(onChannelB(), 15000);
        QVERIFY(teacherPictureLive(j, c, 15000));

        // The network pop-over lists the measured lines; pick the one not in use.
        QVERIFY(c->ui.clickWhenVisible(QStringLiteral("networkButton")));
        QString line;
        QVERIFY(QTest::qWaitFor([&] {
            for (int i = 0; i < 4 && line.isEmpty(); ++i) {
                const QString name = QStringLiteral("networkLine%1").arg(i);
                if (c->ui.value(QStringLiteral("prop ") + name + QStringLiteral(" ticked")) == QLatin1String("false"))
                    line = name;
            }
            return !line.isEmpty();
        }, 30000));
        const int mark = j.sandboxOutput().size();
        QVERIFY(c->ui.clickWhenVisible(line));

        // The link is up on the other address and the teacher is back within seconds.
        QVERIFY(j.waitForRoom({QStringLiteral("127.0.0.2"), QStringLiteral("synchronize")}, 15000, mark));
        QTRY_VERIFY_WITH_TIMEOUT(onChannelB(), 10000);
        QVERIFY(teacherPictureLive(j, c, 10000));
        ClassroomJourney::screenshot(c, QStringLiteral("new-line"));
        QVERIFY(closeAndConfirm(c) >= 0);
    }

    // Leaving before the lesson starts: the room sees the student go, the
    // process ends, and another copy of the program keeps running.
    void leavingEndsOnlyThisCopy()
    {
        ClassroomJourney j;
        QVERIFY(j.startSandbox());
        Classroom *c = j.startClassroom();
        QVERIFY(entered(j, c));
        QProcess other;
        QVERIFY(j.startOtherCopy(other));

        const int mark = j.sandboxOutput().size();
        const qint64 took = closeAndConfirm(c);
        const bool otherRuns = other.state() == QProcess::Running;
        other.kill();
        other.waitForFinished();
        QVERIFY2(otherRuns, "another copy of the program was ended");
        QVERIFY2(took >= 0 && took < kLeaveLimitMs, qPrintable(QString::number(took)));
        QVERIFY(j.waitForRoom({QStringLiteral("exitRoom")}, 15000, mark));
        QVERIFY(!j.controlArray(QStringLiteral("members")).contains(QJsonValue(j.launchValue(QStringLiteral("teacherId")))));
        // Nothing of it stays behind: the classroom starts again.
        QVERIFY(entered(j, j.startClassroom()));
    }

    // The teacher ends the lesson: the evaluation view's way out leaves like the close button.
    void lessonsEndLeaves()
    {
        ClassroomJourney j;
        QVERIFY(j.startSandbox());
        Classroom *c = j.startClassroom();
        QVERIFY(entered(j, c));
        QCOMPARE(j.control(QStringLiteral("start-class")), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(!j.relayMembersBesides(teacherUid(j)).isEmpty(), 15000);
        QCOMPARE(j.control(QStringLiteral("finish-class")), QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(c->ui.value(QStringLiteral("prop promptView view")), QStringLiteral("evaluation"), 10000);
        const int mark = j.sandboxOutput().size();
        QVERIFY(c->ui.clickWhenVisible(QStringLiteral("promptButton_exit")));
        QVERIFY(ClassroomJourney::waitForExit(c->process, kLeaveLimitMs));
        QVERIFY(j.waitForRoom({QStringLiteral("exitRoom")}, 15000, mark));
        QTRY_COMPARE_WITH_TIMEOUT(j.relayMembersBesides(teacherUid(j)), QStringList(), 5000);
    }

    // The same account enters on a second classroom: the first is pushed out,
    // shows why, and ends by itself; the second stays.
    void kickedOut()
    {
        ClassroomJourney j;
        QVERIFY(j.startSandbox());
        Classroom *first = j.startClassroom(0);
        QVERIFY(entered(j, first));
        QCOMPARE(j.control(QStringLiteral("start-class")), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(!j.relayMembersBesides(teacherUid(j)).isEmpty(), 15000);

        Classroom *second = j.startClassroom(1);
        QVERIFY(entered(j, second));
        QTRY_COMPARE_WITH_TIMEOUT(first->ui.value(QStringLiteral("prop promptView view")), QStringLiteral("forcedOut"), 10000);
        // The view stays until the copy ends: the dropped link shows nothing else.
        QTest::qWait(2000);
        QCOMPARE(first->ui.value(QStringLiteral("prop promptView view")), QStringLiteral("forcedOut"));
        ClassroomJourney::screenshot(first, QStringLiteral("forced-out"));
        QVERIFY(ClassroomJourney::waitForExit(first->process, kLeaveLimitMs + 10000));
        QCOMPARE(second->process.state(), QProcess::Running);
        // The pushed-out copy never came back to push the other out in turn.
        QCOMPARE(j.sandboxOutput().count(QStringLiteral("[kick out]")), 1);
        QVERIFY(j.controlArray(QStringLiteral("members")).contains(QJsonValue(j.launchValue(QStringLiteral("teacherId")))));
    }

    // A finished lesson's courseware: the window opens, the room may even
    // start, and still no camera or microphone joins the relay.
    void finishedLessonsCourseware()
    {
        ClassroomJourney j;
        QVERIFY(j.startSandbox());
        QVERIFY(j.rewriteLaunch("\"lessonStatus\":\"0\"", "\"lessonStatus\":\"1\""));

        Classroom *c = j.startClassroom();
        QVERIFY(entered(j, c));
        QCOMPARE(j.control(QStringLiteral("start-class")), QStringLiteral("ok"));
        QTest::qWait(3000);
        QCOMPARE(j.relayMembersBesides(teacherUid(j)), QStringList());
        QVERIFY(closeAndConfirm(c) >= 0);
    }
};

QTEST_GUILESS_MAIN(TstClassroomJourney)
#include "tst_classroomjourney.moc"
