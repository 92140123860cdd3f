/*
 * Drives the leave-request screen through ScreenHarness against the fixture's sandbox service.
 * Each test loads ZQAskForLeaveView.qml with a lesson, the sign-in values and an account adapter
 * as initial properties, clicks its items by objectName, and checks the screen's properties along
 * with what the sandbox and the web recorder saw. init signs in afresh and saves the login values
 * with the rules flag set, so only the rules test, which overwrites the flag with 0, sees the
 * rules panel. Tests that use up the leave count do so through the account manager directly, not
 * through the screen.
 */
#include "lobbyfixture.h"
#include "screenharness.h"
#include "services/zqaccountmanageradapter.h"

#include <QJsonObject>

// The leave request: it reaches the service and the remaining count drops;
// a request without reason or without any leave left is refused here; the
// leave rules are shown once and the flag is saved with the login values.
class TestAskForLeaveView : public QObject
{
    Q_OBJECT

    LobbyFixture m_fixture;
    // Handed to every screen as accountManager. It is built once in initTestCase over the
    // fixture's account manager and outlives each screen loaded here.
    std::unique_ptr<ZQAccountManagerAdapter> m_account;

    // The lesson record is fixed apart from its lessonId and reaches the screen as lessonInfo. The
    // adapter goes in as a QObject variant.
    QVariantMap properties(const QString &lessonId) const
    {
        const LobbyGlobals &g = LobbyGlobals::instance();
        const QJsonObject lesson{{QStringLiteral("lessonId"), lessonId},
                                 {QStringLiteral("subject"), QStringLiteral("数学")},
                                 {QStringLiteral("startTime"), QStringLiteral("2026-12-14 18:00:00")},
                                 {QStringLiteral("endTime"), QStringLiteral("2026-12-14 19:00:00")}};
        return {{QStringLiteral("userId"), g.userId},
                {QStringLiteral("token"), g.token},
                {QStringLiteral("accountManager"), objectValue(m_account.get())},
                {QStringLiteral("lessonInfo"), lesson.toVariantMap()}};
    }

    // This is the sandbox's fifth lesson, so the sandbox must hold at least five lessons.
    QString lessonId() { return m_fixture.sandbox().data()->lessons().at(4).lessonId; }

    // The saved login lines, the leave rules already seen or not.
    void saveLogin(int rulesSeen)
    {
        m_fixture.account()->saveUserInfo(m_fixture.sandbox().data()->account().mobileNo, QStringLiteral("123456"), 1, 0,
                                          1, 1, rulesSeen);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        // The adapter wraps the fixture's account manager, so setUp must succeed before it is
        // built.
        m_account = std::make_unique<ZQAccountManagerAdapter>(m_fixture.account(), 3600000);
    }
    void init()
    {
        QVERIFY(m_fixture.freshSignIn());
        // With the flag at 1, the rules panel does not cover the form in the other tests.
        saveLogin(1);
    }

    void rulesAreShownOnceAndTheFlagIsSaved()
    {
        // This replaces the flag that init saved with 1.
        saveLogin(0);
        {
            // The block destroys the first screen before the saved lines are read and a second
            // screen is loaded.
            ScreenHarness screen;
            QVERIFY(screen.load(QStringLiteral("ZQAskForLeaveView.qml"), properties(lessonId())));
            QVERIFY(screen.shown(QStringLiteral("leaveRulesPanel")));
            // The spy is attached after loading, with the panel already up. Its single count is
            // therefore an emission that comes with the OK click.
            QSignalSpy shownOnce(screen.root(), SIGNAL(leaveRulesShown()));
            screen.snapshot(QStringLiteral("leave-rules"));
            QVERIFY(screen.click(QStringLiteral("leaveRulesOkButton")));
            QVERIFY(!screen.shown(QStringLiteral("leaveRulesPanel")));
            QCOMPARE(shownOnce.count(), 1);
        }
        const QJsonArray lines = m_fixture.account()->getUserLoginInfo();
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.at(0).toString(), m_fixture.sandbox().data()->account().mobileNo);
        QCOMPARE(lines.at(1).toString(), QStringLiteral("123456"));
        QCOMPARE(lines.at(4).toString(), QStringLiteral("1"));
        QCOMPARE(lines.at(6).toString(), QStringLiteral("1"));

