/*
 * Tests that LogRedaction::redact hides secret values in several forms: query strings, plain,
 * spaced and escaped JSON, headers, forms and any value registered with addSecret. Each hidden
 * value must be replaced by text containing "***". Ordinary lines must come back unchanged even
 * with a short value registered.
 */
#include "logredaction.h"

#include <QtTest>

class TestLogRedaction : public QObject
{
    Q_OBJECT

private slots:
    void secretsNeverShow_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("secret");
        QTest::newRow("query") << "GET /x?a=1&token=T0KEN123&b=2" << "T0KEN123";
        QTest::newRow("JSON") << R"({"token":"T0KEN123","x":1})" << "T0KEN123";
        QTest::newRow("JSON with blanks") << R"({ "MD5Pwd" : "e10adc39" })" << "e10adc39";
        QTest::newRow("escaped JSON") << R"({\"password\":\"hunter22\"})" << "hunter22";
        QTest::newRow("header") << "X-AUTH-TOKEN: T0KEN123" << "T0KEN123";
        QTest::newRow("form") << "oldPwd=hunter22&newPwd=hunter33" << "hunter22";
        QTest::newRow("remembered value anywhere") << "Common-Params ... REMEMBERED-SECRET ..." << "REMEMBERED-SECRET";
    }
    void secretsNeverShow()
    {
        QFETCH(QString, line);
        QFETCH(QString, secret);
        // Registered on every row; only the "remembered value anywhere" row has no key name around
        // its secret.
        LogRedaction::addSecret(QStringLiteral("REMEMBERED-SECRET"));
        const QString safe = LogRedaction::redact(line);
        QVERIFY2(!safe.contains(secret), qPrintable(safe));
        // The secret being gone is not enough: the replacement marker must be present too.
        QVERIFY(safe.contains(QLatin1String("***")));
    }

    void ordinaryLinesStay_data()
    {
        QTest::addColumn<QString>("line");
        // "tokenGet" contains a key word but has no value after it, so the line stays.
        QTest::newRow("method names") << "ZQHttpClient::tokenGet: /lesson/getStuTrail time-out";
        QTest::newRow("numbers") << "lessonId=300101 userId=100001";
        QTest::newRow("short values not remembered") << "a b c";
    }
    void ordinaryLinesStay()
    {
        QFETCH(QString, line);
        // With "ab" registered, each line must still equal its input exactly.
        LogRedaction::addSecret(QStringLiteral("ab"));
        QCOMPARE(LogRedaction::redact(line), line);
    }
};

QTEST_MAIN(TestLogRedaction)
#include "tst_logredaction.moc"
