/*
 * Drives the lobby's real window from qrc:/main.qml the way a user would, against the fixture's
 * sandbox. Each test loads a fresh window through load() or signIn(), finds items by objectName
 * with findQuickItem, clicks them with mouse events at their centre and types into them key by
 * key. The fixture is set up once and lives for the whole run; init() deletes the saved-login and
 * launch files, and cleanup() destroys the engine, so every test starts signed out with no
 * leftovers. The program-ending and loop-exit hooks only record their calls, so the test process
 * keeps running.
 */
#include "lobbyfixture.h"
#include "lobbywindow.h"
#include "diagnostics/lobbydiagnostics.h"
#include "diagnostics/zqdevicetesting.h"
#include "lobbycontext.h"
#include "lobbyqmltypes.h"
#include "quickitems.h"
#include "services/zqaccountmanageradapter.h"
#include "services/zqmassgeremindmanager.h"
#include "signing.h"

#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>

// The lobby's real window (qrc:/main.qml) driven like a user drives it, against
// the sandbox: typing into the sign-in fields, clicking the lesson cards, the
// saved-login file, the update offer and the hidden environment switch.
class TestLobbyScreens : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test. The fixture must be ready and the QML types registered before the
    // first engine loads main.qml. The four programs the lobby can start are installed so that
    // launches find them.
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        registerLobbyQmlTypes();
        LobbyDiagnostics::registerQmlTypes();
        ZQDeviceTesting::registerQmlType();
        m_fixture.installProgram(QStringLiteral("tutorlive"));
        m_fixture.installProgram(QStringLiteral("auditlive"));
        m_fixture.installProgram(QStringLiteral("classroom"));
        m_fixture.installProgram(QStringLiteral("player"));
        // Both hooks replace real actions with recording. hiddenEnvironmentSwitch reads
        // m_endedPrograms and m_loopExits to see what the lobby asked for.
        ZQMassgeRemindManager::setProgramEnder([this](const QString &name) { m_endedPrograms << name; });
        ZQMassgeRemindManager::setLoopExit([this](int code) { m_loopExits << code; });
    }

    // Runs before every test. Removing these files means load() shows the login screen, not an
    // automatic sign-in. It also means each file-existence check only sees files written by the
    // current test.
    void init()
    {
        QFile::remove(savedLoginFile());
        QFile::remove(m_fixture.tempDir() + QStringLiteral("stutemp.ini"));
        QFile::remove(m_fixture.tempDir() + QStringLiteral("stutempattend.ini"));
        QFile::remove(m_fixture.tempDir() + QStringLiteral("courware.ini"));
    }

    // Destroying the engine also destroys the window, so m_window would dangle and is cleared.
    // m_root is simply overwritten by the next load().
    void cleanup()
    {
        m_engine.reset();
        m_window = nullptr;
    }

    void signInByTypingShowsTodaysLessons()
    {
        QVERIFY(load());
        QCOMPARE(screen(), QStringLiteral("login"));
        // The title is the fixed prefix followed by the version held in LobbyGlobals, so it
        // changes only with appVersion.
        QCOMPARE(m_window->title(), QStringLiteral("学生端V") + LobbyGlobals::instance().appVersion);
        typeInto("userField", m_fixture.sandbox().data()->account().mobileNo);
        typeInto("passwordField", QStringLiteral("123456"));
        click(item("loginButton"));
        QTRY_COMPARE_WITH_TIMEOUT(screen(), QStringLiteral("main"), 20000);

        // Neither box was ticked: the name is kept, the password is not.
        QCOMPARE(savedLines(), (QStringList{QStringLiteral("13800000000"), QString(), QStringLiteral("0"),
                                            QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                                            QStringLiteral("0")}));

        // The schedule opens on today and lists exactly today's lessons.
        QStringList today;
        // Collects the ids of the sandbox lessons whose start falls on today's local date. These
        // are exactly the cards the day list must show.
        for (const DemoData::Lesson &lesson : m_fixture.sandbox().data()->lessons())
            if (lesson.start.date() == QDate::currentDate())
                today << lesson.lessonId;
        // With no lesson today, the count check below would pass on an empty list and prove
        // nothing.
        QVERIFY(!today.isEmpty());
        QQuickItem *list = item("dayLessonList");
        // The list fills after the schedule reply, hence the wait. Matching the count and then
        // finding every card by id rules out both missing and extra cards.
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), today.size(), 20000);
        for (const QString &id : today)
            QTRY_VERIFY(item(QStringLiteral("lessonCard_") + id, list));
        // The first of today's lessons offers the classroom entry.
        QCOMPARE(item("mainLessonButton", item(QStringLiteral("lessonCard_") + today.first()))->property("text").toString(),
                 QStringLiteral("进入教室"));
        // The reminders were asked for: the unread one is counted on the navigation.
        QTRY_COMPARE(m_root->property("messageCount").toInt(), 1);
    }

    void wrongPasswordShowsTheServiceMessage()
    {
        QVERIFY(load());
        typeInto("userField", m_fixture.sandbox().data()->account().mobileNo);
        // The request count is taken before clicking with an empty password. An unchanged count
        // afterwards shows the client refused to send.
        const int before = m_fixture.web()->requests(QStringLiteral("/user/login")).size();
        click(item("loginButton"));
        // Nothing is sent without a password.
        QVERIFY(!item("loginMessage")->property("text").toString().isEmpty());
        QCOMPARE(m_fixture.web()->requests(QStringLiteral("/user/login")).size(), before);
        typeInto("passwordField", QStringLiteral("bad"));
        click(item("loginButton"));
        // This text comes back from the sandbox for a wrong password. The screen stays on login.
        QTRY_COMPARE_WITH_TIMEOUT(item("loginMessage")->property("text").toString(), QStringLiteral("账号或密码错误"), 20000);
        QCOMPARE(screen(), QStringLiteral("login"));
    }

    void enterLiveLessonAndMissingProgram()
    {
        QVERIFY(signIn());
        QQuickItem *card = todaysCard();
        QVERIFY(card);
        click(item("mainLessonButton", card));
        // The tip shows at once on click, before any file or program appears.
        QQuickItem *tip = item("classIntoView");
        QVERIFY(tip->isVisible());
        QCOMPARE(item("classIntoText", tip)->property("text").toString(), QStringLiteral("正在进入教室..."));

        // A student's launch file, then the live classroom program; the tip goes away.
        const QString launch = m_fixture.tempDir() + QStringLiteral("stutemp.ini");
        // The launch file appears only after the lesson data is fetched. The attend file must be
        // absent, since a student takes the student path. The file has to carry the demo lesson's
        // id.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(launch), 20000);
        QVERIFY(!QFile::exists(m_fixture.tempDir() + QStringLiteral("stutempattend.ini")));
        QVERIFY(LobbyFixture::readFile(launch).contains(m_fixture.sandbox().data()->demoLesson().lessonId.toLatin1()));
        // The appearance of tutorlive.args in the bin folder is how the test sees that the live
        // classroom program was started.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fixture.binDir() + QStringLiteral("/tutorlive.args")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), 20000);

        // Without the live classroom program the user is told which one is missing.
        m_fixture.removeProgram(QStringLiteral("tutorlive"));
        // Clicking again after the program was removed must raise the message box. The box must
        // name the missing program, and the entering tip must not stay up.
        click(item("mainLessonButton", card));
        QQuickItem *box = item("messageBox");
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 20000);
        QVERIFY2(item("messageBoxText", box)->property("text").toString().contains(QStringLiteral("tutorlive")),
                 qPrintable(item("messageBoxText", box)->property("text").toString()));
        QVERIFY(!tip->isVisible());
        // Reinstalled so later tests that enter a lesson find the live classroom program again.
        m_fixture.installProgram(QStringLiteral("tutorlive"));
    }

    void openCoursewareStartsClassroom()
    {
        QVERIFY(signIn());
        // Removed first, so the existence check below passes only on a launch made by this click.
        QFile::remove(m_fixture.binDir() + QStringLiteral("/classroom.args"));
        QQuickItem *card = todaysCard();
        QVERIFY(card);
        click(item("coursewareButton", card));
        const QString courseware = m_fixture.tempDir() + QStringLiteral("courware.ini");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(courseware), 20000);
        QVERIFY(LobbyFixture::readFile(courseware).contains(m_fixture.sandbox().data()->demoLesson().lessonId.toLatin1()));
        // The stand-in classroom writes its (empty) argument list and ends by itself.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fixture.binDir() + QStringLiteral("/classroom.args")), 20000);
        // The courseware path starts the classroom with no arguments; the lesson is passed only
        // through courware.ini.
        QVERIFY(m_fixture.programArguments(QStringLiteral("classroom")).isEmpty());
    }

    void finishedLessonPlaysItsRecording()
    {
        QVERIFY(signIn());
        // The second navigation entry shows the list of all lessons, including finished ones.
        click(item("navEntry1"));
        QQuickItem *list = item("allLessonList");
        QVERIFY(list && list->isVisible());
        QString finished;
        // Picks the first finished lesson that has a recording. The sandbox must hold at least
        // one, as checked next.
        for (const DemoData::Lesson &lesson : m_fixture.sandbox().data()->lessons())
            if (lesson.finished && lesson.hasRecording && finished.isEmpty())
                finished = lesson.lessonId;
        QVERIFY(!finished.isEmpty());
        QQuickItem *card = nullptr;
        // The card is assigned inside the condition so the loop keeps it once found. The list may
        // still be filling when the page opens.
        QTRY_VERIFY_WITH_TIMEOUT((card = findQuickItem(list, QStringLiteral("lessonCard_") + finished)) != nullptr, 20000);
        QQuickItem *button = item("mainLessonButton", card);
        QCOMPARE(button->property("text").toString(), QStringLiteral("查看录播"));
        QFile::remove(m_fixture.binDir() + QStringLiteral("/player.args"));
        click(button);
        // The player is started with ten arguments, the count its own parser demands, and the
        // first one is the lesson id. The download bar hides once the player has been started.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.programArguments(QStringLiteral("player")).size(), 10, 20000);
        QCOMPARE(m_fixture.programArguments(QStringLiteral("player")).first(), finished);
        QTRY_VERIFY(!item("downloadBar")->isVisible());
    }

    void switchToParentListensIn()
    {
        QVERIFY(signIn());
        QQuickItem *card = todaysCard();
        QVERIFY(card);
        click(item("accountMenuButton"));
        // Switching role asks for confirmation first. After confirming, the user is no longer a
        // student, the parent reminder shows, and the same card's button changes to listening in.
        click(item("menu_switchRole"));
        QQuickItem *tips = item("exitTips");
        QVERIFY(tips->isVisible());
        click(item("confirmOk", tips));
        QVERIFY(!m_root->property("isStudentUser").toBool());
        QVERIFY(item("parentRemind")->isVisible());
        click(item("messageBoxButton", item("parentRemind")));
        QCOMPARE(item("mainLessonButton", card)->property("text").toString(), QStringLiteral("进入旁听"));

        // Listening in goes the other user's way: its own launch file and program.
        QFile::remove(m_fixture.binDir() + QStringLiteral("/auditlive.args"));
        click(item("mainLessonButton", card));
        QCOMPARE(item("classIntoText")->property("text").toString(), QStringLiteral("正在进入旁听..."));
        // The parent path writes the attend file, never the student launch file. The fifth saved
        // line turns to "0", the not-a-student mark.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fixture.tempDir() + QStringLiteral("stutempattend.ini")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fixture.binDir() + QStringLiteral("/auditlive.args")), 20000);
        QVERIFY(!QFile::exists(m_fixture.tempDir() + QStringLiteral("stutemp.ini")));
        QCOMPARE(savedLines().value(4), QStringLiteral("0"));
    }

    void planEntryOpensThePlanPage()
    {
        QVERIFY(signIn());
        // The seventh navigation entry shows page6, whose item property holds the loaded page
        // object with a url.
        click(item("navEntry6"));
        QQuickItem *page = item("page6");
        QVERIFY(page && page->isVisible());
        QObject *web = page->property("item").value<QObject *>();
        QVERIFY(web);
        // The expected url is the URL_Plan context property with the user id and the token
        // appended. For example, a URL_Plan ending in an "=" sign followed by the user id gives a
        // complete query. page0 must be hidden behind it.
        const QString expected = m_engine->rootContext()->contextProperty(QStringLiteral("URL_Plan")).toString()
                                 + m_fixture.sandbox().data()->account().userId + QStringLiteral("&token=")
                                 + m_fixture.sandbox().data()->account().token;
        QCOMPARE(web->property("url").toString(), expected);
        QVERIFY(!item("page0")->isVisible());
    }

    void passwordChangeReturnsToLogin()
    {
        QVERIFY(signIn());
        // updatePassword is invoked on the account manager exposed as a root property, as the
        // settings page would call it.
        QVERIFY(QMetaObject::invokeMethod(manager("accountManager"), "updatePassword",
                                          Q_ARG(QString, QStringLiteral("123456")), Q_ARG(QString, QStringLiteral("654321"))));
        // Put the demo password back for the other tests before checking.
        const bool restored = m_fixture.sandbox().data()->changePassword(Signing::md5Hex("654321"), Signing::md5Hex("123456"));
        QTRY_COMPARE_WITH_TIMEOUT(screen(), QStringLiteral("login"), 20000);
        QVERIFY(restored);
        // The return to login clears the password field.
        QVERIFY(item("passwordField")->property("text").toString().isEmpty());
    }

    void tokenExpiryReturnsToLogin()
    {
        QVERIFY(signIn());
        QTRY_COMPARE(m_root->property("messageCount").toInt(), 1);
        // The service no longer accepts the account: the next sign-in check fails.
        QVERIFY(m_fixture.sandbox().data()->changePassword(Signing::md5Hex("123456"), Signing::md5Hex("other")));
        QVERIFY(QMetaObject::invokeMethod(manager("accountManager"), "getUserLoginStatus"));
        // Restored before the wait, for the same reason as in passwordChangeReturnsToLogin.
        const bool restored = m_fixture.sandbox().data()->changePassword(Signing::md5Hex("other"), Signing::md5Hex("123456"));
        QTRY_COMPARE_WITH_TIMEOUT(screen(), QStringLiteral("login"), 20000);
        QVERIFY(restored);
        // Going back for an expired sign-in shows the expiry text, empties the password field and
        // resets the unread count to 0.
        QCOMPARE(item("loginMessage")->property("text").toString(), QStringLiteral("登录已过期,请重新登录!"));
        QVERIFY(item("passwordField")->property("text").toString().isEmpty());
        QCOMPARE(m_root->property("messageCount").toInt(), 0);
    }

    void signOutEndsTheSignInCheck()
    {
        QVERIFY(signIn());
        auto *account = qobject_cast<ZQAccountManagerAdapter *>(manager("accountManager"));
        // Signing in starts the periodic status check. Signing out must stop it.
        QVERIFY(account && account->isCheckingStatus());
        click(item("accountMenuButton"));
        click(item("menu_signOut"));
        click(item("confirmOk", item("exitTips")));
        QCOMPARE(screen(), QStringLiteral("login"));
        QVERIFY(!account->isCheckingStatus());

        // A wrong password typed now is not taken for an expired sign-in.
        typeInto("passwordField", QStringLiteral("000000"));
        click(item("loginButton"));
        QTRY_COMPARE_WITH_TIMEOUT(item("loginMessage")->property("text").toString(), QStringLiteral("账号或密码错误"), 20000);
        // A status check forced after sign-out must leave the wrong-password message and the typed
        // password untouched, not treat them as an expiry.
        account->getUserLoginStatus();
        QCOMPARE(item("loginMessage")->property("text").toString(), QStringLiteral("账号或密码错误"));
        QCOMPARE(item("passwordField")->property("text").toString(), QStringLiteral("000000"));
    }

    void automaticLogin_data()
    {
        // remember and automatic fill the third and fourth saved lines. Only the row with both set
        // to "1" signs in by itself.
        QTest::addColumn<QString>("remember");
        QTest::addColumn<QString>("automatic");
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("remembered, automatic") << "1" << "1" << true;
        QTest::newRow("remembered only") << "1" << "0" << false;
        QTest::newRow("automatic without a remembered password") << "0" << "1" << false;
    }
    void automaticLogin()
    {
        QFETCH(QString, remember);
        QFETCH(QString, automatic);
        QFETCH(bool, signsIn);
        // The fifth line "1" marks a student.
        writeSavedLogin({QStringLiteral("13800000000"), QStringLiteral("123456"), remember, automatic,
                         QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")});
        const int before = m_fixture.web()->requests(QStringLiteral("/user/login")).size();
        QVERIFY(load());
        QCOMPARE(item("userField")->property("text").toString(), QStringLiteral("13800000000"));
        // The saved password fills the field only when remember is "1".
        QCOMPARE(item("passwordField")->property("text").toString(), remember == QLatin1String("1") ? QStringLiteral("123456") : QString());
        if (signsIn) {
            QTRY_COMPARE_WITH_TIMEOUT(screen(), QStringLiteral("main"), 20000);
            QCOMPARE(m_fixture.web()->requests(QStringLiteral("/user/login")).size(), before + 1);
        } else {
            // Half a second is enough for an automatic sign-in to have sent its request. An
            // unchanged count shows none was sent.
            QTest::qWait(500);
            QCOMPARE(screen(), QStringLiteral("login"));
            QCOMPARE(m_fixture.web()->requests(QStringLiteral("/user/login")).size(), before);
        }
    }

    void firstTimeParentSeesTheReminderOnce()
    {
        QVERIFY(load());
        // The role choice is made before signing in. The navigation then shows the parent's name
        // and the card offers listening in.
        click(item("roleParent"));
        typeInto("userField", QStringLiteral("13800000000"));
        typeInto("passwordField", QStringLiteral("123456"));
        click(item("loginButton"));
        QTRY_COMPARE_WITH_TIMEOUT(screen(), QStringLiteral("main"), 20000);
        QVERIFY(item("parentRemind")->isVisible());
        QCOMPARE(item("navigationName")->property("text").toString(), QStringLiteral("李小明家长"));
        QCOMPARE(item("mainLessonButton", todaysCard())->property("text").toString(), QStringLiteral("进入旁听"));
        // Line 5: not a student; line 6: the reminder was shown.
        QCOMPARE(savedLines().value(4), QStringLiteral("0"));
        QCOMPARE(savedLines().value(5), QStringLiteral("1"));

        // The next start reads the file and signs the parent in without the reminder.
        m_engine.reset();
        QVERIFY(load());
        // The sixth line already says the reminder was shown, so it stays hidden both before and
        // after signing in.
        QVERIFY(!item("parentRemind")->isVisible());
        typeInto("passwordField", QStringLiteral("123456"));
        click(item("loginButton"));
        QTRY_COMPARE_WITH_TIMEOUT(screen(), QStringLiteral("main"), 20000);
        QVERIFY(!item("parentRemind")->isVisible());
        QCOMPARE(savedLines().value(5), QStringLiteral("1"));
    }

    void updateOffer_data()
    {
        // status 0 offers the update with a skip button; status 1 forces it, and the skip button
        // is hidden.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("canSkip");
        QTest::newRow("offered") << 0 << true;
        QTest::newRow("forced") << 1 << false;
    }
    void updateOffer()
    {
        QFETCH(int, status);
        QFETCH(bool, canSkip);
        // The offered version equals the app's own. The update flag alone decides that the update
        // screen opens instead of login.
        const QJsonObject version{{QStringLiteral("version"), LobbyGlobals::instance().appVersion},
                                  {QStringLiteral("update"), true},
                                  {QStringLiteral("status"), status}};
        QVERIFY(load(version));
        QCOMPARE(screen(), QStringLiteral("update"));
        QVERIFY(item("updateNowButton")->isVisible());
        QCOMPARE(item("skipUpdateButton")->isVisible(), canSkip);
        if (canSkip) {
            click(item("skipUpdateButton"));
            QCOMPARE(screen(), QStringLiteral("login"));
        }
    }

    // A failed download leaves no stuck "正在更新": the reason shows, with a
    // retry, and the skip unless the update is forced.
    void updateFailureOffersRetry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("canSkip");
        QTest::newRow("offered") << 0 << true;
        QTest::newRow("forced") << 1 << false;
    }
    void updateFailureOffersRetry()
    {
        QFETCH(int, status);
        QFETCH(bool, canSkip);
        const QJsonObject version{{QStringLiteral("version"), LobbyGlobals::instance().appVersion},
                                  {QStringLiteral("update"), true},
                                  {QStringLiteral("status"), status}};
        // Same version data as updateOffer, loaded the same way.
        QVERIFY(load(version));
        // The update data names no web address: the download fails at once.
        click(item("updateNowButton"));
        QTRY_VERIFY_WITH_TIMEOUT(item("updateFailure")->isVisible(), 10000);
        QVERIFY(!item("updateFailure")->property("text").toString().isEmpty());
        // After the failure, the update button is enabled again and reads as a retry.
        QVERIFY(item("updateNowButton")->isEnabled());
        QCOMPARE(item("updateNowButton")->property("text").toString(), QStringLiteral("重试"));
        QCOMPARE(item("skipUpdateButton")->isVisible(), canSkip);
        if (canSkip) {
            QVERIFY(item("skipUpdateButton")->isEnabled());
            click(item("skipUpdateButton"));
            QCOMPARE(screen(), QStringLiteral("login"));
        } else {
            // Trying again fails the same way, and says so again.
            click(item("updateNowButton"));
            QTRY_VERIFY_WITH_TIMEOUT(item("updateFailure")->isVisible(), 10000);
            QCOMPARE(screen(), QStringLiteral("update"));
        }
    }

    void hiddenEnvironmentSwitch()
    {
        QVERIFY(load());
        QQuickItem *logo = item("loginLogo");
        QQuickItem *door = item("stagePasswordView");
        // Four clicks, a pause longer than 1500 ms, four more: the count started again.
        for (int i = 0; i < 4; ++i)
            click(logo);
        // 1700 ms is longer than the 1500 ms pause that resets the logo click count.
        QTest::qWait(1700);
        for (int i = 0; i < 4; ++i)
            click(logo);
        // After the reset the count is 4, short of the door. The next click makes 5 within the
        // pause and opens it.
        QVERIFY(!door->isVisible());
        click(logo);
        QVERIFY(door->isVisible());

        // A wrong stage password keeps the door open, shows a hint and empties the field. It must
        // not reveal the environment settings.
        typeInto("stagePasswordField", QStringLiteral("wrong"));
        click(item("stagePasswordOk"));
        QVERIFY(door->isVisible());
        QVERIFY(!item("stagePasswordHint")->property("text").toString().isEmpty());
        QVERIFY(item("stagePasswordField")->property("text").toString().isEmpty());
        QVERIFY(!item("interNetSetting")->isVisible());

        // The correct stage password closes the door and shows the environment settings.
        typeInto("stagePasswordField", QStringLiteral("qavlone"));
        click(item("stagePasswordOk"));
        QVERIFY(!door->isVisible());
        QQuickItem *setting = item("interNetSetting");
        QVERIFY(setting->isVisible());

        // Cleared so the check sees only what the next click causes.
        m_loopExits.clear();
        click(item("stage_pre", setting));
        // The click asks the event loop to exit once with code 773 and ends the classroom program,
        // through the recording hooks set in initTestCase.
        QCOMPARE(m_loopExits, QList<int>{773});
        QVERIFY(m_endedPrograms.contains(QStringLiteral("classroom")));
        {
            // QSettings is scoped to this block so it is destroyed before the file is rewritten
            // below.
            QSettings ini(m_fixture.environmentFile(), QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("EnvironmentType/type")).toInt(), 0);
            // The type is stored as 0, and the stage value begins with "pre-".
            QVERIFY(ini.value(QStringLiteral("V2.4/stage")).toString().startsWith(QStringLiteral("pre-")));
        }
        // The sandbox's own environment is written back for the tests that follow.
        QVERIFY(m_fixture.sandbox().writeEnvironment(m_fixture.environmentFile()));
    }

