/*
 * Checks a password change form in a fixed order and returns the first hint that applies, or an
 * empty string when the input may be sent. PasswordRules wraps the same free function and the
 * length limits as a QML singleton, so the screen and C++ share one rule.
 */
#include "passwordrule.h"

#include <QQmlEngine>

#include <algorithm>

namespace PasswordRule {

namespace {

// White space as the screen's script knew it: Unicode spaces, line breaks
// and the byte order mark.
bool hasSpace(const QString &text)
{
    // 0xFEFF is tested on its own because QChar::isSpace() does not count the byte order mark as
    // space.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; });
}

} // namespace

QString refusal(const QString &oldPassword, const QString &newPassword, const QString &repeatedPassword)
{
    if (oldPassword.isEmpty())
        return QStringLiteral("请输入原密码");
    if (newPassword.isEmpty())
        return QStringLiteral("请输入新密码");
    // Length is counted in UTF-16 units: "abcde" (5) is refused, lengths 6 through 16 pass, and a
    // character outside the Basic Multilingual Plane counts as two.
    if (newPassword.size() < kMinLength || newPassword.size() > kMaxLength)
        return QStringLiteral("新密码长度应为%1-%2位").arg(kMinLength).arg(kMaxLength);
    if (hasSpace(newPassword))
        return QStringLiteral("新密码不能包含空格");
    if (repeatedPassword != newPassword)
        return QStringLiteral("两次输入的新密码不一致");
    // Reached only when both new fields agree, so a mismatch hint always wins over the same-as-old
    // hint.
    if (newPassword == oldPassword)
        return QStringLiteral("新密码不能与原密码相同");
    return QString();
}

} // namespace PasswordRule

PasswordRules::PasswordRules(QObject *parent)
    : QObject(parent)
{
}

void PasswordRules::registerQmlType()
{
    qmlRegisterSingletonType<PasswordRules>("PasswordRules", 1, 0, "PasswordRules",
                                            [](QQmlEngine *, QJSEngine *) -> QObject * { return new PasswordRules; });
}

QString PasswordRules::refusal(const QString &oldPassword, const QString &newPassword,
                               const QString &repeatedPassword) const
{
    return PasswordRule::refusal(oldPassword, newPassword, repeatedPassword);
}
