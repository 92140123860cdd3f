#include "signingrule.h"

#include <QtTest>

// The service's own check of signed requests, against digests worked out
// outside the programs (md5sum of the texts in the comments), so that it does
// not merely agree with the programs' signing code.
class TestSandboxSigning : public QObject
{
    Q_OBJECT

private slots:
    void signedText_data()
    {
        QTest::addColumn<SigningCheck::Params>("params");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("md5");
        // printf 'a=1&b=2' | md5sum
        QTest::newRow("key order") << SigningCheck::Params{{"b", "2"}, {"a", "1"}} << "a=1&b=2"
                                   << "ed04c91cf6f6ab5a01a31c0295c5da34";
        // Upper-case keys sort first (code units); empty values stay; "sign" takes no part.
        QTest::newRow("case and empty value") << SigningCheck::Params{{"a", "1"}, {"w", ""}, {"B", "x"}, {"b", "v"}, {"sign", "X"}}
                                              << "B=x&a=1&b=v&w=" << "07a010386def93db1ba5b4c3d4b7b00b";
        // "&" and "=" inside a value are neither escaped nor special: printf 'name=\xe4\xb8\xad&q=a&b=c'
        QTest::newRow("unescaped value") << SigningCheck::Params{{"q", "a&b=c"}, {"name", QString::fromUtf8("中")}}
                                         << QString::fromUtf8("name=中&q=a&b=c") << "dcb730c829e4dd1e8a969abdf062d0bf";
    }
    void signedText()
    {
        QFETCH(SigningCheck::Params, params);
        QFETCH(QString, text);
        QFETCH(QString, md5);
        SigningCheck::Params unsignedParams = params;
        unsignedParams.remove(QStringLiteral("sign"));
        QCOMPARE(SandboxSigning::paramText(unsignedParams), text);
        QCOMPARE(SigningCheck::textBytes(params, SigningRule::Encoding::Utf8, false), text.toUtf8());
        QCOMPARE(SigningCheck::expectedSign(SigningRule::Digest::Upper, text.toUtf8()), md5.toUpper());
        QCOMPARE(SigningCheck::expectedSign(SigningRule::Digest::Lower, text.toUtf8()), md5);

        // Only the digest in the rule's case passes.
        params.insert(QStringLiteral("sign"), md5.toUpper());
        QVERIFY(SigningCheck::verify(params, SigningRule::form(SigningRule::Digest::Upper)).ok);
        QVERIFY(!SigningCheck::verify(params, SigningRule::form(SigningRule::Digest::Lower)).ok);
        params.insert(QStringLiteral("sign"), md5);
        QVERIFY(SigningCheck::verify(params, SigningRule::form(SigningRule::Digest::Lower)).ok);
    }

    // Query-style requests hash Latin-1, the others UTF-8; "é" tells them apart.
    void textEncoding()
    {
        // printf 'name=\xe9' | md5sum
        SigningCheck::Params latin1{{"name", QString::fromUtf8("é")}, {"sign", "E318479459676B09559539AE4B179B07"}};
        // printf 'name=\xc3\xa9' | md5sum
        SigningCheck::Params utf8{{"name", QString::fromUtf8("é")}, {"sign", "29BA22A18F955728D0A0D97DA7998368"}};
        const auto rule = [](SigningRule::Encoding encoding) {
            return SigningRule::query(SigningRule::Digest::Upper, encoding);
        };
        QVERIFY(SigningCheck::verify(latin1, rule(SigningRule::Encoding::Latin1)).ok);
        QVERIFY(!SigningCheck::verify(latin1, rule(SigningRule::Encoding::Utf8)).ok);
        QVERIFY(SigningCheck::verify(utf8, rule(SigningRule::Encoding::Utf8)).ok);
        QVERIFY(!SigningCheck::verify(utf8, rule(SigningRule::Encoding::Latin1)).ok);
        QVERIFY(SigningCheck::verify(latin1, rule(SigningRule::Encoding::Utf8OrLatin1)).ok);
        QVERIFY(SigningCheck::verify(utf8, rule(SigningRule::Encoding::Utf8OrLatin1)).ok);
    }

    // No sign, or a sign over other parameters, fails.
    void missingOrForeignSign()
    {
        SigningCheck::Params params{{"a", "1"}, {"b", "2"}};
        QVERIFY(!SigningCheck::verify(params, SigningRule::form(SigningRule::Digest::Upper)).ok);
        params.insert(QStringLiteral("sign"), QStringLiteral("ED04C91CF6F6AB5A01A31C0295C5DA34"));
        params.insert(QStringLiteral("c"), QStringLiteral("3"));
        QVERIFY(!SigningCheck::verify(params, SigningRule::form(SigningRule::Digest::Upper)).ok);
    }
};

QTEST_GUILESS_MAIN(TestSandboxSigning)
#include "tst_sandboxsigning.moc"
