// The cloud-class and lesson-resource answers of the web service: the plan
// list, the mini lesson's "miniCourware.ini", and the courseware, media and
// emoticon lists, with the texts built from what they yield.

#include "exercises/lessonplans.h"
#include "fuzzsupport.h"
#include "services/lessonresources.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);

    // Both readers parse the same bytes into a PlanList, and each reading goes through the same
    // checks.
    for (const LessonPlans::PlanList &plans : {LessonPlans::readPlanList(bytes), LessonPlans::readMiniPlans(bytes)}) {
        // A reading that fails must carry no data, items or images.
        if (!plans.ok && (!plans.data.isEmpty() || !plans.items.isEmpty() || !plans.images.isEmpty()))
            abort();
        for (auto it = plans.items.cbegin(); it != plans.items.cend(); ++it) {
            const LessonPlans::HandoutMenu menu = LessonPlans::handoutMenu(it.value(), QStringLiteral("1"), it.key(), QStringLiteral("n"));
            if (menu.menu.size() != it.value().size())
                abort();
        }
        for (auto it = plans.images.cbegin(); it != plans.images.cend(); ++it)
            if (!QJsonDocument::fromJson(LessonPlans::coursewareCommand(it.key(), it.value()).toUtf8()).isObject())
                abort();
    }

    const LessonResources::CoursewareList courseware = LessonResources::readCoursewareList(bytes);
    // There can be at most one child list per name.
    if (courseware.children.size() > courseware.names.size())
        abort();
    // A name with no id or children is passed their default (empty) values.
    for (const QString &name : courseware.names)
        LessonResources::coursewareAnnouncement(QStringLiteral("h"), QStringLiteral("1"), courseware.ids.value(name),
                                                QStringLiteral("1"), courseware.children.value(name));
    const LessonResources::MediaList media = LessonResources::readMediaList(bytes);
    for (auto it = media.pageMedia.cbegin(); it != media.pageMedia.cend(); ++it)
        LessonResources::mediaFileList(media, it.key(), 1);
    const LessonResources::Emoticons emoticons = LessonResources::readEmoticons(bytes);
    // i runs from -1 to groups.size() inclusive, so groupUrls also gets one index below and one
    // above the valid range.
    for (int i = -1; i <= emoticons.groups.size(); ++i)
        LessonResources::groupUrls(emoticons, i);
    return 0;
}
