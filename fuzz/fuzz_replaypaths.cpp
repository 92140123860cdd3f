// The replay path building with names from the service: the first line is
// the lesson's start time, the second its lesson id, every further line a
// recording number. Whatever they hold, a folder or file that is built lies
// inside the Qiro folder (the replay folder inside it, a file directly inside
// the replay folder), and a name is accepted only as itself.

#include "fuzzsupport.h"
#include "safefilename.h"
#include "services/lessonlaunch.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

namespace {

[[noreturn]] void fail(const char *what, const QString &path)
{
    fprintf(stderr, "fuzz_replaypaths: %s: %s\n", what, qPrintable(path));
    abort();
}

const QString kQiro = QStringLiteral("/home/student/Documents/Qiro/");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = FuzzSupport::text(data, size).split(QLatin1Char('\n'));
    const QString dir = LessonLaunch::replayDirectory(kQiro, lines.value(0), lines.value(1));
    if (!dir.isEmpty()) {
        if (!dir.startsWith(kQiro) || dir.contains(QLatin1String("/../")) || dir.contains(QLatin1String("/./"))
            || QDir::cleanPath(dir) + QLatin1Char('/') != dir || dir.count(QLatin1Char('/')) != kQiro.count(QLatin1Char('/')) + 2)
            fail("replay folder outside the Qiro folder", dir);
        if (!SafeFileName::isInside(kQiro, dir))
            fail("inside check disagrees", dir);
    }
    const QString folder = dir.isEmpty() ? kQiro + QStringLiteral("202612/300101/") : dir;
    for (int i = 2; i < lines.size(); ++i) {
        const QString number = lines.at(i);
        const QString name = SafeFileName::fromServer(number);
        if (!name.isEmpty() && name != number)
            fail("a name was rewritten", number);
        for (const QString &suffix : {QStringLiteral(".encrypt"), QStringLiteral(".txt"), QStringLiteral(".mp3")}) {
            const QString path = LessonLaunch::replayFile(folder, number, suffix);
            if (path.isEmpty())
                continue;
            if (name.isEmpty())
                fail("an unsafe number built a path", number);
            if (path != folder + number + suffix)
                fail("the file is not directly inside the replay folder", path);
        }
    }
    return 0;
}
