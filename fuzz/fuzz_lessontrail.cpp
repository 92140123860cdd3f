// LessonTrail::convert: the recorded whiteboard file downloaded from the web
// service. Whatever the file holds, the result must be one valid synchronize
// message with one entry per command line, and replaying it onto a fresh
// connection handler's pages must not fail.

#include "connection/linktimings.h"
#include "connection/sockethandler.h"
#include "exercises/lessontrail.h"
#include "fuzzsupport.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {
QTemporaryDir *settingsDir = nullptr;
StudentData *launch = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    settingsDir = new QTemporaryDir;
    launch = new StudentData(settingsDir->path());
    launch->m_selfUser.id = QStringLiteral("1001");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const LessonTrail::Conversion c = LessonTrail::convert(FuzzSupport::bytes(data, size));
    const QByteArray head(LessonTrail::kSynchronizeHead);
    if (!c.text.startsWith(head) || !c.text.endsWith("]}}"))
        abort();
    const int body = head.indexOf("#{\"domain\"") + 1;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(c.text.mid(body), &error);
    if (!document.isObject())
        abort();
    const QJsonArray commands = document.object().value(QLatin1String("content")).toObject().value(QLatin1String("commands")).toArray();
    if (commands.size() != c.commands)
        abort();
    for (const QJsonValue &entry : commands)
        if (!entry.isString() || !entry.toString().contains(QLatin1String("domain")))
            abort();

    TemporaryParameter params;
    SocketHandler handler(launch, &params, LinkTimings(), false, false);
    handler.replayHistory(QString::fromUtf8(c.text));
    if (handler.documents().hasCurrentPage()
        && (handler.documents().currentPageIndex() < 0 || handler.documents().currentPageIndex() >= handler.documents().pageCount()))
        abort();
    return 0;
}
