/*
 * Types passwords key by key into the change-password dialog ZQUpdatePasswordControl.qml. It
 * checks the dialog's hint text, its signals, and the changePassword requests the sandbox records.
 * One ZQAccountManagerAdapter, built in initTestCase, is shared by every test and passed to each
 * newly opened dialog. The success test changes the sandbox's stored password and sets it back at
 * its end. The wrong-password test compares that stored hash with the demo password, so it depends
 * on that restore.
 */
#include "lobbyfixture.h"
#include "screenharness.h"
#include "services/zqaccountmanageradapter.h"
#include "signing.h"

// The password change: input that cannot be right is refused with a hint and
// nothing is sent; a wrong old password is reported; the right one changes
// the password on the service and closes the dialog.
class TestUpdatePasswordControl : public QObject
{
    Q_OBJECT

    LobbyFixture m_fixture;
    // Shared across tests, so both the spy on updatePasswordChanged and every dialog see the same
    // adapter. It can only be created after the fixture is set up.
    std::unique_ptr<ZQAccountManagerAdapter> m_account;
    const QString m_route = QStringLiteral("/person/setting/changePassword");

    // Returns false when a field is missing or when its text differs after typing, so a dropped
    // key fails at the fill call instead of in a later, less clear check.
    bool fill(ScreenHarness &screen, const QString &oldPwd, const QString &newPwd, const QString &repeat)
    {
        QQuickItem *oldField = screen.find(QStringLiteral("oldPasswordField"));
        QQuickItem *newField = screen.find(QStringLiteral("newPasswordField"));
        QQuickItem *repeatField = screen.find(QStringLiteral("repeatPasswordField"));
        if (!oldField || !newField || !repeatField)
            return false;
        // Typed, as a user does.
        const QList<QPair<QQuickItem *, QString>> inputs{{oldField, oldPwd}, {newField, newPwd}, {repeatField, repeat}};
        for (const auto &input : inputs) {
            // Key clicks go to the view and reach whichever item has focus, so each field is
            // focused before it is typed into.
            input.first->forceActiveFocus();
            // Each character is sent by its Latin-1 code. The text comparison below catches any
            // character that does not arrive as typed.
            for (const QChar c : input.second)
                QTest::keyClick(screen.view(), c.toLatin1());
            if (input.first->property("text").toString() != input.second)
                return false;
        }
        return true;
    }

    std::unique_ptr<ScreenHarness> open()
    {
        auto screen = std::make_unique<ScreenHarness>();
        if (!screen->load(QStringLiteral("ZQUpdatePasswordControl.qml"),
                          {{QStringLiteral("accountManager"), objectValue(m_account.get())}}))
            return nullptr;
        return screen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        m_account = std::make_unique<ZQAccountManagerAdapter>(m_fixture.account(), 3600000);
    }
    void init()
    {
        QVERIFY(m_fixture.freshSignIn());
    }

    // Each row breaks one rule. The new password may be 4 characters ("ab12") or 17
    // ("abcdefghij1234567"), both outside 6 to 16. Other rows leave the old password empty, repeat
    // a different password, reuse the old one, or include a space.
    void impossibleInputIsRefusedHere_data()
    {
        QTest::addColumn<QString>("oldPwd");
        QTest::addColumn<QString>("newPwd");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("hint");
        QTest::newRow("no old password") << "" << "abcdef1" << "abcdef1" << "请输入原密码";
        QTest::newRow("too short") << "123456" << "ab12" << "ab12" << "新密码长度应为6-16位";
        QTest::newRow("too long") << "123456" << "abcdefghij1234567" << "abcdefghij1234567" << "新密码长度应为6-16位";
        QTest::newRow("repeat differs") << "123456" << "abcdef1" << "abcdef2" << "两次输入的新密码不一致";
        QTest::newRow("same as old") << "123456" << "123456" << "123456" << "新密码不能与原密码相同";
        QTest::newRow("space") << "123456" << "abc def" << "abc def" << "新密码不能包含空格";
    }
    void impossibleInputIsRefusedHere()
    {
        QFETCH(QString, oldPwd);
        QFETCH(QString, newPwd);
        QFETCH(QString, repeat);
        QFETCH(QString, hint);
        auto screen = open();
        QVERIFY(screen);
        QSignalSpy messages(screen->root(), SIGNAL(showMessage(QString)));
        QVERIFY(fill(*screen, oldPwd, newPwd, repeat));
        // The hint is compared right after the click without waiting, so the refusal has to be set
        // while the click is handled.
        QVERIFY(screen->click(QStringLiteral("passwordSubmitButton")));
        QCOMPARE(screen->text(QStringLiteral("passwordErrorText")), hint);
        screen->snapshot(QStringLiteral("password-refused"));
        // The hint shows in the dialog, not in a box over it.
        QCOMPARE(messages.count(), 0);
        QVERIFY(m_fixture.web()->requests(m_route).isEmpty());
    }

    void aWrongOldPasswordIsReported()
    {
        auto screen = open();
        QVERIFY(screen);
        QSignalSpy closed(screen->root(), SIGNAL(closeRequested()));
        // The old-password field is expected to have focus as soon as the dialog opens.
        QVERIFY(screen->find(QStringLiteral("oldPasswordField"))->hasActiveFocus());
        QVERIFY(fill(*screen, QStringLiteral("654321"), QStringLiteral("abcdef1"), QStringLiteral("abcdef1")));
        QVERIFY(screen->click(QStringLiteral("passwordSubmitButton")));
        // A wrong old password passes every local check, so exactly one request reaches the
        // service, which refuses it.
        QTRY_COMPARE(m_fixture.web()->requests(m_route).size(), 1);
        QTRY_COMPARE(screen->text(QStringLiteral("passwordErrorText")), QStringLiteral("密码修改失败，请确认原密码是否正确"));
        QCOMPARE(closed.count(), 0);
        // The sandbox still stores the hash of the demo password 123456, so nothing changed on the
        // service.
        QCOMPARE(m_fixture.sandbox().data()->passwordMd5(), Signing::md5Hex(QByteArray("123456")));
    }

    void theRightInputChangesThePassword()
    {
        auto screen = open();
        QVERIFY(screen);
        QSignalSpy closed(screen->root(), SIGNAL(closeRequested()));
        // Spied on the shared adapter, so the success must be reported there exactly once, not
        // only in the dialog.
        QSignalSpy changed(m_account.get(), &ZQAccountManagerAdapter::updatePasswordChanged);
        QVERIFY(fill(*screen, QStringLiteral("123456"), QStringLiteral("abcdef1"), QStringLiteral("abcdef1")));
        QVERIFY(screen->click(QStringLiteral("passwordSubmitButton")));
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_fixture.web()->requests(m_route).last().verdict, QStringLiteral("ok"));
        QCOMPARE(m_fixture.sandbox().data()->passwordMd5(), Signing::md5Hex(QByteArray("abcdef1")));
        QVERIFY(screen->text(QStringLiteral("passwordErrorText")).isEmpty());

        // Back to the demo password for the other tests.
        m_fixture.account()->updatePassword(QStringLiteral("abcdef1"), QStringLiteral("123456"));
        // The restore goes through the fixture's account directly, and this check confirms it
        // worked before the later tests depend on it.
        QCOMPARE(m_fixture.sandbox().data()->passwordMd5(), Signing::md5Hex(QByteArray("123456")));
    }
};

QTEST_MAIN(TestUpdatePasswordControl)
#include "tst_updatepasswordcontrol.moc"
