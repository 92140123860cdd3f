/*
 * Shows modal information and error boxes in an interactive widget application and otherwise logs
 * title and text, so headless runs never wait on a box.
 */
#include "usernotice.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>

namespace {

bool canAsk()
{
    // The cast fails for a plain QCoreApplication or QGuiApplication, where QMessageBox cannot be
    // shown.
    return qobject_cast<QApplication *>(QCoreApplication::instance())
           && QGuiApplication::platformName() != QLatin1String("offscreen")
           && QGuiApplication::platformName() != QLatin1String("minimal");
}

} // namespace

namespace UserNotice {

QString productName()
{
    return QStringLiteral("学生端");
}

void information(const QString &title, const QString &text)
{
    if (canAsk())
        QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
    else
        qDebug().noquote() << "UserNotice::information" << title << text;
}

void critical(const QString &title, const QString &text)
{
    if (canAsk())
        QMessageBox::critical(nullptr, title, text);
    else
        qDebug().noquote() << "UserNotice::critical" << title << text;
}

} // namespace UserNotice
