/*
 * Tests which addresses WebUrl::isAllowed accepts, for both the string form and the QUrl form. The
 * rows show that only http and https with a host pass, whatever the case of the scheme and with
 * surrounding spaces ignored. Local files, resources, data, ftp, bare or relative paths, drive
 * letters and scheme-relative forms are refused.
 */
#include "weburl.h"

#include <QUrl>
#include <QtTest>

// Which addresses named by a server may be fetched.
class TestWebUrl : public QObject
{
    Q_OBJECT

private slots:
    void onlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http") << "http://cdn.example.com/doc/ab12/page3.jpg" << true;
        QTest::newRow("https") << "https://cdn.example.com/a.png?x=1" << true;
        QTest::newRow("upper-case scheme") << "HTTP://127.0.0.1:8080/a.png" << true;
        QTest::newRow("surrounding spaces") << "  http://127.0.0.1/a.png " << true;
        QTest::newRow("local file") << "file:///home/student/private.png" << false;
        QTest::newRow("local file, upper case") << "FILE:///home/student/private.png" << false;
        QTest::newRow("local file with host") << "file://localhost/etc/passwd" << false;
        // Leading spaces are trimmed before the scheme is checked, so a file address is still
        // refused.
        QTest::newRow("local file after spaces") << "   file:///etc/passwd" << false;
        QTest::newRow("resource") << "qrc:/main.qml" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.png" << false;
        QTest::newRow("plain path") << "/etc/passwd" << false;
        QTest::newRow("relative path") << "../../private.png" << false;
        // Without a scheme the address is refused, even though a host is present.
        QTest::newRow("scheme-relative") << "//127.0.0.1/a.png" << false;
        // The scheme alone is not enough; the host must be non-empty.
        QTest::newRow("http without host") << "http:///etc/passwd" << false;
        QTest::newRow("windows drive") << "C:/Users/student/private.png" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(WebUrl::isAllowed(url), allowed);
        // The QUrl form gets the trimmed text and must give the same answer as the string form.
        QCOMPARE(WebUrl::isAllowed(QUrl(url.trimmed())), allowed);
    }
};

QTEST_APPLESS_MAIN(TestWebUrl)
#include "tst_weburl.moc"
