// The replay trail file: what the lobby's conversion writes, the player's
// reading gives back line for line, non-ASCII text included; a broken file
// keeps the lines before the break and never reads past its end.

#include "replaytrail.h"
#include "services/lessonlaunch.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QtTest>

// Two table-driven checks: roundTrip writes a text file, converts it with
// LessonLaunch::convertTrail and decodes the result with ReplayTrail::decodeFile, while brokenFile
// appends a damaged tail to an encodeFile output.
class TestReplayTrail : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void brokenFile_data();
    void brokenFile();
};

void TestReplayTrail::roundTrip_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("recorded lesson")
        << QStringList{QStringLiteral("version:3.10.19"),
                       QStringLiteral("{1001:1765000000000}#{\"domain\":\"page\",\"command\":\"goto\",\"content\":{\"page\":\"1\"}}"),
                       QStringLiteral("{1001:1765000001000}#{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{}}")};
    QTest::newRow("chinese and emoji")
        << QStringList{QStringLiteral("{1001:1}#{\"domain\":\"control\",\"content\":\"分数的认识 😀 ½\"}"),
                       QStringLiteral("老师: 第二页")};
    // A null entry stands for an empty line in the text file.
    QTest::newRow("empty lines kept") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("carriage returns dropped") << QStringList{QStringLiteral("one"), QStringLiteral("two")};
}

void TestReplayTrail::roundTrip()
{
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("1.txt"));
    const QString encrypt = dir.filePath(QStringLiteral("1.encrypt"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only the carriage-return row ends its lines with CRLF; its expected lines carry no CR, so
    // the conversion must strip it.
    const char *end = QTest::currentDataTag() == QByteArray("carriage returns dropped") ? "\r\n" : "\n";
    for (const QString &line : lines)
        file.write(line.toUtf8() + end);
    file.close();

    QVERIFY(LessonLaunch::convertTrail(text, encrypt));
    QFile stored(encrypt);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    const ReplayTrail::Reading reading = ReplayTrail::decodeFile(bytes);
    QVERIFY2(reading.complete, qPrintable(reading.error));
    QStringList expected = lines;
    // Null entries become empty strings in the expected list, matching empty lines read back from
    // the file.
    for (QString &line : expected)
        if (line.isNull())
            line = QLatin1String("");
    QCOMPARE(reading.lines, expected);
    // The lobby's file is the shared encoding of these lines.
    QCOMPARE(bytes, ReplayTrail::encodeFile(lines));
}

void TestReplayTrail::brokenFile_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("linesKept");
    // Each row's tail is malformed in the way its tag names; linesKept is two in every row because
    // only the good prefix decodes.
    QTest::newRow("huge record length") << QByteArray("\x7f\xff\xff\xfe", 4) << 2;
    QTest::newRow("odd record length") << QByteArray("\x00\x00\x00\x03" "abc", 7) << 2;
    QTest::newRow("length cut short") << QByteArray("\x00\x00", 2) << 2;
    QTest::newRow("record cut short") << QByteArray("\x00\x00\x00\x10" "ab", 6) << 2;
}

void TestReplayTrail::brokenFile()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, linesKept);
    // Two good records form the prefix; the first line is non-ASCII, to check it survives the
    // failed decode intact.
    const QByteArray good = ReplayTrail::encodeFile({QStringLiteral("第一行"), QStringLiteral("second")});
    const ReplayTrail::Reading reading = ReplayTrail::decodeFile(good + tail);
    // Each damaged tail must leave complete false with an error text, while the two earlier lines
    // are kept.
    QVERIFY(!reading.complete);
    QVERIFY(!reading.error.isEmpty());
    QCOMPARE(reading.lines.size(), linesKept);
    QCOMPARE(reading.lines.first(), QStringLiteral("第一行"));
}

QTEST_GUILESS_MAIN(TestReplayTrail)
#include "tst_replaytrail.moc"
