#include "lessontrail.h"

#include "whiteboard/model/jsontext.h"

#include <QStringList>

#include <limits>

namespace LessonTrail {

const char kSynchronizeHead[] =
    "16#{10002487:1522720677947}#{\"domain\":\"server\",\"command\":\"synchronize\",\"content\":{\"state\":\"complete\",\"commands\":[";

namespace {

// A line as the text of a JSON string: backslashes and quotes escaped once,
// control characters (a Windows line end's "\r" above all) escaped or dropped
// so that one odd line cannot spoil the whole message.
QString escaped(QString line)
{
    // A Windows line end's "\r" is dropped; the rest as in every command text.
    return JsonText::escaped(line.remove(QLatin1Char('\r')));
}

} // namespace

Conversion convert(const QByteArray &file)
{
    Conversion result;
    QByteArray text(kSynchronizeHead);
    // Escaping adds a few bytes per quote: one allocation for most files.
    text.reserve(int(qMin<qint64>(qint64(file.size()) * 5 / 4 + 1024, std::numeric_limits<int>::max() / 2)));
    const QStringList lines = QString::fromUtf8(file).split(QLatin1Char('\n'));
    bool first = true;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.contains(QLatin1String("domain"))) {
            if (!first)
                text += ',';
            first = false;
            text += '"' + QByteArray::number(i) + '#' + escaped(line).toUtf8() + '"';
            ++result.commands;
        } else if (line.contains(QLatin1String("version:2.3.2"))) {
            result.version = VersionMark::Old;
        } else if (line.contains(QLatin1String("version:3.10.19"))) {
            result.version = VersionMark::Current;
        }
    }
    text += "]}}";
    result.text = text;
    return result;
}

} // namespace LessonTrail
