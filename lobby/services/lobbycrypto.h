#pragma once

#include "descipher.h"

#include <QByteArray>
#include <QString>

// Reading the answer of the HTTP-DNS look-up of the classroom server.
namespace LobbyCrypto {

// The address in an HTTP-DNS answer: hexadecimal cipher text whose plain text
// is "<ip>;<ip>...,<ttl>". Takes the text before the first "," and of that
// the part before the first ";". Padding and other control characters are
// removed; an answer that is not hexadecimal or holds no address gives "".
QString resolvedAddress(const QByteArray &hexAnswer, const QByteArray &key = DesCipher::kDnsKey);

} // namespace LobbyCrypto
