#pragma once

#include <QMap>
#include <QString>

// How one web-service request is signed, and the check the sandbox applies
// to it: which parameters take part, upper- or lower-case MD5, and the bytes
// the digest is taken over.
struct SigningRule
{
    enum class Source {
        None,         // nothing to sign
        Query,        // the URL's query parameters
        Form,         // form fields of a multipart or urlencoded body
        CommonParams, // the "Common-Params" header of a JSON request
    };
    enum class Digest { None, Upper, Lower };
    enum class Encoding { Utf8, Latin1, Utf8OrLatin1 };

    Source source = Source::None;
    Digest digest = Digest::None;
    Encoding encoding = Encoding::Utf8;
    bool tokenRequired = false;

    static SigningRule unsigned_(Source source = Source::Form);
    static SigningRule form(Digest digest, bool tokenRequired = true, Encoding encoding = Encoding::Utf8);
    static SigningRule query(Digest digest, Encoding encoding, bool tokenRequired = true);
};

// The service's side of the signing rule, written apart from the programs'
// own signing code so that a mistake shared by both cannot pass unseen: the
// parameters sorted by key (UTF-16 code units, case-sensitive), each as
// key=value with nothing escaped, joined by "&"; the signature is the MD5
// digest of that text's bytes in hexadecimal. No secret takes part.
namespace SandboxSigning {

QString paramText(const QMap<QString, QString> &params);
QString md5Hex(const QByteArray &bytes); // lower-case

} // namespace SandboxSigning

namespace SigningCheck {

using Params = QMap<QString, QString>;

// The digest the rule expects for these parameters ("sign" itself excluded).
QString expectedSign(SigningRule::Digest digest, const QByteArray &textBytes);
// The bytes the rule hashes, in the given encoding.
QByteArray textBytes(const Params &params, SigningRule::Encoding encoding, bool latin1);

struct Result
{
    bool ok = false;
    QString expected; // the first acceptable signature, for the log
};
// True when "sign" is present and matches the rule; the comparison is exact
// (case included), because the clients are specified to one case per request.
Result verify(const Params &params, const SigningRule &rule);

} // namespace SigningCheck
