/*
 * Reads orders from a file descriptor, carries each one out against the sandbox and answers it.
 * listen wraps the descriptor in a read notifier. onReadable gathers the bytes into whole lines
 * and passes each line to execute, which drives the classroom server, the demo data and the media
 * relay. Each answer goes out through answered as one "CONTROL <order> <answer>" line. execute can
 * also be called directly, without listen.
 */
#include "sandboxcontrol.h"

#include "sandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <unistd.h>

namespace {

// Non-arrays go through toObject, which yields an empty object for anything else, so the answer is
// then "{}"; Compact keeps each answer on one line.
QString compact(const QJsonValue &value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

} // namespace

SandboxControl::SandboxControl(Sandbox *sandbox, QObject *parent)
    : QObject(parent)
    , m_sandbox(sandbox)
{
}

void SandboxControl::listen(int fd)
{
    m_fd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SandboxControl::onReadable);
}

void SandboxControl::onReadable()
{
    char chunk[4096];
    const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
    // Zero means end of input and a negative value means a read error. Both disable the notifier,
    // which would otherwise keep reporting a descriptor that has nothing more to give.
    if (got <= 0) {
        // End of input: no more orders.
        m_notifier->setEnabled(false);
        return;
    }
    m_buffer.append(chunk, int(got));
    int end;
    // Only complete lines are handled; a partial tail stays in m_buffer for the next read, e.g.
    // "members\nhist" answers members and keeps "hist".
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
        m_buffer.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        // The prefix repeats the order word, the first space-separated field of the trimmed line,
        // so a test can match each answer to its order.
        emit answered(QStringLiteral("CONTROL ") + line.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + execute(line));
    }
    // Checked after all complete lines are removed, so what remains holds no newline; past 64 KiB
    // it is dropped.
    if (m_buffer.size() > 65536)
        m_buffer.clear(); // a line this long is no order
}

QString SandboxControl::execute(const QString &line)
{
    // SkipEmptyParts makes repeated spaces harmless: "move  u  a  1" still yields four words.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("error empty");
    const QString order = words.first();
    // The second word, or the demo lesson's id when there is none; orders whose second word is
    // something else simply leave this unused.
    const QString lesson = words.value(1, m_sandbox->data()->demoLesson().lessonId);
    ClassroomServer *room = m_sandbox->classroom();

    if (order == QLatin1String("start-class")) {
        room->startClass(lesson, m_sandbox->data()->teacher().teacherId);
        return QStringLiteral("ok");
    }
    // Sent as the teacher, with the same body the classroom sends to end a lesson.
    if (order == QLatin1String("finish-class")) {
        room->pushCommand(lesson, QStringLiteral(R"({"command":"finishClass","domain":"control"})"),
                          m_sandbox->data()->teacher().teacherId);
        return QStringLiteral("ok");
    }
    // Wrong word counts fall through to "error unknown order"; the answer is the number
    // orderSupplier returns.
    if (order == QLatin1String("supplier") && words.size() == 2)
        return QString::number(room->orderSupplier(words.at(1)));
    if (order == QLatin1String("move") && words.size() == 4)
        return room->orderMove(words.at(1), words.at(2), quint16(words.at(3).toUInt())) ? QStringLiteral("ok")
                                                                                         : QStringLiteral("error no link");
    if (order == QLatin1String("history")) {
        QJsonArray entries;
        // A lesson without a room answers "[]" rather than an error.
        if (const RoomState *state = room->room(lesson)) {
            for (const RoomState::Entry &e : state->history())
                entries.append(QJsonObject{{QStringLiteral("sender"), e.sender}, {QStringLiteral("body"), e.body}});
        }
        return compact(entries);
    }
    if (order == QLatin1String("members"))
        return compact(QJsonArray::fromStringList(room->members(lesson)));
    // "media-from <uid>": how many media datagrams that uid sent to the relay.
    if (order == QLatin1String("media-from") && words.size() == 2)
        return QString::number(m_sandbox->mediaRelay()->mediaFrom(words.at(1).toUInt()));
    // Room names become keys, and uids are written as strings.
    if (order == QLatin1String("relay")) {
        QJsonObject rooms;
        for (const QByteArray &name : m_sandbox->mediaRelay()->rooms()) {
            QJsonArray uids;
            for (quint32 uid : m_sandbox->mediaRelay()->members(name))
                uids.append(QString::number(uid));
            rooms.insert(QString::fromUtf8(name), uids);
        }
        return compact(rooms);
    }
    return QStringLiteral("error unknown order");
}
