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

// The signature of params ("sign" itself excluded): MD5 of paramText in
// upper- or lower-case hexadecimal, over its UTF-8 bytes or, for the requests
// that carry their parameters in the URL, its Latin-1 bytes.
enum class Digest { Upper, Lower };
enum class TextBytes { Utf8, Latin1 };
QString signature(Params params, Digest digest = Digest::Upper, TextBytes bytes = TextBytes::Utf8);
// The current time as the services expect it: "yyyyMMddhhmmss".
QString timestamp();

} // namespace Signing

// ---- The signed text of form and query requests ---------------------------
namespace Signing {

// paramText + "&sign=" + signature(params) over the given bytes, upper case.
QString signedText(const Params &params, TextBytes bytes);

} // namespace Signing
