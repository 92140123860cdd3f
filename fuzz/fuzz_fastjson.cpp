// FastJson: the fast readers of stroke commands and synchronize answers. On
// every input they accept, their result must be what QJsonDocument reads.

#include "fuzzsupport.h"
#include "whiteboard/model/fastjson.h"
#include "whiteboard/model/jsontext.h"
#include "whiteboard/model/trailcommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// NaN never equals itself, so plain == would abort whenever both readers yield NaN for a width,
// angle or coordinate; here two NaNs count as the same.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// abort() makes the fuzzer record the input as a crash whenever a fast reader disagrees with the
// Qt reading.
void check(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(input, &error);
    // Qt's verdict counts only a document with no parse error and an object at the top. Every fast
    // reader that accepts the input must reach the same verdict.
    const bool qtObject = error.error == QJsonParseError::NoError && doc.isObject();
    const QJsonObject object = doc.object();

    FastJson::Head head;
    if (FastJson::readHead(input.constData(), input.size(), &head)) {
        check(qtObject);
        const QJsonValue domain = object.value(QLatin1String("domain"));
        const QJsonValue command = object.value(QLatin1String("command"));
        // A missing or non-string field must come back empty from the fast reader. QString()
        // compares equal to any empty string.
        check(head.domain == (domain.isString() ? domain.toString() : QString()));
        check(head.command == (command.isString() ? command.toString() : QString()));
    }

    TrailCommands::DrawCommand fast;
    if (FastJson::readDrawCommand(input.constData(), input.size(), &fast)) {
        check(qtObject);
        // The same bytes are read again through Qt, and every field of the result must match the
        // fast one.
        const TrailCommands::DrawCommand reference = TrailCommands::parseDrawCommandWithQt(input);
        check(fast.kind == reference.kind);
        check(fast.command == reference.command);
        check(fast.color == reference.color);
        check(fast.eraser == reference.eraser);
        check(same(fast.width, reference.width) && same(fast.angle, reference.angle));
        check(same(fast.rect.x(), reference.rect.x()) && same(fast.rect.y(), reference.rect.y()));
        check(same(fast.rect.width(), reference.rect.width()) && same(fast.rect.height(), reference.rect.height()));
        check(fast.points.size() == reference.points.size());
        for (int i = 0; i < fast.points.size(); ++i)
            check(same(fast.points.at(i).x(), reference.points.at(i).x()) && same(fast.points.at(i).y(), reference.points.at(i).y()));
    }

    // readSynchronize works on the buffer through a pointer, so it gets its own copy and input
    // stays const.
    QByteArray inPlace = input;
    QStringList entries;
    QString state;
    // The callback is handed each command entry in order, so entries can be compared index by
    // index with the Qt array.
    if (FastJson::readSynchronize(&inPlace, &head, &state, [&entries](const QString &e) { entries.append(e); })) {
        check(qtObject);
        const QJsonObject content = object.value(QLatin1String("content")).toObject();
        check(state == JsonText::field(content, "state"));
        const QJsonArray commands = content.value(QLatin1String("commands")).toArray();
        check(entries.size() == commands.size());
        for (int i = 0; i < entries.size(); ++i) {
            const QJsonValue v = commands.at(i);
            // A string entry must match its text and be non-null, even when it is "". A non-string
            // entry must come back as a null QString. For example, ["", 5] gives one empty
            // non-null entry and one null entry.
            check(v.isString() ? entries.at(i) == v.toString() && !entries.at(i).isNull() : entries.at(i).isNull());
        }
    }
    return 0;
}
