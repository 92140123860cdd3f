/*
 * Checks names that come from a server and keeps paths within a folder. fromServer accepts only
 * short names made of ASCII letters, digits, '-', '_' and '.'. pathInside joins such a name to a
 * folder and checks that the result stays directly in it.
 */
#include "safefilename.h"

#include <QDir>
#include <QFileInfo>

namespace SafeFileName {

namespace {

bool plainCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_'
           || u == '.';
}

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString fromServer(const QString &value)
{
    // A leading dot rules out ".", ".." and hidden files.
    if (value.isEmpty() || value.size() > kMaxLength || value.startsWith(QLatin1Char('.')))
        return QString();
    for (const QChar c : value) {
        if (!plainCharacter(c))
            return QString();
    }
    return value;
}

bool isInside(const QString &folder, const QString &path)
{
    const QString dir = cleanAbsolute(folder);
    const QString target = cleanAbsolute(path);
    if (target == dir)
        return true;
    // The trailing '/' stops "/a/bc" from counting as inside "/a/b".
    const QString prefix = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    return target.startsWith(prefix);
}

QString pathInside(const QString &folder, const QString &name)
{
    if (fromServer(name).isEmpty())
        return QString();
    const QString dir = cleanAbsolute(folder);
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + name);
    if (QFileInfo(path).absolutePath() != dir)
        return QString();
    return path;
}

} // namespace SafeFileName
