#pragma once

#include <QByteArray>
#include <QString>

// DES in ECB mode through OpenSSL libcrypto, as the HTTP-DNS look-up of the
// classroom server uses it (the lobby asks, the sandbox's resolver answers).
namespace DesCipher {

// The fixed key of the HTTP-DNS look-up.
inline constexpr const char *kDnsKey = "Z-MKv4T6";

// The UTF-8 bytes of text encrypted with PKCS#5 padding (a whole block of
// eights when the length is a multiple of 8), as lower-case hexadecimal.
// The first 8 bytes of key are used, zero bytes after a shorter key.
QString encryptHex(const QString &text, const QByteArray &key = kDnsKey);
// Decrypts every whole 8-byte block of cipher (a trailing partial block is
// dropped) and reads the result as UTF-8; the padding stays in the text.
QString decrypt(const QByteArray &cipher, const QByteArray &key = kDnsKey);

} // namespace DesCipher
