// The launch-file writers and the replay helpers with inputs from the
// service: the first line is a JSON object (the enter answer, also used as
// the lesson of the list), the following lines are the account values.

#include "fuzzsupport.h"
#include "services/lessonlaunch.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

namespace {

// The failing check is named on stderr before the abort, so the crash report says which rule
// broke.
[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "fuzz_lessonlaunch: %s\n", what);
    abort();
}

// Both documents of a launch file: exactly one "###", each side a JSON object.
QJsonObject userDocument(const QByteArray &file, const QJsonObject &answer)
{
    // A live value that itself holds "###" would raise the count above one and make the split
    // ambiguous.
    if (file.count("###") != 1)
        fail("live file: separator count");
    // The left side is the lesson answer; the user document starts at split + 3, just past the
    // three separator characters.
    const int split = file.indexOf("###");
    // A left half that does not parse as an object reads as an empty object, so it passes only
    // when answer is empty too.
    if (QJsonDocument::fromJson(file.left(split)).object() != answer)
        fail("live file: lesson answer changed");
    const QJsonDocument user = QJsonDocument::fromJson(file.mid(split + 3));
    if (!user.isObject())
        fail("live file: user document");
    return user.object();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Invalid or non-object JSON on the first line yields an empty object, so the writers still
    // run, with an empty answer.
    const QJsonObject answer = QJsonDocument::fromJson(lines.value(0).toUtf8()).object();
    // lines.value(i) returns an empty QString past the end, so inputs with few lines give empty
    // values.
    const auto value = [&lines](int i) { return lines.value(i); };

    LessonLaunch::LiveValues live;
    live.address = value(1);
    live.token = value(2);
    live.userName = value(3);
    live.location = value(4);
    live.md5Pwd = value(5);
    // size % 100 gives a second argument that follows the input length, e.g. 205 bytes gives 5.
    live.id = LessonLaunch::listenerId(value(6), int(size % 100));
    const QJsonObject user = userDocument(LessonLaunch::liveLaunchFile(answer, live), answer);
    // Escaping inside the writer must not alter the values, e.g. a user name holding a quote or a
    // backslash.
    if (user.value(QLatin1String("userName")).toString() != live.userName
        || user.value(QLatin1String("MD5Pwd")).toString() != live.md5Pwd)
        fail("live file: values changed");

    LessonLaunch::CoursewareValues course;
    course.password = value(5);
    course.userName = value(3);
    course.token = value(2);
    course.userId = value(6);
    course.lessonId = value(7);
    course.lessonStatus = value(8);
    course.deviceInfo = value(9);
    course.address = value(1);
    // An odd input length sets miniClass.
    course.miniClass = size % 2;
    const QByteArray courseware = LessonLaunch::coursewareLaunchText(course).toUtf8();
    const int split = courseware.indexOf("###");
    // Because of the || order, left(split) is read only after the count is exactly one, so split
    // is never -1 there.
    if (courseware.count("###") != 1 || !QJsonDocument::fromJson(courseware.left(split)).isObject())
        fail("courseware file: separator or lesson document");
    const QJsonObject courseUser = QJsonDocument::fromJson(courseware.mid(split + 3)).object();
    if (courseUser.value(QLatin1String("userName")).toString() != course.userName
        || courseUser.value(QLatin1String("MD5Pwd")).toString() != course.password)
        fail("courseware file: values changed");

    LessonLaunch::replayDateFolder(answer.value(QLatin1String("startTime")).toString(), value(7));
    // The argument list must have ten entries whatever the answer and the values hold.
    const QStringList args = LessonLaunch::playerArguments(answer, value(1), value(2), value(3), value(4), value(5), value(6));
    if (args.size() != 10)
        fail("player arguments");
    return 0;
}
