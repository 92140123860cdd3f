#pragma once

#include <QString>

// Modal messages to the user. Where nobody can answer them (the offscreen
// platform of headless runs) the text goes to the log instead of blocking.
namespace UserNotice {

// The title of every message box of the student client.
QString productName();

void information(const QString &title, const QString &text);
void critical(const QString &title, const QString &text);

} // namespace UserNotice
