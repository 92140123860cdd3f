/*
 * Takes the first address out of an encrypted hex HTTP-DNS answer, refusing malformed hex before
 * DesCipher::decrypt() ever sees it.
 */
#include "lobbycrypto.h"

#include <QRegularExpression>

#include <cctype>

namespace LobbyCrypto {

QString resolvedAddress(const QByteArray &hexAnswer, const QByteArray &key)
{
    const QByteArray trimmed = hexAnswer.trimmed();
    for (char c : trimmed) {
        if (!isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    // An odd digit count such as "abc" cannot form whole bytes, so it is refused rather than
    // decrypted.
    if (trimmed.isEmpty() || trimmed.size() % 2 != 0)
        return {};
    QString text = DesCipher::decrypt(QByteArray::fromHex(trimmed), key);
    text = text.section(QLatin1Char(','), 0, 0).section(QLatin1Char(';'), 0, 0);
    // An answer without "," or ";" still ends in its padding bytes.
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    text.remove(control);
    return text.trimmed();
}

} // namespace LobbyCrypto
