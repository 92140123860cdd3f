#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// A stand-in for an outside program the lobby starts ("player", "tutorlive"):
// a shell script that writes its arguments, one per line, to "<path>.args"
// (complete once the file is there).
namespace StandInProgram {

inline bool write(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.args.part\"\nmv \"$0.args.part\" \"$0.args\"\n");
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The arguments of the last start; empty until the program ran.
inline QStringList arguments(const QString &path)
{
    QFile file(path + QStringLiteral(".args"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace StandInProgram
