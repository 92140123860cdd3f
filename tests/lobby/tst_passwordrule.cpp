/*
 * One data-driven slot feeds each row's old, new and repeated password to PasswordRule::refusal
 * and compares the hint it returns; an empty expected hint means the change may be sent.
 */
#include "services/passwordrule.h"

#include <QtTest>

// The password change refuses, with a hint, what the service would refuse or
// what cannot be what the student meant; the first fault found is the one named.
class TestPasswordRule : public QObject
{
    Q_OBJECT

private slots:
    void refusal_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("hint");

        QTest::newRow("may be sent") << "123456" << "abcdef" << "abcdef" << QString();
        QTest::newRow("no old password") << "" << "abcdef" << "abcdef" << QStringLiteral("请输入原密码");
        QTest::newRow("no new password") << "123456" << "" << "" << QStringLiteral("请输入新密码");
        // Six and sixteen characters pass while five and seventeen fail, so both length bounds are
        // inclusive.
        QTest::newRow("five characters") << "123456" << "abcde" << "abcde" << QStringLiteral("新密码长度应为6-16位");
        QTest::newRow("sixteen characters") << "123456" << "abcdefghijklmnop" << "abcdefghijklmnop" << QString();
        QTest::newRow("seventeen characters") << "123456" << "abcdefghijklmnopq" << "abcdefghijklmnopq"
                                              << QStringLiteral("新密码长度应为6-16位");
        // Length is counted in characters, not UTF-8 bytes: six Chinese characters pass.
        QTest::newRow("six Chinese characters") << "123456" << "密码密码密码" << "密码密码密码" << QString();
        QTest::newRow("a space") << "123456" << "abc def" << "abc def" << QStringLiteral("新密码不能包含空格");
        // A tab and the ideographic space U+3000 are refused like an ASCII space.
        QTest::newRow("a tab") << "123456" << "abc\tdef" << "abc\tdef" << QStringLiteral("新密码不能包含空格");
        QTest::newRow("an ideographic space") << "123456" << "abc\u3000def" << "abc\u3000def"
                                              << QStringLiteral("新密码不能包含空格");
        // "a b" is both too short and holds a space, and the length hint wins, so length is
        // checked first.
        QTest::newRow("length before space") << "123456" << "a b" << "a b" << QStringLiteral("新密码长度应为6-16位");
        QTest::newRow("repeated differently") << "123456" << "abcdef" << "abcdeg" << QStringLiteral("两次输入的新密码不一致");
        // A new password identical to the old one is refused even when the repeat matches.
        QTest::newRow("same as the old one") << "abcdef" << "abcdef" << "abcdef" << QStringLiteral("新密码不能与原密码相同");
    }
    void refusal()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, repeated);
        QFETCH(QString, hint);
        QCOMPARE(PasswordRule::refusal(oldPassword, newPassword, repeated), hint);
    }
};

QTEST_APPLESS_MAIN(TestPasswordRule)
#include "tst_passwordrule.moc"
