/*
 * Table-driven check of RichText::sanitize. Each row gives an input and the exact text it must
 * become, and the result is sanitised a second time and must not change. The rows cover styling
 * tags kept with attributes dropped, tag case and <br/> normalised, and pictures, links, scripts,
 * styles and comments removed. They also cover stray < and > escaped and existing entities left
 * alone.
 */
#include "exercises/richtext.h"

#include <QtTest>

// Question texts keep their styling tags and lose everything that could
// fetch, link or run anything.
class TestRichText : public QObject
{
    Q_OBJECT

private slots:
    void sanitize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "1 + 1 = ?" << "1 + 1 = ?";
        // Kept tags are written in lower case, and <br/> becomes <br>.
        QTest::newRow("styling kept") << "<p>x<sup>2</sup> and <b>bold</b><br/>next</p>"
                                      << "<p>x<sup>2</sup> and <b>bold</b><br>next</p>";
        QTest::newRow("upper-case tags") << "<B>a</B><BR>" << "<b>a</b><br>";
        // Removing a tag leaves the spaces on both sides, hence the two spaces in the result.
        QTest::newRow("remote picture") << "see <img src=\"http://127.0.0.1:9/x.png\"> here" << "see  here";
        QTest::newRow("local picture") << "<IMG SRC='file:///home/s/private.png'/>" << "";
        // A link loses its tag but keeps the words it wraps, unlike script and style, whose
        // content goes as well.
        QTest::newRow("link") << "<a href=\"http://evil.example/\">click</a>" << "click";
        QTest::newRow("script with its content") << "a<script>alert(1)</script>b" << "ab";
        QTest::newRow("style with its content") << "a<style>p{color:red}</style>b" << "ab";
        // With no closing tag, everything after <script> is dropped.
        QTest::newRow("unclosed script") << "a<script>alert(1)" << "a";
        QTest::newRow("attributes of a kept tag") << "<span style=\"background:url(http://x/y)\" onclick=\"z\">t</span>"
                                                  << "<span>t</span>";
        // On font a #ff0000-style colour is kept and size is dropped. In the next row the colour
        // value contains quotes and backslashes, and it is dropped.
        QTest::newRow("font colour kept") << "<font color=\"#ff0000\" size=\"90\">r</font>" << "<font color=\"#ff0000\">r</font>";
        QTest::newRow("font colour that is not one") << "<font color=\"red\\\" size=\\\"99\">r</font>"
                                                     << "<font>r</font>";
        // A < inside a quoted attribute value belongs to the attribute and starts no tag, so it
        // vanishes along with the attribute.
        QTest::newRow("picture hidden in a quoted attribute") << "<span title=\"<img src=http://x/y>\">t</span>"
                                                              << "<span>t</span>";
        QTest::newRow("comment") << "a<!-- <img src=http://x/y> -->b" << "ab";
        QTest::newRow("less-than in text") << "1 < 2 and 3 <4" << "1 &lt; 2 and 3 &lt;4";
        // A tag with no closing > is escaped as text rather than removed.
        QTest::newRow("tag never closed") << "x <img src=http://x/y" << "x &lt;img src=http://x/y";
        QTest::newRow("greater-than in text") << "2 > 1" << "2 &gt; 1";
        // Entities are not escaped again, which the second sanitize pass in the test also relies
        // on.
        QTest::newRow("entities stay") << "&lt;b&gt; &amp;" << "&lt;b&gt; &amp;";
        QTest::newRow("empty") << "" << "";
    }
    void sanitize()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(RichText::sanitize(text), shown);
        // Sanitising what was sanitised changes nothing.
        QCOMPARE(RichText::sanitize(shown), shown);
    }
};

QTEST_APPLESS_MAIN(TestRichText)
#include "tst_richtext.moc"
