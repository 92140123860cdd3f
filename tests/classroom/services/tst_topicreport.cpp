/*
 * Sends topic reports through a real TrailBoard and through TopicReport directly, then checks what
 * the local server records for /lesson/sendTopicContent and /lesson/setSendTopicContent.
 * initTestCase has to run first: it starts the fixture, points the program path into the fixture's
 * directory, gives the own user the sandbox teacher's id and creates the GetOffsetImage the boards
 * share. The last test drives TopicReport alone to check its true and false results and the debug
 * lines it logs.
 */
#include "platform.h"
#include "servicefixture.h"
#include "services/topicreport.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/trailboard.h"

// Topic reports from the board reach the web service as signed forms that
// name the lesson and the values given.
class TestTopicReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        // The board's client reads the environment file beside the program.
        Platform::setProgramArgv0(m_fixture.dir.filePath(QStringLiteral("classroom")));
        // Reports carry this id as userId, which boardReportsATopic compares against.
        StudentData::instance()->m_selfUser.id = m_fixture.sandbox.data()->teacher().teacherId;
        // Parented to the test object, so it lives across all tests and is freed with it.
        m_images = new GetOffsetImage(m_fixture.dir.path(), this);
    }

    void boardReportsATopic()
    {
        TrailBoard board(nullptr, m_images);
        // The bool becomes status 1 for true and 0 for false. The form also names the lesson, the
        // own user and the user type TEA.
        board.sendTopicContent(QStringLiteral("q-17"), QStringLiteral("分数加法"), true);
        const WebRequest sent = m_fixture.last(QStringLiteral("/lesson/sendTopicContent"));
        QCOMPARE(sent.verdict, QStringLiteral("ok"));
        QVERIFY(sent.signatureChecked);
        QCOMPARE(sent.status, 200);
        QCOMPARE(sent.params.value(QStringLiteral("tags")), QStringLiteral("q-17"));
        QCOMPARE(sent.params.value(QStringLiteral("names")), QStringLiteral("分数加法"));
        QCOMPARE(sent.params.value(QStringLiteral("status")), QStringLiteral("1"));
        QCOMPARE(sent.params.value(QStringLiteral("lessonId")), StudentData::instance()->m_lessonId);
        QCOMPARE(sent.params.value(QStringLiteral("userId")), StudentData::instance()->m_selfUser.id);
        QCOMPARE(sent.params.value(QStringLiteral("userType")), QStringLiteral("TEA"));

        board.sendTopicContent(QStringLiteral("q-17"), QStringLiteral("分数加法"), false);
        // The second report is read only after the server has counted two requests on that path.
        QVERIFY(m_fixture.web()->waitForRequests(QStringLiteral("/lesson/sendTopicContent"), 2, 10000));
        QCOMPARE(m_fixture.web()->requests(QStringLiteral("/lesson/sendTopicContent")).last().params.value(QStringLiteral("status")),
                 QStringLiteral("0"));
    }

    void boardSendsTopicContent()
    {
        TrailBoard board(nullptr, m_images);
        // The three values go out as param1, param2 and param3, in the given order.
        board.setSendTopicContent(QStringLiteral("q-17"), QStringLiteral("1/2 + 1/3 = 5/6"), QStringLiteral("answer"));
        const WebRequest sent = m_fixture.last(QStringLiteral("/lesson/setSendTopicContent"));
        QCOMPARE(sent.verdict, QStringLiteral("ok"));
        QVERIFY(sent.signatureChecked);
        QCOMPARE(sent.params.value(QStringLiteral("param1")), QStringLiteral("q-17"));
        QCOMPARE(sent.params.value(QStringLiteral("param2")), QStringLiteral("1/2 + 1/3 = 5/6"));
        QCOMPARE(sent.params.value(QStringLiteral("param3")), QStringLiteral("answer"));
        QCOMPARE(sent.params.value(QStringLiteral("lessonId")), StudentData::instance()->m_lessonId);
    }

    void refusedOrUnansweredReportIsLoggedAndFalse()
    {
        TopicReport report(m_fixture.client.get(), StudentData::instance(), m_fixture.host());
        // With the default answer the call returns true.
        QVERIFY(report.sendTopicContent(QStringLiteral("q"), QStringLiteral("n"), true));

        m_fixture.answer(QStringLiteral("/lesson/sendTopicContent"), R"({"result":"fail","message":"no"})");
        // ignoreMessage both hides and requires the debug line: the refused answer must log a line
        // that starts with the method name and contains fail.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^TopicReport::sendTopicContent .*fail")));
        QVERIFY(!report.sendTopicContent(QStringLiteral("q"), QStringLiteral("n"), true));

        // A host that gives no answer makes setSendTopicContent return false and log "(no
        // answer)".
        TopicReport nowhere(m_fixture.client.get(), StudentData::instance(), QStringLiteral("127.0.0.1:1"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^TopicReport::setSendTopicContent \\(no answer\\)")));
        QVERIFY(!nowhere.setSendTopicContent(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
    }

private:
    ServiceFixture m_fixture;
    GetOffsetImage *m_images = nullptr;
};

QTEST_MAIN(TestTopicReport)
#include "tst_topicreport.moc"
