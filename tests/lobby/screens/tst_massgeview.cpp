/*
 * Drives the reminder screen ZQMassgeView.qml through ScreenHarness against the fixture's sandbox
 * web service. It checks what the list shows against the sandbox's reminder data and the request
 * log the web records. Each test builds its own ZQMassgeRemindManager on the fixture's client and
 * passes it to the screen through properties(), together with the signed-in user's id and token.
 * init() requires a fresh sign-in before every test.
 */
#include "lobbyfixture.h"
#include "screenharness.h"
#include "services/zqmassgeremindmanager.h"

#include <QSettings>

// The reminder list: the demo reminders appear, opening an unread one marks
// it read on the service once, and a service that cannot be reached shows a
// retry instead of an empty page.
class TestMassgeView : public QObject
{
    Q_OBJECT

    LobbyFixture m_fixture;

    // Reads userId and token from the LobbyGlobals singleton when called, so it passes whatever
    // the sign-in in init() left there. The manager is only wrapped by objectValue; it stays a
    // local of the calling test, which keeps it alive for as long as the screen uses it.
    QVariantMap properties(ZQMassgeRemindManager *manager) const
    {
        const LobbyGlobals &g = LobbyGlobals::instance();
        return {{QStringLiteral("userId"), g.userId},
                {QStringLiteral("token"), g.token},
                {QStringLiteral("remindManager"), objectValue(manager)}};
    }

private slots:
    // When setUp fails, initTestCase fails and QtTest runs none of the test functions.
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void init()
    {
        QVERIFY(m_fixture.freshSignIn());
    }

    void showsTheDemoReminders()
    {
        ZQMassgeRemindManager reminders(m_fixture.client(), 3600000);
        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQMassgeView.qml"), properties(&reminders)));
        // The list fills from an asynchronous request, so the first item is polled for; the checks
        // after it assume the whole page arrived at once.
        QTRY_VERIFY(screen.find(QStringLiteral("remindItem_9001")));
        QVERIFY(screen.find(QStringLiteral("remindItem_9002")));
        QCOMPARE(screen.find(QStringLiteral("remindList"))->property("count").toInt(),
                 m_fixture.sandbox().data()->reminders().size());
        // Counts the reminders whose isRead is 0 to build the expected text. For example, three
        // reminders with one already read give "2 条未读".
        int unread = 0;
        for (const QJsonValue &r : m_fixture.sandbox().data()->reminders())
            unread += r.toObject().value(QLatin1String("isRead")).toInt() == 0 ? 1 : 0;
        // Guards against a demo set where everything is read, which would test the all-read text
        // instead.
        QVERIFY(unread > 0);
        QCOMPARE(screen.text(QStringLiteral("remindUnreadText")), QStringLiteral("%1 条未读").arg(unread));
        QVERIFY(!screen.shown(QStringLiteral("remindEmptyState")));
        screen.snapshot(QStringLiteral("reminders"));
        // The last request on the reminder route must have been answered successfully and must
        // have asked for page 1.
        const auto request = m_fixture.web()->requests(QStringLiteral("/app/student/remind")).last();
        QCOMPARE(request.verdict, QStringLiteral("ok"));
        QCOMPARE(request.form.value(QStringLiteral("pageIndex")), QStringLiteral("1"));
    }

