#pragma once

#include <QByteArray>
#include <QString>

// The lobby's small ciphers: DES (ECB, PKCS#5 padding on encryption) with the
// fixed key of the HTTP-DNS look-up, and the reading of a resolver answer.
namespace LobbyCrypto {

inline constexpr const char *kDesKey = "Z-MKv4T6";

// The UTF-8 bytes of text encrypted, as lower-case hexadecimal. 16 bytes give
// 48 digits (two blocks and a full padding block), 5 bytes give 16.
QString desEncryptHex(const QString &text, const QByteArray &key = kDesKey);
// Decrypts every whole 8-byte block of cipher (a trailing partial block is
// dropped) and reads the result as UTF-8; the padding stays in the text.
QString desDecryptHex(const QByteArray &cipher, const QByteArray &key = kDesKey);

// The address in an HTTP-DNS answer: hexadecimal cipher text whose plain text
// is "<ip>;<ip>...,<ttl>". Takes the text before the first "," and of that
// the part before the first ";". Padding and other control characters are
// removed; an answer that is not hexadecimal or holds no address gives "".
QString resolvedAddress(const QByteArray &hexAnswer, const QByteArray &key = kDesKey);

} // namespace LobbyCrypto
