/*
 * Loads the SQ evaluation screen with a ZQAccountManagerAdapter over the fixture's account. It
 * checks the status the screen derives from the service: published, with a report button that
 * opens the report page, or not taken, with no button. Each test resets the globals itself,
 * because the second one loads without signing in.
 */
#include "lobbyfixture.h"
#include "screenharness.h"
#include "services/zqaccountmanageradapter.h"

// The SQ test screen: the status of the student's latest evaluation, and its
// report opened with the evaluation's id.
class TestSQTestView : public QObject
{
    Q_OBJECT

    LobbyFixture m_fixture;

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }

    void showsThePublishedReport()
    {
        LobbyFixture::resetGlobals();
        QVERIFY(m_fixture.signIn());
        ZQAccountManagerAdapter account(m_fixture.account(), 3600000);
        ScreenHarness screen;
        screen.setPageUrls(m_fixture.client());
        const LobbyGlobals &g = LobbyGlobals::instance();
        QVERIFY(screen.load(QStringLiteral("ZQSQTestView.qml"),
                            {{QStringLiteral("userId"), g.userId},
                             {QStringLiteral("token"), g.token},
                             {QStringLiteral("accountManager"), objectValue(&account)}}));
        // The count is compared right after the click without waiting, so openWebPage is expected
        // to be emitted during the click itself.
        QSignalSpy pages(screen.root(), SIGNAL(openWebPage(QString)));

        // The demo's latest evaluation (4102, five days ago) is published (4);
        // the older one (4101) was still waiting for its report.
        QTRY_COMPARE(screen.root()->property("status").toInt(), 4);
        QCOMPARE(screen.text(QStringLiteral("sqStatusText")), QStringLiteral("你的SQ学商测评报告已生成"));
        screen.snapshot(QStringLiteral("sq-report"));
        // The find-evaluation request must have been answered successfully, so status 4 comes from
        // the service's answer.
        QVERIFY(m_fixture.web()->requests(QStringLiteral("/pli/findevaluation")).last().verdict == QLatin1String("ok"));

        QVERIFY(screen.click(QStringLiteral("sqReportButton")));
        QCOMPARE(pages.count(), 1);
        const QString url = pages.first().first().toString();
        // The report URL must start with the screen's URL_SqReport address and name only the
        // latest evaluation, 4102.
        QVERIFY2(url.startsWith(screen.pageUrl("URL_SqReport")), qPrintable(url));
        QVERIFY2(url.contains(QStringLiteral("4102")), qPrintable(url));
        QVERIFY2(!url.contains(QStringLiteral("4101")), qPrintable(url));
    }

    void withoutAnAnswerNoReportIsOffered()
    {
        LobbyFixture::resetGlobals();
        // No sign-in happens here and the token is replaced. The screen is loaded without userId
        // or token, so the status must stay at 0 and no report can be offered.
        LobbyGlobals::instance().token = QStringLiteral("stale");
        ZQAccountManagerAdapter account(m_fixture.account(), 3600000);
        ScreenHarness screen;
        screen.setPageUrls(m_fixture.client());
        QVERIFY(screen.load(QStringLiteral("ZQSQTestView.qml"),
                            {{QStringLiteral("accountManager"), objectValue(&account)}}));
        QTRY_COMPARE(screen.root()->property("status").toInt(), 0);
        QCOMPARE(screen.text(QStringLiteral("sqStatusText")), QStringLiteral("你还没有参加SQ学商测评"));
        QVERIFY(!screen.shown(QStringLiteral("sqReportButton")));
    }
};

QTEST_MAIN(TestSQTestView)
#include "tst_sqtestview.moc"
