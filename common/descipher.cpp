/*
 * Wraps OpenSSL's single-block DES ECB call. A key schedule built from the first eight key bytes
 * is applied to each 8-byte block, with PKCS#5 padding added on encryption and left in place on
 * decryption.
 */
#include "descipher.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>

namespace DesCipher {

namespace {

DES_key_schedule schedule(const QByteArray &key)
{
    // Bytes past the key's end stay zero. The unchecked setter accepts any key without parity or
    // weak-key checks.
    DES_cblock block{};
    for (int i = 0; i < 8 && i < key.size(); ++i)
        block[i] = static_cast<unsigned char>(key.at(i));
    DES_key_schedule ks;
    DES_set_key_unchecked(&block, &ks);
    return ks;
}

void cryptBlock(const char *in, char *out, DES_key_schedule *ks, int mode)
{
    DES_cblock input;
    DES_cblock output;
    memcpy(input, in, 8);
    DES_ecb_encrypt(&input, &output, ks, mode);
    memcpy(out, output, 8);
}

} // namespace

QString encryptHex(const QString &text, const QByteArray &key)
{
    DES_key_schedule ks = schedule(key);
    QByteArray plain = text.toUtf8();
    // Example: 5 bytes get three bytes of 0x03 to reach 8; 16 bytes get a full block of eight
    // 0x08, giving 24.
    const int pad = 8 - plain.size() % 8; // 1..8
    plain.append(QByteArray(pad, char(pad)));
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    for (int i = 0; i < plain.size(); i += 8)
        cryptBlock(plain.constData() + i, cipher.data() + i, &ks, DES_ENCRYPT);
    return QString::fromLatin1(cipher.toHex());
}

QString decrypt(const QByteArray &cipher, const QByteArray &key)
{
    DES_key_schedule ks = schedule(key);
    // A 20-byte input decrypts 16 bytes; the last 4 are ignored.
    const int whole = cipher.size() / 8 * 8;
    QByteArray plain(whole, Qt::Uninitialized);
    for (int i = 0; i < whole; i += 8)
        cryptBlock(cipher.constData() + i, plain.data() + i, &ks, DES_DECRYPT);
    return QString::fromUtf8(plain);
}

} // namespace DesCipher
