#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Request signing shared by every signed request of both programs: the
// parameters in key order as key=value pairs joined by "&", and "sign" the
// MD5 digest of that text. No secret takes part.
namespace Signing {

using Params = QMap<QString, QString>; // QMap keeps the keys in order

QString paramText(const Params &params);
QString md5Hex(const QByteArray &bytes);           // lower-case hexadecimal
QString md5HexUpper(const QString &utf8Text);     // upper-case, of the UTF-8 bytes
// paramText + "&sign=" + upper-case MD5 of paramText.
QString signedText(const Params &params);
// The current time as the services expect it: "yyyyMMddhhmmss".
QString timestamp();

} // namespace Signing

// ---- Variants of the rule used by some services --------------------------
namespace Signing {

// Which bytes of the parameter text the digest is taken over: most services
// hash UTF-8, a few hash the Latin-1 bytes (they differ only for non-ASCII
// values such as a user name).
enum class TextEncoding { Utf8, Latin1 };

QByteArray textBytes(const QString &text, TextEncoding encoding);
// Upper-case MD5 of the text's bytes in the given encoding.
QString md5HexUpper(const QString &text, TextEncoding encoding);
// paramText + "&sign=" + upper-case MD5 of paramText in the given encoding.
QString signedText(const Params &params, TextEncoding encoding);

} // namespace Signing
