/*
 * Checks ZQCloudClassManagerAdapter against the web service run by ServiceFixture. Each test calls
 * the adapter, catches its signals with QSignalSpy, and then reads the requests the service
 * recorded for their form fields and signing verdict. Most tests share one fixture, m_fx, which
 * init() resets. Tests that need a special answer, such as an empty body or a failure, start their
 * own ServiceFixture. The ProcessGlobals flags isMiniClass and currentIsOldVersion are
 * process-wide, so every test that changes them sets them back before it ends. The second
 * constructor argument is 100000 in every test except the one where the retry timer must actually
 * fire, which passes 50.
 */
#include "../services/servicefixture.h"

#include "exercises/lessontrail.h"
#include "exercises/zqcloudclassmanageradapter.h"
#include "shell/processglobals.h"

#include <QSignalSpy>

class TestZQCloudClassManagerAdapter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fx.start()); }
    // Runs before every test. It restores the launch context and forgets earlier requests, so
    // last() and requests() see only this test's traffic. It also selects the regular class mode
    // with isMiniClass 1, which miniLessonReadsItsFile switches to 2.
    void init()
    {
        m_fx.applyLaunchContext();
        m_fx.web()->clearRequests();
        ProcessGlobals::instance().isMiniClass = 1;
    }

    // Walks the normal path in order: the lesson list, then one plan's columns and menu, then a
    // document's courseware, then navigation inside a column. Each step uses ids from the demo
    // data behind the fixture.
    void planListAndHandoutMenu()
    {
        ZQCloudClassManagerAdapter adapter(m_fx.client.get(), 100000);
        QSignalSpy plans(&adapter, &ZQCloudClassManagerAdapter::sigHandoutInfo);
        QSignalSpy errors(&adapter, &ZQCloudClassManagerAdapter::sigErrorList);
        // The spies are read right after the call, without waiting, so the list is expected to
        // arrive before getLessonList returns.
        adapter.getLessonList();
        QCOMPARE(plans.count(), 1);
        const QJsonArray data = plans.at(0).at(0).toJsonArray();
        QCOMPARE(data.size(), 2);
        QCOMPARE(errors.count(), 1); // for the plan with items
        QCOMPARE(errors.at(0).at(0).toJsonArray().size(), 4);
        // The list request must be sent as a teacher and must name the launch context's lesson.
        const WebRequest list = m_fx.last(QStringLiteral("/api/lessonPlan/getLessonList"));
        QCOMPARE(list.form.value(QStringLiteral("userType")), QStringLiteral("TEA"));
        QCOMPARE(list.form.value(QStringLiteral("lessonId")), StudentData::instance()->m_lessonId);

        QSignalSpy handout(&adapter, &ZQCloudClassManagerAdapter::sigSendHandoutInfo);
        QSignalSpy menu(&adapter, &ZQCloudClassManagerAdapter::sigHandoutMenuInfo);
        // Plan 5001 goes in as a number, but the handout object is expected to carry planId and
        // columnId as strings.
        adapter.getIdByColumnInfo(StudentData::instance()->m_lessonId.toLong(), 5001, 1, QStringLiteral("分数的认识 教案"));
        const QJsonObject info = handout.at(0).at(0).toJsonObject();
        QCOMPARE(info.value(QLatin1String("planId")).toString(), QStringLiteral("5001"));
        QCOMPARE(info.value(QLatin1String("planName")).toString(), QStringLiteral("分数的认识 教案"));
        const QJsonArray columns = info.value(QLatin1String("columns")).toArray();
        QCOMPARE(columns.size(), 3);
        QCOMPARE(columns.at(0).toObject().value(QLatin1String("columnId")).toString(), QStringLiteral("6001"));
        QCOMPARE(columns.at(0).toObject().value(QLatin1String("questions")).toArray(),
                 (QJsonArray{QStringLiteral("7001"), QStringLiteral("7002")}));
        const QJsonArray entries = menu.at(0).at(0).toJsonArray();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(2).toObject().value(QLatin1String("itemName")).toString(), QStringLiteral("课后作业"));

        // The document plan shows its images as courseware from page 1.
        const auto doc = m_fx.sandbox.data()->documents().at(1);
        QSignalSpy courseware(&adapter, &ZQCloudClassManagerAdapter::sigCourseware);
        adapter.getCoursewareList(doc.docId.toLong());
        // sigCourseware carries JSON text, not an object, so it is parsed before its command and
        // content are read. One url per document page is expected, with pageIndex "1".
        const QJsonObject command = QJsonDocument::fromJson(courseware.at(0).at(0).toString().toUtf8()).object();
        const QJsonObject content = command.value(QLatin1String("content")).toObject();
        QCOMPARE(command.value(QLatin1String("command")).toString(), QStringLiteral("courware"));
        QCOMPARE(content.value(QLatin1String("docId")).toString(), doc.docId);
        QCOMPARE(content.value(QLatin1String("pageIndex")).toString(), QStringLiteral("1"));
        QCOMPARE(content.value(QLatin1String("urls")).toArray().size(), doc.pageCount);

        // Navigation inside a column.
        QSignalSpy page(&adapter, &ZQCloudClassManagerAdapter::sigShowPage);
        QSignalSpy multi(&adapter, &ZQCloudClassManagerAdapter::sigIsMenuMultiTopic);
        QSignalSpy topic(&adapter, &ZQCloudClassManagerAdapter::sigTopicId);
        // Question 7002 is the second of the two questions in column 6001. So sigShowPage is
        // expected to give page 2 of 2, and the column counts as multi-topic.
        adapter.filterQuestionInfo(QStringLiteral("5001"), QStringLiteral("6001"), QStringLiteral("7002"));
        QCOMPARE(page.last(), (QList<QVariant>{2, 2}));
        QCOMPARE(multi.last().at(0).toBool(), true);
        QCOMPARE(topic.last().at(0).toString(), QStringLiteral("7002"));
        // Column 6002, given with no question id, gives page 1 of 1 and is not multi-topic.
        adapter.findItemById(0, 5001, 6002, QString());
        QCOMPARE(page.last(), (QList<QVariant>{1, 1}));
        QCOMPARE(multi.last().at(0).toBool(), false);
        // Column 404 is unknown, so sigShowPage must not fire: the count taken before the call
        // stays the same.
        const int pages = page.count();
        adapter.filterQuestionInfo(QStringLiteral("5001"), QStringLiteral("404"), QString());
        QCOMPARE(page.count(), pages);
    }

    // Three empty answers in a row, then the list is given up.
    void emptyAnswersAreRetriedThreeTimes()
    {
        ServiceFixture fx;
        QVERIFY(fx.start());
        // The list endpoint now answers every request with an empty body.
        fx.answer(QStringLiteral("/api/lessonPlan/getLessonList"), QByteArray());
        ZQCloudClassManagerAdapter adapter(fx.client.get(), 100000);
        QSignalSpy failed(&adapter, &ZQCloudClassManagerAdapter::sigLoadLessonFail);
        QSignalSpy plans(&adapter, &ZQCloudClassManagerAdapter::sigHandoutInfo);
        // Each of the first three empty answers raises retryCount by one (1, 2, 3). The adapter
        // keeps retrying and reports no failure. The fourth call gives up, emits sigLoadLessonFail
        // once and stops retrying.
        for (int call = 1; call <= 3; ++call) {
            adapter.getLessonList();
            QCOMPARE(adapter.retryCount(), call);
            QVERIFY(adapter.isRetrying());
            QCOMPARE(failed.count(), 0);
        }
        adapter.getLessonList();
        QCOMPARE(failed.count(), 1);
        QVERIFY(!adapter.isRetrying());
        // A list that is given up emits no sigHandoutInfo at all. Compare
        // failedListGivesAnEmptyHandoutList, where a fail answer emits an empty array.
        QCOMPARE(plans.count(), 0);
    }

    // With a 50 ms interval the timer repeats the request by itself. One call from the test plus
    // three timed retries make four recorded requests before the single failure.
    void retryTimerAsksAgain()
    {
        ServiceFixture fx;
        QVERIFY(fx.start());
        fx.answer(QStringLiteral("/api/lessonPlan/getLessonList"), QByteArray());
        ZQCloudClassManagerAdapter adapter(fx.client.get(), 50);
        QSignalSpy failed(&adapter, &ZQCloudClassManagerAdapter::sigLoadLessonFail);
        adapter.getLessonList();
        // QTRY keeps the event loop running for up to 20 s, so the retry timer can fire between
        // checks.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QCOMPARE(fx.web()->requests(QStringLiteral("/api/lessonPlan/getLessonList")).size(), 4);
    }

    // A well-formed answer whose result is fail is not retried. An empty array goes out through
    // sigHandoutInfo at once.
    void failedListGivesAnEmptyHandoutList()
    {
        ServiceFixture fx;
        QVERIFY(fx.start());
        fx.answer(QStringLiteral("/api/lessonPlan/getLessonList"), R"({"result":"fail","message":"x"})");
        ZQCloudClassManagerAdapter adapter(fx.client.get(), 100000);
        QSignalSpy plans(&adapter, &ZQCloudClassManagerAdapter::sigHandoutInfo);
        adapter.getLessonList();
        QCOMPARE(plans.count(), 1);
        QVERIFY(plans.at(0).at(0).toJsonArray().isEmpty());
        QVERIFY(!adapter.isRetrying());
    }

    // In mini-class mode (isMiniClass 2) the lesson list comes from a local JSON file instead of
    // the service. No request is recorded, and the file's two entries are emitted through
    // sigMiniHandoutInfo.
    void miniLessonReadsItsFile()
    {
        ProcessGlobals::instance().isMiniClass = 2;
        const QString path = m_fx.dir.filePath(QStringLiteral("miniCourware.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"data\":[{\"fileName\":\"a\",\"images\":[\"http://x/1.png\",\"http://x/2.png\"]},"
                   "{\"fileName\":\"song\",\"type\":14,\"images\":[],\"path\":\"http://x/s.mp3\"}]}");
        file.close();
        ZQCloudClassManagerAdapter adapter(m_fx.client.get(), 100000);
        adapter.setMiniCoursewareFile(path);
        QSignalSpy mini(&adapter, &ZQCloudClassManagerAdapter::sigMiniHandoutInfo);
        adapter.getLessonList();
        QCOMPARE(mini.count(), 1);
        QCOMPARE(mini.at(0).at(0).toJsonArray().size(), 2);
        QCOMPARE(m_fx.web()->requests().size(), 0);
        QSignalSpy courseware(&adapter, &ZQCloudClassManagerAdapter::sigCourseware);
        // Courseware 0 refers to the mini file's first entry. Its second image url, which appears
        // only in that entry, must show up in the courseware text.
        adapter.getCoursewareList(0);
        QVERIFY(courseware.at(0).at(0).toString().contains(QLatin1String("http://x/2.png")));
        // Sets the process-wide mode back, so later tests on the shared fixture use the regular
        // list.
        ProcessGlobals::instance().isMiniClass = 1;
    }

    // Each row gives the trail file the service serves, currentIsOldVersion before the call and
    // the flag expected after it. A 2.3.2 version line turns the flag on, and a 3.10.19 line turns
    // it off. A file with no version line leaves the flag as it was. Every file holds one command.
    void recordedHistorySetsTheLayoutFlag_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("oldBefore");
        QTest::addColumn<bool>("oldAfter");
        QTest::addColumn<int>("commands");
        const QByteArray command = "{20001:1}#{\"domain\":\"page\",\"command\":\"goto\",\"content\":{\"page\":\"1\"}}";
        QTest::newRow("old") << QByteArray("version:2.3.2\n" + command + "\n") << false << true << 1;
        QTest::newRow("current") << QByteArray("version:3.10.19\n" + command) << true << false << 1;
        QTest::newRow("no version line") << command << true << true << 1;
    }
    void recordedHistorySetsTheLayoutFlag()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, oldBefore);
        QFETCH(bool, oldAfter);
        QFETCH(int, commands);
        ServiceFixture fx;
        QVERIFY(fx.start());
        // Serves the row's bytes as plain text under /files/trail/, with no signing rule.
        fx.web()->addEndpoint({QStringLiteral("/files/trail/"), SigningRule::unsigned_(SigningRule::Source::None),
                               [file](const WebRequest &, WebService &) { return WebAnswer::bytes(file, "text/plain"); }, true});
        ProcessGlobals::instance().currentIsOldVersion = oldBefore;
        ZQCloudClassManagerAdapter adapter(fx.client.get(), 100000);
        const QByteArray text = adapter.getLessonWriteTrail(StudentData::instance()->m_lessonId);
        QCOMPARE(ProcessGlobals::instance().currentIsOldVersion, oldAfter);
        // The returned text starts with LessonTrail::kSynchronizeHead and holds the command with
        // its quotes escaped. That is why the count searches for "domain\": with a backslash
        // before the closing quote.
        QVERIFY(text.startsWith(LessonTrail::kSynchronizeHead));
        QCOMPARE(text.count("\"domain\\\":"), commands);
        QCOMPARE(fx.last(QStringLiteral("/lesson/getTrailUrl")).verdict, QStringLiteral("ok"));
        // Sets the flag back, because it is shared by the whole process.
        ProcessGlobals::instance().currentIsOldVersion = false;
    }

    void demoHistoryIsReadable()
    {
        ZQCloudClassManagerAdapter adapter(m_fx.client.get(), 100000);
        const QByteArray text = adapter.getLessonWriteTrail(QString()); // the launch context's lesson
        // indexOf finds the # in front of the first command object, and the +1 skips it, so mid()
        // starts at the JSON message itself.
        const int body = text.indexOf("#{\"domain\"") + 1;
        const QJsonObject message = QJsonDocument::fromJson(text.mid(body)).object();
        // The message's content.commands array must hold exactly as many commands as the sandbox
        // stores for the lesson.
        const QJsonArray list = message.value(QLatin1String("content")).toObject().value(QLatin1String("commands")).toArray();
        QCOMPARE(list.size(), m_fx.sandbox.data()->trailCommands(StudentData::instance()->m_lessonId).size());
    }

    // When getTrailUrl fails, the adapter returns empty text and leaves currentIsOldVersion
    // untouched, so true stays true.
    void missingHistoryGivesNothing()
    {
        ServiceFixture fx;
        QVERIFY(fx.start());
        fx.answer(QStringLiteral("/lesson/getTrailUrl"), R"({"result":"fail"})");
        ProcessGlobals::instance().currentIsOldVersion = true;
        ZQCloudClassManagerAdapter adapter(fx.client.get(), 100000);
        QVERIFY(adapter.getLessonWriteTrail(QStringLiteral("1")).isEmpty());
        QCOMPARE(ProcessGlobals::instance().currentIsOldVersion, true);
        ProcessGlobals::instance().currentIsOldVersion = false;
    }

    // The history's address comes from the server: only a web address is
    // fetched, never a local file, however it is written.
    void historyFromALocalFileIsRefused_data()
    {
        QTest::addColumn<QString>("url");   // %1: the folder holding trail.txt
        QTest::newRow("file url") << "file://%1/trail.txt";
        QTest::newRow("file url, upper case") << "FILE://%1/trail.txt";
        QTest::newRow("plain path") << "%1/trail.txt";
    }
    // The trail file exists and is readable, so an empty result can only come from the adapter
    // refusing the address. The flag staying false shows that the file's 2.3.2 version line was
    // never read.
    void historyFromALocalFileIsRefused()
    {
        QFETCH(QString, url);
        QTemporaryDir dir;
        QFile trail(dir.filePath(QStringLiteral("trail.txt")));
        QVERIFY(trail.open(QIODevice::WriteOnly));
        trail.write("version:2.3.2\n{20001:1}#{\"domain\":\"page\",\"command\":\"goto\",\"content\":{\"page\":\"1\"}}\n");
        trail.close();
        ServiceFixture fx;
        QVERIFY(fx.start());
        // The server's answer carries the row's address with %1 replaced by the temporary folder's
        // path.
        fx.answer(QStringLiteral("/lesson/getTrailUrl"),
                  QJsonDocument(QJsonObject{{QStringLiteral("result"), QStringLiteral("success")},
                                            {QStringLiteral("data"), url.arg(dir.path())}})
                      .toJson(QJsonDocument::Compact));
        ProcessGlobals::instance().currentIsOldVersion = false;
        ZQCloudClassManagerAdapter adapter(fx.client.get(), 100000);
        QVERIFY(adapter.getLessonWriteTrail(QStringLiteral("1")).isEmpty());
        QCOMPARE(ProcessGlobals::instance().currentIsOldVersion, false);
    }

    // A known question emits sigQuestionInfo with the question object and a one-element array. Its
    // request must be form-encoded and get the verdict ok. Unknown question 404 emits
    // sigGetQuestionFail instead.
    void questionDetail()
    {
        ZQCloudClassManagerAdapter adapter(m_fx.client.get(), 100000);
        QSignalSpy info(&adapter, &ZQCloudClassManagerAdapter::sigQuestionInfo);
        QSignalSpy failed(&adapter, &ZQCloudClassManagerAdapter::sigGetQuestionFail);
        adapter.findQuestionDetailById(1, 5001, 6001, QStringLiteral("7001"));
        QCOMPARE(info.count(), 1);
        QCOMPARE(info.at(0).at(0).toJsonObject().value(QLatin1String("id")).toString(), QStringLiteral("7001"));
        QCOMPARE(info.at(0).at(1).toJsonArray(), QJsonArray{QStringLiteral("B")});
        const WebRequest r = m_fx.last(QStringLiteral("/api/lessonPlan/findQuestionDetailById"));
        QVERIFY(r.header(QStringLiteral("Content-Type")).startsWith(QLatin1String("application/x-www-form-urlencoded")));
        QCOMPARE(r.verdict, QStringLiteral("ok"));
        adapter.findQuestionDetailById(1, 5001, 6001, QStringLiteral("404"));
        QCOMPARE(failed.count(), 1);
    }

    // The form must send score as "4.5", while the question the adapter retains afterwards is
    // expected to read studentScore 4.
    void correctionRebuildsTheQuestion()
    {
        ZQCloudClassManagerAdapter adapter(m_fx.client.get(), 100000);
        QSignalSpy done(&adapter, &ZQCloudClassManagerAdapter::sigCorreSuccess);
        adapter.saveTeacherComment(1, QStringLiteral("5001"), 6001,
                                   QJsonObject{{QStringLiteral("questionId"), QStringLiteral("7003")},
                                               {QStringLiteral("questionStatus"), 1},
                                               {QStringLiteral("score"), 4.5},
                                               {QStringLiteral("errorType"), 2}});
        QCOMPARE(done.count(), 1);
        QCOMPARE(adapter.retainedQuestion().value(QLatin1String("studentScore")).toInt(), 4);
        const WebRequest r = m_fx.last(QStringLiteral("/api/lessonPlan/saveTeacherComment"));
        QCOMPARE(r.form.value(QStringLiteral("score")), QStringLiteral("4.5"));
        QCOMPARE(r.form.value(QStringLiteral("planId")), QStringLiteral("5001"));
        QCOMPARE(r.form.value(QStringLiteral("errorType")), QStringLiteral("2"));
    }

    // Seven calls, one request each, so seven requests are recorded. allSigned fills bad with
    // every request whose signature failed, and QVERIFY2 prints that list on failure. Among the
    // calls, sigGetMeidiaInfo fires once.
    void everyOtherRequestIsSigned()
    {
        ZQCloudClassManagerAdapter adapter(m_fx.client.get(), 100000);
        QSignalSpy media(&adapter, &ZQCloudClassManagerAdapter::sigGetMeidiaInfo);
        const QString lesson = StudentData::instance()->m_lessonId;
        adapter.getLessonInfoStatus(lesson);
        adapter.getLessonPlanQuestionInfo(lesson, QStringLiteral("5001"), QStringLiteral("6001"));
        adapter.getLessonPlanUrl();
        adapter.saveBaseImage(lesson.toLong(), 5001, 6001, QStringLiteral("7001"), QStringLiteral("7001"),
                              QStringLiteral("http://x/b.png"), 640, 480);
        adapter.saveStudentAnswer(QJsonObject{{QStringLiteral("lessonId"), lesson},
                                              {QStringLiteral("questionId"), QStringLiteral("7001")},
                                              {QStringLiteral("studentAnswer"), QStringLiteral("B")},
                                              {QStringLiteral("useTime"), 12}});
        adapter.saveTeacherTrajectory(lesson, QStringLiteral("5001"), QStringLiteral("6001"), QStringLiteral("7001"),
                                      QString(), QStringLiteral("[]"));
        adapter.spliceImage(QStringLiteral("a.png,b.png"), QStringLiteral("k"));
        QCOMPARE(media.count(), 1);
        QCOMPARE(m_fx.web()->requests().size(), 7);
        QStringList bad;
        QVERIFY2(m_fx.allSigned(&bad), qPrintable(bad.join(QLatin1Char('\n'))));
        QCOMPARE(m_fx.last(QStringLiteral("/api/lesson-plan/classwork/saveStudentAnswer")).form.value(QStringLiteral("useTime")),
                 QStringLiteral("12"));
    }

    // The first getIsOneQuestion returns true and leaves "open" in the mark file. The second call
    // returns false.
    void firstQuestionMark()
    {
        ZQCloudClassManagerAdapter adapter(m_fx.client.get(), 100000);
        const QString mark = m_fx.dir.filePath(QStringLiteral("data/oneStartLesson.dll"));
        adapter.setFirstTimeMarkFile(mark);
        QVERIFY(adapter.getIsOneQuestion());
        QVERIFY(!adapter.getIsOneQuestion());
        QFile file(mark);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("open"));
    }

private:
    // Shared by the tests that do not start their own fixture. It is started once in initTestCase.
    ServiceFixture m_fx;
};

QTEST_MAIN(TestZQCloudClassManagerAdapter)
#include "tst_zqcloudclassmanageradapter.moc"
