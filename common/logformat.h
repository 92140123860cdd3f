#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <optional>

// Pure formatting rules of the daily log.
namespace LogFormat {

// The line text for one Qt message, without the time stamp; nothing for
// warnings (they reach only standard output). Messages are kept as UTF-8.
std::optional<QString> lineFor(QtMsgType type, const char *file, int line,
                               const char *function, const QString &message);

// "%1_%2.log": the program file name up to its first ".", and the date.
QString fileName(const QString &programFileName, const QDate &date);

// The time stamp written before every line.
QString timeStamp();

} // namespace LogFormat
