#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// How the classroom reads and writes values inside command texts. Values are
// texts on the wire; peers sometimes send numbers, which read as their
// decimal text so that ids and indices still match.
namespace JsonText {

// "12" for 12, "0.5" for 0.5, the text itself for a string, "" otherwise.
QString text(const QJsonValue &value);
QString field(const QJsonObject &object, const char *key);

// A size, offset or rate; anything that is no finite number reads as 0.
double number(const QJsonValue &value);
// The same for a text; ok (when given) tells whether it was a finite number.
double number(const QString &text, bool *ok = nullptr);

// The text as it may stand between the quotes of a JSON string: quotes,
// backslashes and control characters escaped. Texts without them come back
// unchanged, so ordinary command texts stay byte for byte as they were.
QString escaped(const QString &text);

} // namespace JsonText
