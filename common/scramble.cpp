#include "scramble.h"

namespace Scramble {

QByteArray defaultKey()
{
    return QByteArrayLiteral("Kp7tRw2Q");
}

QByteArray apply(const QByteArray &bytes, const QByteArray &key)
{
    // XOR-ing with each key character in turn equals one XOR with all of them folded.
    char folded = 0;
    for (char k : key)
        folded = char(folded ^ k);
    QByteArray out(bytes);
    char *data = out.data();
    for (int i = 0, n = out.size(); i < n; ++i)
        data[i] = char(data[i] ^ folded);
    return out;
}

} // namespace Scramble
