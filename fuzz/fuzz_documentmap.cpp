// DocumentMap::excuteMsg: a sequence of commands (one per line) applied to
// one page model. After every command the shown document must exist and the
// shown page must be one of its pages.

#include "fuzzsupport.h"
#include "whiteboard/model/documentmap.h"

namespace {

void checkState(const DocumentMap &map)
{
    if (!map.documentIds().contains(map.currentDocId()))
        abort();
    if (map.pageCount() < 1 || !map.hasCurrentPage())
        abort();
    for (const QString &docId : map.documentIds()) {
        if (map.pages(docId).isEmpty())
            abort();
        const int cursor = map.cursorPage(docId);
        if (cursor < 0 || cursor >= qMax(2, map.pages(docId).size()))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DocumentMap map;
    const QStringList commands = FuzzSupport::lines(data, size);
    int step = 0;
    for (const QString &command : commands) {
        // Lines starting with '!' drive the owner's side: start of class,
        // flags and local page switches.
        if (command.startsWith(QLatin1Char('!'))) {
            const QString action = command.mid(1);
            if (action == QLatin1String("start"))
                map.startClass();
            else if (action == QLatin1String("synced"))
                map.setInitialSyncDone(!map.initialSyncDone());
            else if (action == QLatin1String("sync"))
                map.setSynchronising(!map.synchronising());
            else
                map.goPageLocally(action.toInt());
        } else {
            const QString sender = (step++ % 2) ? QStringLiteral("1001") : QStringLiteral("2002");
            map.excuteMsg(map.prepareLocalCommand(command), sender);
        }
        checkState(map);
        map.currentPage();
        map.currentPageIsCourseware();
        map.currentColumn(nullptr, nullptr);
    }
    return 0;
}
