// LobbyCrypto::resolvedAddress: the HTTP-DNS resolver's answer (hexadecimal
// DES cipher text), and the DES decryption under it.

#include "descipher.h"
#include "fuzzsupport.h"
#include "services/lobbycrypto.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    const QString address = LobbyCrypto::resolvedAddress(input);
    // An address never carries the separators or control characters.
    for (const QChar c : address) {
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            abort();
    }
    // Raw cipher bytes: whole blocks only.
    if (DesCipher::decrypt(input).toUtf8().size() > input.size() / 8 * 8 * 3)
        abort();
    return 0;
}
