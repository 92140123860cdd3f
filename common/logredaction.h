#pragma once

#include <QString>

// Log lines never show a secret: the values of secret keys ("token",
// "password", "MD5Pwd", "X-AUTH-TOKEN" and the like, in query, form, JSON or
// header form) and every secret the program has met are shown as "***".
namespace LogRedaction {

// Remembers a secret value (a token, a password); later lines show it as
// "***" wherever it stands. Values shorter than four characters are ignored:
// they would hide ordinary words.
void addSecret(const QString &value);
// message with every secret replaced by "***".
QString redact(const QString &message);

} // namespace LogRedaction
