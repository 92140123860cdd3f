#include "lobbyfixture.h"
#include "lobbywindow.h"
#include "diagnostics/lobbydiagnostics.h"
#include "diagnostics/zqdevicetesting.h"
#include "lobbycontext.h"
#include "lobbyqmltypes.h"
#include "quickitems.h"
#include "pingfakerunner.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

// The reminder, leave, device-test and SQ screens inside the lobby's real
// window, reached the way a user reaches them: the navigation entries, a
// lesson card's leave button and the network indicator.
class TestLobbyWindowScreens : public QObject
{
    Q_OBJECT

    LobbyFixture m_fixture;
    FakePingRunner m_pings;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QObject *m_root = nullptr;
    QQuickWindow *m_window = nullptr;

    // Signed in by the saved login (remembered password, automatic login).
    bool signIn(int leaveRulesSeen = 1)
    {
        m_fixture.account()->saveUserInfo(m_fixture.sandbox().data()->account().mobileNo, QStringLiteral("123456"), 1, 1,
                                          1, 1, leaveRulesSeen);
        m_window = loadLobbyWindow(m_engine);
        if (!m_window)
            return false;
        m_root = m_window;
        return QTest::qWaitFor([this] { return m_root->property("currentScreen").toString() == QLatin1String("main"); },
                               20000);
    }

    QQuickItem *item(const QString &name, QQuickItem *within = nullptr) const
    {
        return findQuickItem(within ? within : m_window->contentItem(), name);
    }
    // Visible on the screen: the item and every parent.
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Waits for the item, lets the positioners place it, and clicks its middle.
    // within names an item to search in (lists rebuild their rows: both are
    // looked up afresh after the frame).
    bool click(const QString &name, const QString &within = QString(), const QString &outer = QString())
    {
        const auto find = [&]() -> QQuickItem * {
            QQuickItem *outerScope = outer.isEmpty() ? m_window->contentItem() : item(outer);
            QQuickItem *scope = within.isEmpty() ? outerScope : (outerScope ? item(within, outerScope) : nullptr);
            if (!scope)
                return nullptr;
            QQuickItem *target = scope ? item(name, scope) : nullptr;
            return target && target->isVisible() ? target : nullptr;
        };
        if (!QTest::qWaitFor([&] { return find() != nullptr; }, 20000))
            return false;
        QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        frames.wait(5000);
        QQuickItem *target = find();
        if (!target)
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        PingRunner::setShared(&m_pings);
        m_pings.setDefaultAnswer(FakePingRunner::summary(3, 0, 0));
        registerLobbyQmlTypes();
        LobbyDiagnostics::registerQmlTypes();
        ZQDeviceTesting::registerQmlType();
    }
    void cleanupTestCase() { PingRunner::setShared(nullptr); }
    void cleanup()
    {
        m_engine.reset();
        m_window = nullptr;
    }

    void readingAReminderClearsTheMessageCount()
    {
        QVERIFY(signIn());
        QTRY_COMPARE_WITH_TIMEOUT(m_root->property("messageCount").toInt(), 1, 20000);
        QVERIFY(click(QStringLiteral("navEntry4")));
        QVERIFY(click(QStringLiteral("remindItem_9001")));
        QTRY_COMPARE(m_fixture.web()->requests(QStringLiteral("/app/student/remind/tag")).size(), 1);
        QTRY_COMPARE(m_root->property("messageCount").toInt(), 0);
        QVERIFY(!shown(QStringLiteral("messageCountBadge")));
    }

    void aLessonCardsLeaveButtonSendsTheRequest()
    {
        const DemoData::Lesson lesson = m_fixture.sandbox().data()->lessons().at(4);
        const int before = m_fixture.sandbox().data()->leaveCount();
        QVERIFY(signIn(0));
        QVERIFY(click(QStringLiteral("navEntry1")));
        const QString card = QStringLiteral("lessonCard_") + lesson.lessonId;
        const QString list = QStringLiteral("allLessonList");
        // The lesson may lie below the first ones: the list is scrolled to it as a user would.
        const auto cardInView = [&] {
            QQuickItem *lessons = item(list);
            if (!lessons)
                return false;
            const int count = lessons->property("count").toInt();
            for (int i = 0; i < count && !item(card, lessons); ++i)
                QMetaObject::invokeMethod(lessons, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 4)); // Contain
            return item(card, lessons) != nullptr;
        };
        QVERIFY(QTest::qWaitFor(cardInView, 20000));
        QVERIFY(click(QStringLiteral("leaveButton"), card, list));
        QTRY_VERIFY(shown(QStringLiteral("askForLeaveView")));
        // The first request shows the leave rules.
        QVERIFY(click(QStringLiteral("leaveRulesOkButton")));
        QVERIFY(item(QStringLiteral("leaveLessonText"))->property("text").toString().contains(lesson.subject));
        QVERIFY(click(QStringLiteral("leaveReason_2")));
        QVERIFY(click(QStringLiteral("leaveSubmitButton")));
        QTRY_VERIFY(!shown(QStringLiteral("askForLeaveView")));
        QCOMPARE(m_fixture.sandbox().data()->leaveRequests().last(), lesson.lessonId + QStringLiteral("|家中有事"));
        QCOMPARE(m_fixture.sandbox().data()->leaveCount(), before - 1);

