/*
 * Checks ZQHomeWorkManagerAdapter, whose calls return their results directly instead of through
 * signals, against ServiceFixture's web service. One adapter, on the shared fixture, serves the
 * tests that run calls in sequence. successTests and timeOutGivesTheFailureResult build their own
 * fixture to control the answers. The checks cover return values, request count, signing and form
 * fields.
 */
#include "../services/servicefixture.h"

#include "exercises/zqhomeworkmanageradapter.h"

#include <QSignalSpy>

class TestZQHomeWorkManagerAdapter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.start());
        // Parented to the test object, so the one adapter lasts through all test functions.
        m_adapter = new ZQHomeWorkManagerAdapter(m_fx.client.get(), this);
    }
    void init()
    {
        m_fx.applyLaunchContext();
        m_fx.web()->clearRequests();
    }

    // The order matters: getStudentIsFinish is false before getFinishLessonWork and true after it.
    // The fourteen calls make one request each, which gives the 14 recorded requests checked
    // below.
    void everyOperationReachesTheServiceSigned()
    {
        const QString work = QStringLiteral("880001");
        const QJsonObject list = m_adapter->getLessonWorkList(QStringLiteral("1"), QStringLiteral("0"));
        QCOMPARE(list.value(QLatin1String("result")).toString(), QStringLiteral("success"));
        QCOMPARE(list.value(QLatin1String("data")).toObject().value(QLatin1String("list")).toArray().size(), 1);
        QVERIFY(!m_adapter->getAnswerCard(work).isEmpty());
        QCOMPARE(m_adapter->getDetailByOne(work, 2).value(QLatin1String("id")).toString(), QStringLiteral("7005"));
        QCOMPARE(m_adapter->getErrReason().size(), 4);
        QVERIFY(!m_adapter->getStudentIsFinish(work));
        QVERIFY(m_adapter->getFinishLessonWork(work));
        QVERIFY(m_adapter->getStudentIsFinish(work));
        QCOMPARE(m_adapter->getHomeworkDetailList(work).value(QLatin1String("questions")).toArray().size(), 2);
        QVERIFY(!m_adapter->getIsCommented(work));
        QVERIFY(!m_adapter->getQuestionStatus(work).isEmpty());
        QVERIFY(m_adapter->saveStudentAnswer(work, QStringLiteral("7004"), QStringLiteral("B"), QStringLiteral("35"),
                                             QString(), QString()));
        QVERIFY(m_adapter->saveTeacherComment(work, QStringLiteral("7004"), QString(), QString(), 1, QString(),
                                              QString(), 1, 4.5));
        QVERIFY(m_adapter->updateLessonWorkStatus(work));
        QVERIFY(m_adapter->updateReaded(work));

        QStringList bad;
        QVERIFY2(m_fx.allSigned(&bad), qPrintable(bad.join(QLatin1Char('\n'))));
        QCOMPARE(m_fx.web()->requests().size(), 14);
        const WebRequest save = m_fx.last(QStringLiteral("/api/homework/saveStudentAnswer"));
        QCOMPARE(save.form.value(QStringLiteral("useTime")), QStringLiteral("35"));
        // saveStudentAnswer sends no userType, while saveTeacherComment sends TEA.
        QVERIFY(!save.form.contains(QStringLiteral("userType")));
        const WebRequest comment = m_fx.last(QStringLiteral("/api/homework/saveTeacherComment"));
        QCOMPARE(comment.form.value(QStringLiteral("userType")), QStringLiteral("TEA"));
        QCOMPARE(comment.form.value(QStringLiteral("score")), QStringLiteral("4.5"));
    }

    void lessonWorkListPages()
    {
        // The call gives no page size, so the pageSize of 10 comes from the adapter itself.
        m_adapter->getLessonWorkList(QStringLiteral("2"), QStringLiteral("1"));
        const WebRequest r = m_fx.last(QStringLiteral("/homework/getLessonWorkList"));
        QCOMPARE(r.form.value(QStringLiteral("pageIndex")), QStringLiteral("2"));
        QCOMPARE(r.form.value(QStringLiteral("pageSize")), QStringLiteral("10"));
        QCOMPARE(r.form.value(QStringLiteral("lessonWorkStatus")), QStringLiteral("1"));
        QCOMPARE(r.form.value(QStringLiteral("userType")), QStringLiteral("TEA"));
        QCOMPARE(r.verdict, QStringLiteral("ok"));
    }

    // saveStudentAnswer searches the raw text; getFinishLessonWork reads JSON.
    void successTests_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("textTest");
        QTest::addColumn<bool>("jsonTest");
        // textTest is true only where the compact "result":"success" appears anywhere in the text,
        // even nested. jsonTest needs the top-level result to be success, in any letter case. So
        // the blank row fails the text test, and the nested row fails the JSON test.
        QTest::newRow("compact") << QByteArray(R"({"result":"success","message":"ok"})") << true << true;
        QTest::newRow("blank after colon") << QByteArray(R"({"result": "success"})") << false << true;
        QTest::newRow("upper case") << QByteArray(R"({"result":"SUCCESS"})") << false << true;
        QTest::newRow("nested success") << QByteArray(R"({"data":{"result":"success"},"result":"fail"})") << true << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false << false;
    }
    void successTests()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, textTest);
        QFETCH(bool, jsonTest);
        ServiceFixture fx;
        QVERIFY(fx.start());
        fx.answer(QStringLiteral("/api/homework/saveStudentAnswer"), answer);
        fx.answer(QStringLiteral("/api/homework/finishLessonWork"), answer);
        ZQHomeWorkManagerAdapter adapter(fx.client.get());
        QCOMPARE(adapter.saveStudentAnswer(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("A"),
                                           QStringLiteral("3"), QString(), QString()),
                 textTest);
        QCOMPARE(adapter.getFinishLessonWork(QStringLiteral("1")), jsonTest);
    }

    // The fixture is started with 200, and the endpoint answers only after 3000 ms. The client is
    // expected to emit onRequstTimerOut once, and getAnswerCard to return an empty result.
    void timeOutGivesTheFailureResult()
    {
        ServiceFixture fx;
        QVERIFY(fx.start(200));
        fx.slow(QStringLiteral("/api/homework/getAnswerCard"), 3000);
        ZQHomeWorkManagerAdapter adapter(fx.client.get());
        QSignalSpy timedOut(fx.client.get(), &ZQHttpClient::onRequstTimerOut);
        QVERIFY(adapter.getAnswerCard(QStringLiteral("880001")).isEmpty());
        QCOMPARE(timedOut.count(), 1);
    }

private:
    ServiceFixture m_fx;
    ZQHomeWorkManagerAdapter *m_adapter = nullptr;
};

QTEST_MAIN(TestZQHomeWorkManagerAdapter)
#include "tst_zqhomeworkmanageradapter.moc"
