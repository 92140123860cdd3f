/*
 * Tests the mini-lesson manager against the fixture's sandbox with a signed-in client. Most calls
 * answer before returning and report through a signal, some also returning the answer. The second
 * constructor argument is the tips poll period: 50 ms makes the manager fetch tips by itself, and
 * 3600000 keeps it quiet. Other tests check the query and headers sent, the poll never blocking
 * the event loop, the H5 URL keeping every value intact, and the two files written for a course
 * preview.
 */
#include "lobbyfixture.h"

#include "services/zqminilessonmanager.h"

#include <QJsonArray>
#include <QDateTime>
#include <QElapsedTimer>
#include "blockingrequest.h"
#include "webendpoints.h"
#include <QUrlQuery>

class TestZQMiniLessonManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void init()
    {
        m_fixture.freshStart();
        QVERIFY(m_fixture.signIn());
    }

    // The page arguments "3" and "10" are ignored: the query is always page=1&pageSize=-1. The
    // answer is taken from the /list route the service redirects to, which is requested exactly
    // once.
    void myClassesAlwaysFirstPageUnlimited()
    {
        ZQMiniLessonManager mini(m_fixture.client(), 3600000);
        QSignalSpy classes(&mini, &ZQMiniLessonManager::myMiniLessonInfoChanged);
        QSignalSpy loaded(&mini, &ZQMiniLessonManager::lodingFinished);
        mini.getMiniLessonMyLesson(QStringLiteral("3"), QStringLiteral("10"));
        QCOMPARE(classes.count(), 1);
        QCOMPARE(loaded.count(), 1);
        // The service moved the list: the answer comes from the redirect target.
        const QJsonObject data = classes.first().first().toJsonObject().value(QLatin1String("data")).toObject();
        QCOMPARE(data.value(QLatin1String("list")).toArray().size(), m_fixture.sandbox().data()->miniLessons().size());
        const auto first = m_fixture.web()->requests(QStringLiteral("/marketing/app/api/s/myclass")).last();
        QCOMPARE(first.rawQuery, QStringLiteral("page=1&pageSize=-1"));
        const auto moved = m_fixture.web()->requests(QStringLiteral("/marketing/app/api/s/myclass/list"));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.last().verdict, QStringLiteral("ok"));
    }

    // The list is a GET carrying the token in X-AUTH-TOKEN, a JSON content type and a
    // Common-Params header of fixed fields followed by a sign. The page arguments go into the
    // query as given.
    void jsonGetHeaders()
    {
        ZQMiniLessonManager mini(m_fixture.client(), 3600000);
        QSignalSpy courses(&mini, &ZQMiniLessonManager::studentLessonInfoChanged);
        mini.getMiniLessonList(QStringLiteral("1"), QStringLiteral("20"));
        QCOMPARE(courses.count(), 1);
        QCOMPARE(courses.first().first().toJsonObject().value(QLatin1String("result")).toString(), QStringLiteral("success"));
        const auto request = m_fixture.web()->requests(QStringLiteral("/marketing/app/api/s/course/list")).last();
        QCOMPARE(request.verdict, QStringLiteral("ok"));
        QCOMPARE(request.method, QStringLiteral("GET"));
        QCOMPARE(request.header(QStringLiteral("X-AUTH-TOKEN")), LobbyGlobals::instance().token);
        QCOMPARE(request.header(QStringLiteral("Content-Type")), QStringLiteral("application/json;charset=UTF-8"));
        const QString common = request.header(QStringLiteral("Common-Params"));
        QVERIFY2(common.startsWith(QStringLiteral("apiVersion=2.4&appVersion=4.01.13.131&sign=")), qPrintable(common));
        QCOMPARE(request.rawQuery, QStringLiteral("page=1&pageSize=20"));
    }

    // The returned answer gains a requestType field equal to the argument. The signal carries the
    // same value as its second argument.
    void catalogueCarriesTheRequestType()
    {
        ZQMiniLessonManager mini(m_fixture.client(), 3600000);
        QSignalSpy items(&mini, &ZQMiniLessonManager::myMiniLessonItemInfoChanged);
        const QJsonObject answer = mini.getMiniLessonMyLessonItemInfo(QStringLiteral("8001"), QStringLiteral("2"));
        QCOMPARE(answer.value(QLatin1String("requestType")).toInt(), 2);
        QCOMPARE(items.count(), 1);
        QCOMPARE(items.first().at(1).toInt(), 2);
        QCOMPARE(answer.value(QLatin1String("data")).toObject().value(QLatin1String("list")).toArray().size(), 1);
    }

    // An empty plan id means nothing is about to start (isShow 0), while a plan id gives isShow 1
    // and echoes that id.
    void tips_data()
    {
        QTest::addColumn<QString>("startingPlan");
        QTest::addColumn<int>("isShow");
        QTest::newRow("nothing about to start") << QString() << 0;
        QTest::newRow("a lesson about to start") << QStringLiteral("8101") << 1;
    }
    void tips()
    {
        QFETCH(QString, startingPlan);
        QFETCH(int, isShow);
        m_fixture.sandbox().data()->setStartingMiniLesson(startingPlan);
        // With a 50 ms period the manager polls by itself, so the test only waits for the first
        // tip.
        ZQMiniLessonManager mini(m_fixture.client(), 50);
        QSignalSpy tips(&mini, &ZQMiniLessonManager::enterClassTips);
        QTRY_VERIFY_WITH_TIMEOUT(tips.count() >= 1, 20000);
        const QJsonObject t = tips.first().first().toJsonObject();
        QCOMPARE(t.value(QLatin1String("isShow")).toInt(-1), isShow);
        QCOMPARE(t.value(QLatin1String("executionPlanId")).toString(), startingPlan);
        QCOMPARE(t.value(QLatin1String("handleStatus")).toInt(-1), 0);
        // getDoHomeWorkTips answers before returning and must agree with the polled tips.
        const QJsonObject homework = mini.getDoHomeWorkTips(QStringLiteral("8001"));
        QCOMPARE(homework.value(QLatin1String("isShow")).toInt(-1), isShow);
        QCOMPARE(homework.value(QLatin1String("executionPlanId")).toString(), startingPlan);
        // Clearing the starting lesson keeps it from reaching the next row.
        m_fixture.sandbox().data()->setStartingMiniLesson(QString());
    }

    // The 20 s tips poll never holds the window: with the service silent, the
    // poll returns at once, no wait is running, and the answer comes later.
    void tipsPollNeverBlocks()
    {
        // Replaces the notice route with a streamed answer that stalls for 1.5 s, so the tips
        // request stays open long enough to catch any blocking wait.
        m_fixture.web()->addEndpoint({QStringLiteral("/marketing/app/api/s/notice/class"),
                                      SigningRule::unsigned_(SigningRule::Source::None),
                                      [](const WebRequest &, WebService &) {
                                          return WebAnswer::streamed(1024, QByteArray(16, ' '), "application/json", 0, 1500);
                                      }});
        ZQMiniLessonManager mini(m_fixture.client(), 3600000);
        QSignalSpy tips(&mini, &ZQMiniLessonManager::enterClassTips);
        bool waitedInside = false;
        QTimer probe;
        // Every 10 ms the probe records whether any blocking wait is running. A single true marks
        // the whole test as failed.
        connect(&probe, &QTimer::timeout, this, [&] { waitedInside = waitedInside || blockingWaitDepth() > 0; });
        probe.start(10);
        const QDateTime started = QDateTime::currentDateTime();
        QElapsedTimer clock;
        clock.start();
        mini.getEnterClassTips();
        // The time taken is only logged below. The real checks are that no tip and no wait exist
        // yet.
        const qint64 returnedAfter = clock.elapsed();
        QCOMPARE(tips.count(), 0);
        QVERIFY(!m_fixture.client()->isWaiting());
        // A second tick while the first is on its way adds nothing.
        mini.getEnterClassTips();
        QTRY_COMPARE_WITH_TIMEOUT(tips.count(), 1, 20000);
        QVERIFY(!waitedInside);
        qInfo("the poll returned after %lld ms", returnedAfter);
        QTest::qWait(200);
        QCOMPARE(tips.count(), 1);
        // The answer breaks off after its 1.5 s stall, and the network layer may
        // then send the same GET again on its own; the manager's own sends are
        // the requests before that moment.
        int sent = 0;
        for (const WebRequest &request : m_fixture.web()->requests(QStringLiteral("/marketing/app/api/s/notice/class")))
            sent += request.at < started.addMSecs(1400) ? 1 : 0;
        QCOMPARE(sent, 1);
        // Restores the standard endpoints so later tests get the normal notice route.
        for (const auto &row : standardEndpoints())
            m_fixture.web()->addEndpoint(row);
    }

    // Each row puts characters that carry meaning in a URL (&, =, #, %, +) into className or
    // title. The last row's className contains "&token=".
    void h5UrlValuesStayValues_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "班级 一" << "分数";
        QTest::newRow("ampersand and equals") << "班级" << "a&b=c";
        QTest::newRow("fragment") << "班级#2" << "x#y";
        QTest::newRow("percent and plus") << "100%" << "a+b %41";
        QTest::newRow("token parameter smuggled") << "c&token=evil" << "t";
    }
    void h5UrlValuesStayValues()
    {
        QFETCH(QString, className);
        QFETCH(QString, title);
        ZQMiniLessonManager mini(m_fixture.client(), 3600000);
        // getH5Url builds the page address for a plan, status, class name and title.
        const QUrl url(mini.getH5Url(QStringLiteral("8101"), QStringLiteral("1"), className, title));
        // The URL must start with the client's miniH5 base followed by '?', and it must have no
        // fragment, so '#' stays inside its value.
        QVERIFY(url.toString().startsWith(m_fixture.client()->miniH5() + QLatin1Char('?')));
        QVERIFY(url.fragment().isEmpty());
        const QUrlQuery query(url);
        // Exactly five items must be present, so a value holding "&token=" neither adds an item
        // nor replaces the real token.
        QCOMPARE(query.queryItems().size(), 5);
        QCOMPARE(query.queryItemValue(QStringLiteral("executionPlanId"), QUrl::FullyDecoded), QStringLiteral("8101"));
        QCOMPARE(query.queryItemValue(QStringLiteral("handleStatus"), QUrl::FullyDecoded), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), LobbyGlobals::instance().token);
        QCOMPARE(query.queryItemValue(QStringLiteral("className"), QUrl::FullyDecoded), className);
        QCOMPARE(query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded), title);
    }

    // classroom is removed first so the launch step must report it missing.
    void lookCourseWritesBothFiles()
    {
        ZQMiniLessonManager mini(m_fixture.client(), 3600000);
        QSignalSpy message(&mini, &ZQMiniLessonManager::sigMessageBoxInfo);
        m_fixture.removeProgram(QStringLiteral("classroom"));
        // getLookCourse writes both files before returning, so they are read at once.
        mini.getLookCourse(QStringLiteral("8102"));
        // The preview answer is kept byte for byte.
        const QByteArray preview = LobbyFixture::readFile(m_fixture.tempDir() + QStringLiteral("miniCourware.ini"));
        QCOMPARE(preview, m_fixture.web()->requests(QStringLiteral("/marketing/app/api/s/catalog/preview/courseware")).last().answer);
        const QString launch = QString::fromUtf8(LobbyFixture::readFile(m_fixture.tempDir() + QStringLiteral("courware.ini")));
        // courware.ini is two JSON parts joined by "###". The first carries isMiniClass 2 and the
        // lesson id as a number, and the second carries the token and an empty lessonStatus.
        const QStringList parts = launch.split(QStringLiteral("###"));
        QCOMPARE(parts.size(), 2);
        const QJsonObject data = QJsonDocument::fromJson(parts.at(0).toUtf8()).object().value(QLatin1String("data")).toObject();
        QCOMPARE(data.value(QLatin1String("isMiniClass")).toInt(), 2);
        QCOMPARE(data.value(QLatin1String("lessonId")).toInt(), 8102);
        const QJsonObject user = QJsonDocument::fromJson(parts.at(1).toUtf8()).object();
        QCOMPARE(user.value(QLatin1String("lessonStatus")).toString(), QString());
        QCOMPARE(user.value(QLatin1String("token")).toString(), LobbyGlobals::instance().token);
        // classroom is not beside the lobby here: the user is told.
        QCOMPARE(message.count(), 1);
        // The message must name classroom, the program that could not be found.
        QVERIFY(message.first().first().toString().contains(QStringLiteral("classroom")));
    }

private:
    LobbyFixture m_fixture;
};

// The .moc include is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestZQMiniLessonManager)
#include "tst_zqminilessonmanager.moc"