    void openingAnUnreadReminderMarksItReadOnce()
    {
        ZQMassgeRemindManager reminders(m_fixture.client(), 3600000);
        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQMassgeView.qml"), properties(&reminders)));
        QTRY_VERIFY(screen.find(QStringLiteral("remindItem_9001")));
        const QString route = QStringLiteral("/app/student/remind/tag");
        // The spy is attached before any click, so an emission caused by either click is counted.
        QSignalSpy countAgain(screen.root(), SIGNAL(remindersRead()));

        // The reminder already read sends nothing.
        QVERIFY(screen.click(QStringLiteral("remindItem_9002")));
        QCOMPARE(m_fixture.web()->requests(route).size(), 0);

        QVERIFY(screen.click(QStringLiteral("remindItem_9001")));
        // Waits for the asynchronous mark request. A count of exactly one means the click on 9001
        // sent one request and the click on 9002 sent none.
        QTRY_COMPARE(m_fixture.web()->requests(route).size(), 1);
        const auto request = m_fixture.web()->requests(route).last();
        QCOMPARE(request.verdict, QStringLiteral("ok"));
        QCOMPARE(request.form.value(QStringLiteral("remindIds")), QStringLiteral("9001"));
        QCOMPARE(request.form.value(QStringLiteral("userId")), LobbyGlobals::instance().userId);
        // The text switches to the all-read form once 9001 is marked, so 9001 must be the only
        // unread demo reminder.
        QTRY_COMPARE(screen.text(QStringLiteral("remindUnreadText")), QStringLiteral("全部已读"));
        // The service keeps the mark, and the window is asked to count again.
        QCOMPARE(m_fixture.sandbox().data()->reminders().at(0).toObject().value(QLatin1String("isRead")).toInt(), 1);
        QCOMPARE(countAgain.count(), 1);
        // With nothing unread, the mark-all button may be hidden or only disabled; either case
        // passes.
        QVERIFY(!screen.shown(QStringLiteral("remindMarkAllButton")) 
                || !screen.find(QStringLiteral("remindMarkAllButton"))->isEnabled());

        // Opened again: already read, nothing more is sent.
        QVERIFY(screen.click(QStringLiteral("remindItem_9001")));
        // No request is expected, so there is nothing to poll for. A short fixed wait gives a late
        // asynchronous request time to be recorded before the count is checked.
        QTest::qWait(50);
        QCOMPARE(m_fixture.web()->requests(route).size(), 1);
    }

    void answersToTheWindowsRequestsDoNotFillTheList()
    {
        // The window shares the manager and asks for its own counts.
        ZQMassgeRemindManager reminders(m_fixture.client(), 3600000);
        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQMassgeView.qml"), properties(&reminders)));
        QTRY_VERIFY(screen.find(QStringLiteral("remindItem_9001")));
        const int shown = screen.find(QStringLiteral("remindList"))->property("count").toInt();
        // An empty list with total 0 stands for an answer to a request the window made through the
        // shared manager. If the screen took it as its own answer, the count would drop to zero.
        emit reminders.remindChange(QJsonObject{{QStringLiteral("remindList"), QJsonArray()}, {QStringLiteral("total"), 0}});
        QCOMPARE(screen.find(QStringLiteral("remindList"))->property("count").toInt(), shown);
        QVERIFY(screen.find(QStringLiteral("remindItem_9001")));
    }

    void unreachableServiceOffersARetry()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dazod.dll"));
        {
            // The client reads its server from this INI file. The inner scope destroys the
            // QSettings, which writes the values to disk before the client is built.
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
            ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("127.0.0.1:1"));
        }
        ZQHttpClient dead(path, 2000);
        ZQMassgeRemindManager reminders(&dead, 3600000);
        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQMassgeView.qml"), properties(&reminders)));
        // A connection that fails may take longer than QTRY's default 5 s, so the wait is raised
        // to 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(screen.shown(QStringLiteral("remindEmptyState")), 15000);
        // The empty state alone would also appear if the service answered with no reminders; the
        // failed flag tells the two cases apart.
        QVERIFY(screen.root()->property("failed").toBool());
        screen.snapshot(QStringLiteral("reminders-failed"));
        QCOMPARE(screen.find(QStringLiteral("remindList"))->property("count").toInt(), 0);
    }
};

// QTEST_MAIN provides main(), and the .moc include provides the meta-object code for the Q_OBJECT
// class defined in this .cpp.
QTEST_MAIN(TestMassgeView)
#include "tst_massgeview.moc"
