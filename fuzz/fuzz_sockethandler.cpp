// SocketHandler::readMessage: received lines (one per input line) handled by
// an offline handler, as the transport would deliver them. "changeCmd" lines
// are skipped: their "server" form opens a link to the address they carry.
// Run it without a network (unshare -rn) all the same.

#include "connection/linktimings.h"
#include "connection/messageformat.h"
#include "connection/sockethandler.h"
#include "fuzzsupport.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"

#include <QTemporaryDir>

namespace {
QTemporaryDir *settingsDir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, true);
    settingsDir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StudentData student(settingsDir->path());
    student.m_lessonId = QStringLiteral("2002");
    student.m_selfUser.id = QStringLiteral("1001");
    student.m_selfUser.type = QStringLiteral("A");
    student.m_teacher.id = QStringLiteral("3003");
    Student other;
    other.id = QStringLiteral("1002");
    other.type = QStringLiteral("B");
    student.m_students.append(student.m_selfUser);
    student.m_students.append(other);
    TemporaryParameter params;
    SocketHandler handler(&student, &params, LinkTimings(), false, false);
    for (const QString &line : FuzzSupport::lines(data, size)) {
        const MessageFormat::Envelope envelope = MessageFormat::splitEnvelope(line);
        if (MessageFormat::parseBody(envelope.body).command.contains(QLatin1String("changeCmd")))
            continue;
        handler.readMessage(line);
        const DocumentMap &map = handler.documents();
        if (!map.documentIds().contains(map.currentDocId()) || !map.hasCurrentPage())
            abort();
    }
    return 0;
}
