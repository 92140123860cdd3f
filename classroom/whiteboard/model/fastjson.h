#pragma once

#include "trailcommands.h"

#include <QString>

#include <functional>

// Fast readers for the command texts on the whiteboard's hot paths (a
// received stroke, a page replay, a synchronisation of a whole lesson),
// built on RapidJSON's streaming parser. Each one reads UTF-8 and gives the
// same result as reading the text with QJsonDocument, or declines (returns
// false) and leaves the text to QJsonDocument: malformed text, a NUL byte,
// lone surrogate escapes, numbers out of range, nesting deeper than 1000, a
// key repeated within one object of the first four levels.
namespace FastJson {

// The top-level "domain" and "command" of a JSON object (empty when missing
// or not strings).
struct Head
{
    QString domain;
    QString command;
};
bool readHead(const char *utf8, int size, Head *head);
// The same for plain texts only (ASCII, no escapes, numbers of up to 15
// digits without exponent, no repeated keys, shallow nesting), in one pass;
// declines any other text, well-formed or not. readHead tries it first.
bool readPlainHead(const char *utf8, int size, Head *head);

// TrailCommands::parseDrawCommand of a well-formed text.
bool readDrawCommand(const char *utf8, int size, TrailCommands::DrawCommand *command);

// The top-level domain and command of a server answer, its "content"/"state"
// (as JsonText::field reads it), and the strings of its array
// "content"/"commands" handed to entry in order (an entry that is not a
// string is handed as a null QString). Reads utf8 in place (its
// strings are decoded where they stand, so the entries cost no second copy
// of the message). Returns false, having handed nothing, when declining.
bool readSynchronize(QByteArray *utf8, Head *head, QString *state,
                     const std::function<void(const QString &entry)> &entry);
// The same, handing each entry also as its decoded UTF-8 bytes inside utf8
// (null for an entry that is not a string), valid during the call.
bool readSynchronizeUtf8(QByteArray *utf8, Head *head, QString *state,
                         const std::function<void(const QString &entry, const char *entryUtf8, int entrySize)> &entry);

} // namespace FastJson
