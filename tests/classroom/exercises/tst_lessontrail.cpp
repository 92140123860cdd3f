/*
 * Tests LessonTrail::convert, which turns a recorded lesson file into one synchronize message.
 * That message is the fixed kSynchronizeHead, then each command line as a JSON string, then a
 * closing ]}}. The tests check the version mark chosen from version lines, the command count and
 * the exact output text. The entries helper parses the commands array back out, so each line can
 * be compared after the round trip with its line number in front.
 */
#include "exercises/lessontrail.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The entries of a converted history, parsed back as JSON.
QJsonArray entries(const QByteArray &text)
{
    const QByteArray head(LessonTrail::kSynchronizeHead);
    // Only the head's first 28 bytes are required. Any other text gives an empty array, which the
    // callers' size checks then reject.
    if (!text.startsWith(head.left(28)))
        return QJsonArray();
    // The JSON body starts after the second '#'. For example, in a#b#{...} the two '#' sit at 1
    // and 3, so the body starts at 4.
    const int body = text.indexOf('#', text.indexOf('#') + 1) + 1;
    const QJsonDocument document = QJsonDocument::fromJson(text.mid(body));
    // A missing key at any level yields an empty array, so unparsable text simply compares as size
    // 0.
    return document.object().value(QLatin1String("content")).toObject().value(QLatin1String("commands")).toArray();
}

} // namespace

class TestLessonTrail : public QObject
{
    Q_OBJECT

private slots:
    void oneCommandLineIsOneItemNumberedByItsLine()
    {
        const QByteArray file = "version:2.3.2\n{1001:1600000000000}#{\"domain\":\"draw\",\"command\":\"clear\"}\n";
        const LessonTrail::Conversion c = LessonTrail::convert(file);
        QCOMPARE(c.version, LessonTrail::VersionMark::Old);
        QCOMPARE(c.commands, 1);
        QCOMPARE(c.text, QByteArray(LessonTrail::kSynchronizeHead)
                             + "\"1#{1001:1600000000000}#{\\\"domain\\\":\\\"draw\\\",\\\"command\\\":\\\"clear\\\"}\"]}}");
        const QJsonArray list = entries(c.text);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toString(), QStringLiteral("1#{1001:1600000000000}#{\"domain\":\"draw\",\"command\":\"clear\"}"));
    }

    void versionLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("version");
        QTest::newRow("old") << QByteArray("version:2.3.2\n") << int(LessonTrail::VersionMark::Old);
        QTest::newRow("current") << QByteArray("version:3.10.19\n") << int(LessonTrail::VersionMark::Current);
        QTest::newRow("none") << QByteArray("{1:2}#{\"domain\":\"draw\"}") << int(LessonTrail::VersionMark::None);
        // 4.0.0 is neither of the two known versions and gives None.
        QTest::newRow("other") << QByteArray("version:4.0.0") << int(LessonTrail::VersionMark::None);
        // With two version lines the later one sets the mark.
        QTest::newRow("last wins") << QByteArray("version:2.3.2\nversion:3.10.19") << int(LessonTrail::VersionMark::Current);
        QTest::newRow("empty") << QByteArray() << int(LessonTrail::VersionMark::None);
    }
    void versionLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, version);
        QCOMPARE(int(LessonTrail::convert(file).version), version);
    }

    // Quotes are escaped exactly once; backslashes, Windows line ends and
    // non-ASCII text survive, so the whole message stays valid JSON.
    void linesSurviveTheRoundTrip_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("quotes") << QStringLiteral("{1:2}#{\"domain\":\"draw\",\"command\":\"text\",\"content\":{\"text\":\"say \\\"hi\\\"\"}}");
        QTest::newRow("backslash") << QStringLiteral("{1:2}#{\"domain\":\"draw\",\"content\":{\"path\":\"C:\\\\temp\"}}");
        QTest::newRow("chinese") << QStringLiteral("{1:2}#{\"domain\":\"draw\",\"content\":{\"text\":\"分数\"}}");
        QTest::newRow("tab") << QStringLiteral("{1:2}#{\"domain\":\"draw\",\"content\":\"a\tb\"}");
    }
    void linesSurviveTheRoundTrip()
    {
        QFETCH(QString, line);
        // The \r\n must not reach the item. The line sits at index 0, so the expected item is 0#
        // followed by the unchanged line.
        const LessonTrail::Conversion c = LessonTrail::convert(line.toUtf8() + "\r\n");
        const QJsonArray list = entries(c.text);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toString(), QStringLiteral("0#") + line);
    }

    void emptyFileGivesAnEmptyCompleteSynchronisation()
    {
        const LessonTrail::Conversion c = LessonTrail::convert(QByteArray());
        QCOMPARE(c.commands, 0);
        // With no entries the head is closed directly, leaving an empty commands array.
        QCOMPARE(c.text, QByteArray(LessonTrail::kSynchronizeHead) + "]}}");
        // The part from the first #{"domain" onward must parse as JSON, so the head alone must
        // already be well formed.
        QVERIFY(!QJsonDocument::fromJson(c.text.mid(c.text.indexOf("#{\"domain") + 1)).isNull());
    }
};

QTEST_APPLESS_MAIN(TestLessonTrail)
#include "tst_lessontrail.moc"