        ScreenHarness again;
        // A new screen reads the saved flag, so the panel stays hidden.
        QVERIFY(again.load(QStringLiteral("ZQAskForLeaveView.qml"), properties(lessonId())));
        QVERIFY(!again.shown(QStringLiteral("leaveRulesPanel")));
    }

    void aRequestWithoutReasonIsRefusedHere()
    {
        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQAskForLeaveView.qml"), properties(lessonId())));
        // The count arrives asynchronously. Waiting for a positive count makes the refusal below
        // come from the missing reason, not from an empty count.
        QTRY_VERIFY(screen.root()->property("remainingCount").toInt() > 0);
        QVERIFY(screen.click(QStringLiteral("leaveSubmitButton")));
        QCOMPARE(screen.text(QStringLiteral("leaveErrorText")), QStringLiteral("请选择或填写请假原因"));
        screen.snapshot(QStringLiteral("leave-no-reason"));
        // A refusal made on the screen sends nothing to the service.
        QVERIFY(m_fixture.web()->requests(QStringLiteral("/app/leave/insertLeave")).isEmpty());
    }

    void aRequestReachesTheServiceAndTheCountDrops()
    {
        const int before = m_fixture.sandbox().data()->leaveCount();
        QVERIFY(before > 0);
        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQAskForLeaveView.qml"), properties(lessonId())));
        QSignalSpy messages(screen.root(), SIGNAL(showMessage(QString)));
        QSignalSpy closed(screen.root(), SIGNAL(closeRequested()));
        // The screen's count must match the sandbox's own before any request is made.
        QTRY_COMPARE(screen.root()->property("remainingCount").toInt(), before);
        QVERIFY(screen.text(QStringLiteral("leaveCountText")).contains(QString::number(before)));

        QVERIFY(screen.click(QStringLiteral("leaveReason_0")));
        QVERIFY(screen.click(QStringLiteral("leaveSubmitButton")));
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("请假成功"));
        // The sandbox records each request as the lesson ID and the chosen reason, joined by a
        // bar.
        QCOMPARE(m_fixture.sandbox().data()->leaveRequests().last(), lessonId() + QStringLiteral("|身体不适"));
        QCOMPARE(m_fixture.sandbox().data()->leaveCount(), before - 1);
        QCOMPARE(screen.root()->property("remainingCount").toInt(), before - 1);
        // The last recorded insertLeave call must have been answered "ok" and must carry
        // applyFrom=PC in its form.
        const auto request = m_fixture.web()->requests(QStringLiteral("/app/leave/insertLeave")).last();
        QCOMPARE(request.verdict, QStringLiteral("ok"));
        QCOMPARE(request.form.value(QStringLiteral("applyFrom")), QStringLiteral("PC"));
    }

    void aRequestTheServiceRefusesIsReported()
    {
        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQAskForLeaveView.qml"), properties(lessonId())));
        QSignalSpy closed(screen.root(), SIGNAL(closeRequested()));
        // The screen still shows a positive count, so its own check lets the request through to
        // the service.
        QTRY_VERIFY(screen.root()->property("remainingCount").toInt() > 0);
        // Used up elsewhere (another device) after the dialog opened.
        while (m_fixture.sandbox().data()->leaveCount() > 0)
            QCOMPARE(m_fixture.account()->insertLeave(lessonId(), QStringLiteral("别处")), 1);
        QVERIFY(screen.click(QStringLiteral("leaveReason_3")));
        QVERIFY(screen.click(QStringLiteral("leaveSubmitButton")));
        QTRY_VERIFY(screen.text(QStringLiteral("leaveErrorText")).contains(QStringLiteral("没有成功")));
        // After the service refuses, the screen updates its count to 0 and stays open.
        QCOMPARE(screen.root()->property("remainingCount").toInt(), 0);
        QCOMPARE(closed.count(), 0);
    }

    void noLeaveLeftIsRefusedHere()
    {
        // The leave is used up before the screen loads, so the screen reads 0 from the start.
        while (m_fixture.sandbox().data()->leaveCount() > 0)
            QCOMPARE(m_fixture.account()->insertLeave(lessonId(), QStringLiteral("用完")), 1);
        // This drops the insertLeave calls made above, so the check below sees only the screen's
        // calls.
        m_fixture.web()->clearRequests();
        ScreenHarness screen;
        QVERIFY(screen.load(QStringLiteral("ZQAskForLeaveView.qml"), properties(lessonId())));
        QSignalSpy closed(screen.root(), SIGNAL(closeRequested()));
        QTRY_COMPARE(screen.root()->property("remainingCount").toInt(), 0);
        QVERIFY(screen.click(QStringLiteral("leaveReason_1")));
        QVERIFY(screen.click(QStringLiteral("leaveSubmitButton")));
        // The request is refused on the screen and never sent.
        QVERIFY(screen.text(QStringLiteral("leaveErrorText")).contains(QStringLiteral("已用完")));
        QVERIFY(m_fixture.web()->requests(QStringLiteral("/app/leave/insertLeave")).isEmpty());
        QCOMPARE(closed.count(), 0);
    }
};

QTEST_MAIN(TestAskForLeaveView)
#include "tst_askforleaveview.moc"
