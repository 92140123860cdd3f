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