        // The window's own saves (sign-out, role switch) keep the rules' flag.
        QVERIFY(QMetaObject::invokeMethod(m_root, "saveLoginInfo"));
        QCOMPARE(ZQAccountManager::instance()->getUserLoginInfo().at(6).toString(), QStringLiteral("1"));
    }

    void theNetworkIndicatorOpensTheDeviceTest()
    {
        QVERIFY(signIn());
        QVERIFY(click(QStringLiteral("networkIndicator")));
        QTRY_VERIFY(shown(QStringLiteral("devicetestingView")));
        QVERIFY(click(QStringLiteral("deviceCloseButton")));
        QTRY_VERIFY(!shown(QStringLiteral("devicetestingView")));
    }

    void theSQEntryShowsTheStatus()
    {
        QVERIFY(signIn());
        QVERIFY(click(QStringLiteral("navEntry5")));
        QTRY_COMPARE(item(QStringLiteral("sqStatusText"))->property("text").toString(),
                     QStringLiteral("你的SQ学商测评报告已生成"));
    }

    // The count follows the window's own requests and the poll, never the
    // reminder page's loads of other pages.
    void theMessageCountFollowsThePollNotThePages()
    {
        QVERIFY(signIn());
        QObject *reminders = m_root->property("remindManager").value<QObject *>();
        QVERIFY(reminders);
        int unread = 0;
        for (const QJsonValue &r : m_fixture.sandbox().data()->reminders())
            unread += r.toObject().value(QLatin1String("isRead")).toInt() == 0 ? 1 : 0;
        QTRY_COMPARE(m_root->property("messageCount").toInt(), unread);

        // The second page (empty) as the reminder page asks for it.
        QVERIFY(QMetaObject::invokeMethod(reminders, "getRemind", Q_ARG(int, 1), Q_ARG(int, 2)));
        QCOMPARE(m_root->property("messageCount").toInt(), unread);

        // A new reminder on the service: the next poll raises the count.
        m_fixture.sandbox().data()->addReminder(QStringLiteral("新课程已安排"));
        QVERIFY(QMetaObject::invokeMethod(reminders, "onSearchRmind"));
        QTRY_COMPARE(m_root->property("messageCount").toInt(), unread + 1);
    }

    // A mini lesson about to start is announced on the schedule page only.
    void aMiniLessonAboutToStartIsAnnouncedOnTheSchedule()
    {
        m_fixture.sandbox().data()->setStartingMiniLesson(QStringLiteral("7001"));
        QVERIFY(signIn());
        QTRY_VERIFY(shown(QStringLiteral("enterClassTipsBar")));
        QVERIFY(click(QStringLiteral("navEntry1")));
        QTRY_VERIFY(!shown(QStringLiteral("enterClassTipsBar")));
        m_fixture.sandbox().data()->setStartingMiniLesson(QString());
        QObject *mini = m_root->property("miniLessonManager").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(mini, "getEnterClassTips"));
        QVERIFY(click(QStringLiteral("navEntry0")));
        QTest::qWait(100);
        QVERIFY(!shown(QStringLiteral("enterClassTipsBar")));
    }

    // An installation without a network test host: the indicator says that no
    // check is set up instead of promising one.
    void theIndicatorSaysWhenNoDelayCheckIsSetUp()
    {
        QSettings ini(m_fixture.environmentFile(), QSettings::IniFormat);
        const QVariant host = ini.value(QStringLiteral("Diagnostics/netTestHost"));
        ini.remove(QStringLiteral("Diagnostics/netTestHost"));
        ini.sync();
        const bool signedIn = signIn();
        ini.setValue(QStringLiteral("Diagnostics/netTestHost"), host);
        ini.sync();
        QVERIFY(signedIn);
        QTRY_COMPARE(item(QStringLiteral("networkStatusText"))->property("text").toString(),
                     QStringLiteral("网络检测未设置"));
    }
};

QTEST_MAIN(TestLobbyWindowScreens)
#include "tst_lobbywindowscreens.moc"
