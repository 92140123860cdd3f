/*
 * Answers --help and --version before a program starts: answer() scans argv for the first such
 * option, prints its text ending in a line feed, and returns 0, or returns -1 when none is found.
 */
#include "programinfo.h"

#include "qiroversion.h"

#include <cstdio>
#include <cstring>

namespace ProgramInfo {

QString version()
{
    return QStringLiteral(QIRO_VERSION_TEXT);
}

QString versionLine(const QString &name)
{
    return name + QLatin1Char(' ') + version();
}

int answer(int argc, char *argv[], const QString &name, const QString &help)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        QString text;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
            text = help;
        else if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0)
            text = versionLine(name);
        else
            continue;
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        std::fputs(text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return 0;
    }
    return -1;
}

} // namespace ProgramInfo