private:
    // The lobby keeps its saved login in this file of the bin folder.
    QString savedLoginFile() const { return m_fixture.binDir() + QStringLiteral("/Qutt.dll"); }
    QStringList savedLines() const
    {
        // The file holds one line per field, each ended by CRLF. Splitting seven written lines
        // gives eight pieces, the last one empty; mid(0, 7) keeps the seven fields. value(i) on a
        // shorter list yields an empty string.
        QStringList lines = QString::fromUtf8(LobbyFixture::readFile(savedLoginFile())).split(QStringLiteral("\r\n"));
        return lines.mid(0, 7);
    }
    // Writes the fields in the same CRLF-terminated form that savedLines() reads, truncating any
    // earlier content.
    void writeSavedLogin(const QStringList &lines)
    {
        QFile file(savedLoginFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString &line : lines)
            file.write(line.toUtf8() + "\r\n");
    }

    // With no argument, the version data offers no update, so the window opens on login or on an
    // automatic sign-in. The root object is the window itself, and the result is false when
    // loading gave no window.
    bool load(const QJsonObject &version = lobbyVersionWithoutUpdate())
    {
        m_window = loadLobbyWindow(m_engine, version);
        m_root = m_window;
        return m_window;
    }
    // Remember and automatic are both "1", so the window signs in by itself after loading, without
    // typing. The result is true only when the main screen is reached within 20 s.
    bool signIn()
    {
        writeSavedLogin({QStringLiteral("13800000000"), QStringLiteral("123456"), QStringLiteral("1"), QStringLiteral("1"),
                         QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")});
        if (!load())
            return false;
        return QTest::qWaitFor([this] { return screen() == QLatin1String("main"); }, 20000);
    }
    // Screens are told apart by the root's currentScreen property, for example "login", "main" or
    // "update".
    QString screen() const { return m_root->property("currentScreen").toString(); }
    // Managers are read as QObject properties of the root by name, such as "accountManager".
    QObject *manager(const char *name) const { return m_root->property(name).value<QObject *>(); }

    QQuickItem *item(const QString &name, QQuickItem *within = nullptr) const
    {
        // Searches under within, or under the whole window content when within is null. A missing
        // name is logged so a failure names the item. Null is returned, and click() and the
        // QVERIFYs catch it.
        QQuickItem *found = findQuickItem(within ? within : m_window->contentItem(), name);
        if (!found)
            qWarning() << "no item" << name;
        return found;
    }
    QQuickItem *todaysCard()
    {
        // Waits up to 20 s for the demo lesson's card in today's list, since the list fills after
        // the schedule reply. Returns null on timeout.
        QQuickItem *list = item(QStringLiteral("dayLessonList"));
        const QString name = QStringLiteral("lessonCard_") + m_fixture.sandbox().data()->demoLesson().lessonId;
        QQuickItem *card = nullptr;
        if (!QTest::qWaitFor([&] { return (card = findQuickItem(list, name)) != nullptr; }, 20000))
            qWarning() << "no lesson card" << name;
        return card;
    }
    void click(QQuickItem *target)
    {
        // A hidden item fails the check with its objectName, instead of letting the click land on
        // whatever lies underneath.
        QVERIFY(target);
        QVERIFY2(target->isVisible(), qPrintable(target->objectName()));
        // The item's centre is mapped to scene coordinates, which are the window coordinates that
        // mouseClick expects.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Clicks the field to focus it, forcing focus if the click did not. selectAll makes the typed
    // keys replace any existing text. Each character is sent as key text with Key_unknown, so
    // characters with no key code arrive too. The last check requires the field to hold exactly
    // text.
    void typeInto(const QString &name, const QString &text)
    {
        QQuickItem *field = item(name);
        QVERIFY(field);
        click(field);
        if (!field->hasActiveFocus())
            field->forceActiveFocus();
        QVERIFY(field->hasActiveFocus());
        QMetaObject::invokeMethod(field, "selectAll");
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, c, Qt::NoModifier);
        QCOMPARE(field->property("text").toString(), text);
    }

    // The fixture lives for the whole run. m_root and m_window point into objects owned by the
    // engine, which is replaced for each window.
    LobbyFixture m_fixture;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QObject *m_root = nullptr;
    QQuickWindow *m_window = nullptr;
    QStringList m_endedPrograms;
    QList<int> m_loopExits;
};

// QTEST_MAIN provides the application object needed by QML windows.
QTEST_MAIN(TestLobbyScreens)
#include "tst_lobbyscreens.moc"
