/*
 * Builds the parts of a daily log line from a Qt message: lineFor picks a layout by message type,
 * fileName names one day's file, timeStamp gives each line's prefix. None of them keeps state.
 */
#include "logformat.h"

#include <QDateTime>

namespace LogFormat {

std::optional<QString> lineFor(QtMsgType type, const char *file, int line,
                               const char *function, const QString &message)
{
    const QString fileText = QString::fromUtf8(file ? file : "");
    const QString functionText = QString::fromUtf8(function ? function : "");
    const QString lineText = QString::number(line);
    // Info, critical and fatal share one layout, e.g. "Info: ready  main.cpp  42  main".
    const auto leveled = [&](const char *level) {
        return QStringLiteral("%1: %2  %3  %4  %5")
            .arg(QLatin1String(level), message, fileText, lineText, functionText);
    };
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("%1, %2, Line: %3, Content: %4").arg(fileText, functionText, lineText, message);
    case QtInfoMsg:
        return leveled("Info");
    case QtCriticalMsg:
        return leveled("Critical");
    case QtFatalMsg:
        return leveled("Fatal");
    case QtWarningMsg:
        break;
    }
    return std::nullopt;
}

QString fileName(const QString &programFileName, const QDate &date)
{
    // Text before the first dot: "app.bin" gives "app", and a name without a dot stays whole.
    const QString base = programFileName.section(QLatin1Char('.'), 0, 0);
    return QStringLiteral("%1_%2.log").arg(base, date.toString(QStringLiteral("yyyy-MM-dd")));
}

QString timeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace LogFormat
