#pragma once

// Shared pieces of the libFuzzer harnesses: one application object for the
// whole run (offscreen, test-mode standard paths), quiet logging and the
// conversions of a fuzz input into texts.

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace FuzzSupport {

// The parsers log every rejected input; printing thousands of lines a second
// would dominate the run. QIRO_FUZZ_VERBOSE=1 keeps the log.
inline void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(message));
        abort();
    }
}

// gui: a QGuiApplication (images, fonts, painters) instead of a
// QCoreApplication.
inline void initialize(int *argc, char ***argv, bool gui)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIntValue("QIRO_FUZZ_VERBOSE") == 0)
        qInstallMessageHandler(quietHandler);
    // The application object lives for the whole run.
    if (gui)
        new QGuiApplication(*argc, *argv);
    else
        new QCoreApplication(*argc, *argv);
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
}

// One command or line per input line; empty lines are skipped.
inline QStringList lines(const uint8_t *data, size_t size)
{
    return text(data, size).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace FuzzSupport
