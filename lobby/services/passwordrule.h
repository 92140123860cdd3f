#pragma once

#include <QObject>
#include <QString>

// What a new password must be before the password change asks the service:
// the lengths and the hints for input that cannot be sent. The service itself
// judges the old password.
namespace PasswordRule {

constexpr int kMinLength = 6;
constexpr int kMaxLength = 16;

// The hint for input that cannot be sent, or "" when it may be.
QString refusal(const QString &oldPassword, const QString &newPassword, const QString &repeatedPassword);

} // namespace PasswordRule

// The password change screen's rule for QML (singleton "PasswordRules" 1.0).
class PasswordRules : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int minLength READ minLength CONSTANT)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
public:
    explicit PasswordRules(QObject *parent = nullptr);

    // Registers the singleton "PasswordRules" 1.0.
    static void registerQmlType();

    int minLength() const { return PasswordRule::kMinLength; }
    int maxLength() const { return PasswordRule::kMaxLength; }
    Q_INVOKABLE QString refusal(const QString &oldPassword, const QString &newPassword,
                                const QString &repeatedPassword) const;
};
