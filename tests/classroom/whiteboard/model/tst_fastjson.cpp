/*
 * Checks that the FastJson readers (readDrawCommand, readHead and readSynchronize) agree with the
 * QJsonDocument path. When a reader accepts a text, every field it fills must equal what the
 * Qt-based parse gives. When it cannot read a text the same way, it must return false and hand out
 * nothing. Each test slot is fed by a data slot of raw byte rows. compareWithQt is shared by the
 * draw-command rows. The declining test also confirms that TrailCommands::parseDrawCommand still
 * produces the Qt result for every declined text, so declining means falling back rather than
 * losing a command.
 */
#include "whiteboard/model/fastjson.h"
#include "whiteboard/model/jsontext.h"
#include "whiteboard/model/trailcommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

// The fast readers must give what QJsonDocument gives, or decline and leave
// the text to it; never a different reading of the same text.
class TestFastJson : public QObject
{
    Q_OBJECT

private:
    // Requires the fast reader to accept the text and then compares each DrawCommand field with
    // parseDrawCommandWithQt. A failed QVERIFY here returns from this helper only, but the running
    // test is still marked failed.
    static void compareWithQt(const QByteArray &text)
    {
        TrailCommands::DrawCommand fast;
        QVERIFY(FastJson::readDrawCommand(text.constData(), text.size(), &fast));
        const TrailCommands::DrawCommand qt = TrailCommands::parseDrawCommandWithQt(text);
        QCOMPARE(fast.kind, qt.kind);
        QCOMPARE(fast.command, qt.command);
        QCOMPARE(fast.color, qt.color);
        QCOMPARE(fast.eraser, qt.eraser);
        QCOMPARE(fast.width, qt.width);
        QCOMPARE(fast.rect, qt.rect);
        QCOMPARE(fast.angle, qt.angle);
        // The sizes are compared first so that the index loop below cannot read past the end of
        // qt.points.
        QCOMPARE(fast.points.size(), qt.points.size());
        for (int i = 0; i < fast.points.size(); ++i) {
            // Bit for bit: the replay must draw exactly where it drew before.
            QCOMPARE(fast.points.at(i).x(), qt.points.at(i).x());
            QCOMPARE(fast.points.at(i).y(), qt.points.at(i).y());
        }
    }

private slots:
    void drawCommandsReadAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The coordinates carry many decimals and the last one goes below zero. For i = 37, x =
        // 0.4567909 and y = 1 - 1.0057636 = -0.0057636. These are awkward values for a number
        // reader to get exactly right.
        QVector<QPointF> points;
        for (int i = 0; i < 38; ++i)
            points << QPointF(0.0123457 * i, 1 - 0.0271828 * i);
        QTest::newRow("built trail") << TrailCommands::trailCommand(points, 0.003906, QColor("#12ab34"), false).toUtf8();
        QTest::newRow("built eraser") << TrailCommands::trailCommand(points, 0.02, Qt::white, true).toUtf8();
        QTest::newRow("built polygon") << TrailCommands::polygonCommand(points.mid(0, 5), Qt::red).toUtf8();
        QTest::newRow("built ellipse") << TrailCommands::ellipseCommand(0.1, 0.2, 0.3, 0.4, -33.5, Qt::blue).toUtf8();
        // Numbers appear both as JSON numbers and as strings with a sign, spaces, exponents, more
        // digits than a double holds, or no digits at all. There are also non-string values, a
        // width of -0 and a numeric color. The fast reader must convert each one exactly as the Qt
        // path does, including the ones the Qt path refuses.
        QTest::newRow("numbers as numbers and odd texts")
            << QByteArray(R"({"domain":"draw","command":"trail","content":{"trail":[{"x":0.1,"y":1e3},{"x":"+1.5","y":" 2 "},{"x":"1e-7","y":"-0.000000000000000001"},{"x":"12345678901234567890","y":"0.1234567890123456789"},{"x":"4888888888888888888888","y":"123456789012345"},{"x":"-0.00000000000000000001","y":"1234567890123456"},{"x":"abc","y":true},{"x":null,"y":[1]}],"width":-0,"color":7,"type":"pencil"}})");
        // Trail entries that are not objects, an empty object, and an object with an unknown key
        // and no y.
        QTest::newRow("entries that are not points")
            << QByteArray(R"({"domain":"draw","command":"polygon","content":{"trail":[1,"x",[],{},{"z":1,"x":"0.25"}],"width":"0.000977"}})");
        // The ellipse fields must be read from an object, so an array content must give the same
        // result on both paths.
        QTest::newRow("content not an object") << QByteArray(R"({"domain":"draw","command":"ellipse","content":[{"rectX":1}]})");
        QTest::newRow("ellipse members as objects") << QByteArray(R"({"domain":"draw","command":"ellipse","content":{"rectX":{"a":1},"rectY":"0.5","rectWidth":[2],"rectHeight":0.25,"angle":"90"}})");
        // Texts from other domains, a non-string domain and other commands must still be accepted
        // and read the same way.
        QTest::newRow("other domain") << QByteArray(R"({"domain":"page","command":"trail","content":{"trail":[{"x":1,"y":1}]}})");
        QTest::newRow("domain not a string") << QByteArray(R"({"domain":["draw"],"command":"trail"})");
        QTest::newRow("other command") << QByteArray(R"({"domain":"draw","command":"undo","content":{"pageIndex":"3"}})");
        // Escapes and raw multi-byte UTF-8 inside values, including an escape in the middle of the
        // type value.
        QTest::newRow("unicode") << QByteArray("{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{\"color\":\"\\u00e9\xe4\xb8\xad\",\"type\":\"penc\\u0069l\"}}");
    }

    void drawCommandsReadAsQtReadsThem()
    {
        QFETCH(QByteArray, text);
        compareWithQt(text);
    }

    // Each row is a text the fast readers must decline. They cover broken grammar, a root that is
    // not an object, text after the object, bad or cut UTF-8, numbers out of double range, lone
    // surrogate escapes, very deep nesting and repeated keys.
    void declinesWhatItCannotReadTheSame_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("malformed") << QByteArray(R"({"domain":"draw","command":"trail",)");
        QTest::newRow("not an object") << QByteArray(R"(["domain","draw"])");
        QTest::newRow("trailing garbage") << QByteArray(R"({"domain":"draw"} x)");
        // The explicit length of 19 keeps the NUL and the brace after it in the text. That is 17
        // bytes of object plus two, which would otherwise be cut off at the NUL.
        QTest::newRow("NUL after the object") << QByteArray("{\"domain\":\"draw\"}\0{", 19);
        QTest::newRow("invalid UTF-8") << QByteArray("{\"domain\":\"dr\xff\"}");
        QTest::newRow("cut inside a UTF-8 sequence") << QByteArray("\"\xe6");
        QTest::newRow("object cut inside a UTF-8 sequence") << QByteArray("{\"a\":\"\xf0\x9f");
        QTest::newRow("number too large") << QByteArray(R"({"domain":"draw","width":1e400})");
        QTest::newRow("lone surrogate") << QByteArray(R"({"domain":"draw","color":"\ud800"})");
        // 1200 nested arrays, far deeper than the 20 levels that the head rows expect to be
        // accepted.
        QTest::newRow("deep nesting") << QByteArray(R"({"a":)") + QByteArray(1200, '[') + QByteArray(1200, ']') + "}";
        QTest::newRow("empty") << QByteArray();
        // QJsonObject keeps the last of two repeated keys but not always of
        // three: such objects are left to it.
        QTest::newRow("repeated keys")
            << QByteArray(R"({"domain":"page","domain":"draw","command":"trail","content":{"trail":[{"x":1,"y":"2","x":"-0.5"}],"width":"1e-3","trail":[{"y":0.125}],"type":"eraser"},"content":{"width":"2","color":"ff0000","trail":{}}})");
        QTest::newRow("repeated keys, three times")
            << QByteArray(R"({"domain":"draw","command":"ellipse","content":{"rectX":"0.00","recte":"30.000000","width":"0.000977","color":"00.300000","rectWidth":"0color.100000","rectHeight":"00000","angle":"30.000000","width":"200 00","rectY":"0.300000","recte":"30.000000","width":"0.000977","color":"00.300000","rectWidth":"0color.100000","rectHeight":"00000","angle":"30.000000","width":"0.000977","color":"0000ff"}})");
        // A repeated key inside a trail point rather than at the top of the object.
        QTest::newRow("repeated key in a point") << QByteArray(R"({"domain":"draw","command":"trail","content":{"trail":[{"x":1,"x":2}]}})");
        QTest::newRow("leading zero") << QByteArray("{\"domain\":\"draw\",\"width\":01}");
        QTest::newRow("point without digits") << QByteArray("{\"domain\":\"draw\",\"width\":1.}");
        QTest::newRow("lone minus") << QByteArray("{\"domain\":\"draw\",\"width\":-}");
        QTest::newRow("cut literal") << QByteArray("{\"domain\":\"draw\",\"width\":tru}");
        QTest::newRow("trailing comma") << QByteArray("{\"domain\":\"draw\",\"command\":\"trail\",}");
        QTest::newRow("trailing comma in an array") << QByteArray("{\"domain\":\"draw\",\"trail\":[1,]}");
        QTest::newRow("control character in a string") << QByteArray("{\"domain\":\"dr\x01\"}");
        QTest::newRow("unterminated string") << QByteArray("{\"domain\":\"draw");
        QTest::newRow("missing colon") << QByteArray("{\"domain\" \"draw\"}");
        QTest::newRow("key not a string") << QByteArray("{domain:\"draw\"}");
        QTest::newRow("lone low surrogate") << QByteArray("{\"domain\":\"draw\",\"color\":\"\\udc00\"}");
        // The bad escape sits inside a synchronize entry string, which targets readSynchronize.
        QTest::newRow("lone low surrogate in an entry")
            << QByteArray("{\"domain\":\"server\",\"command\":\"synchronize\",\"content\":{\"commands\":[\"1#{9:1}#x\\udfffy\"]}}");
        QTest::newRow("number too small") << QByteArray("{\"domain\":\"draw\",\"width\":1e-2533}");
        QTest::newRow("lone low surrogate in a key") << QByteArray("{\"domain\":\"draw\",\"\\udc00\":1}");
    }

    // All three readers are tried on the same text, and each must return false.
    void declinesWhatItCannotReadTheSame()
    {
        QFETCH(QByteArray, text);
        TrailCommands::DrawCommand command;
        FastJson::Head head;
        // readSynchronize takes the text by pointer and may change it, so it gets its own copy.
        QByteArray inPlace = text;
        QString state;
        QVERIFY(!FastJson::readDrawCommand(text.constData(), text.size(), &command));
        QVERIFY(!FastJson::readHead(text.constData(), text.size(), &head));
        // Counts the callback calls. It must stay zero, so no entry is delivered before the reader
        // gives up.
        int handed = 0;
        QVERIFY(!FastJson::readSynchronize(&inPlace, &head, &state, [&](const QString &) { ++handed; }));
        QCOMPARE(handed, 0);
        // parseDrawCommand still reads it through QJsonDocument.
        const TrailCommands::DrawCommand qt = TrailCommands::parseDrawCommandWithQt(text);
        QCOMPARE(TrailCommands::parseDrawCommand(text).kind, qt.kind);
    }

    // readHead reads plain texts with a strict one-pass reader and leaves
    // the rest to the full one: both must give what QJsonDocument gives.
    void headsReadAsQtReadsThem_data()
    {
        // Every row here must parse without error in QJsonDocument, because the test slot checks
        // that first.
        QTest::addColumn<QByteArray>("text");
        QVector<QPointF> points;
        for (int i = 0; i < 38; ++i)
            points << QPointF(0.0123457 * i, 1 - 0.0271828 * i);
        QTest::newRow("built trail") << TrailCommands::trailCommand(points, 0.003906, QColor("#12ab34"), false).toUtf8();
        QTest::newRow("built ellipse") << TrailCommands::ellipseCommand(0.1, 0.2, 0.3, 0.4, -33.5, Qt::blue).toUtf8();
        // Carriage returns, newlines, tabs and spaces around every token, with command written
        // before domain and empty containers after them.
        QTest::newRow("spaces everywhere") << QByteArray(" \r\n{ \"command\" :\t\"trail\" , \"domain\" : \"draw\" , \"a\" : [ ] , \"b\" : { } } \n");
        QTest::newRow("numbers and literals")
            << QByteArray("{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{\"a\":-0,\"b\":0.5,\"c\":123456789012345,\"d\":-1234567.89012345,\"e\":[true,false,null]}}");
        QTest::newRow("16 digits") << QByteArray("{\"domain\":\"draw\",\"command\":\"trail\",\"w\":1234567890123456}");
        QTest::newRow("exponent") << QByteArray("{\"domain\":\"draw\",\"command\":\"trail\",\"w\":1e3}");
        // A domain or command that is not a string must come out as the same default QString the
        // test builds for that case.
        QTest::newRow("domain a number") << QByteArray("{\"domain\":5,\"command\":\"trail\"}");
        QTest::newRow("domain an object") << QByteArray("{\"domain\":{\"domain\":\"draw\"},\"command\":\"trail\"}");
        QTest::newRow("command an array") << QByteArray("{\"domain\":\"draw\",\"command\":[\"trail\"]}");
        QTest::newRow("domain null") << QByteArray("{\"domain\":null,\"command\":\"trail\"}");
        QTest::newRow("empty strings") << QByteArray("{\"domain\":\"\",\"command\":\"\"}");
        QTest::newRow("no head") << QByteArray("{}");
        // Escapes inside the head values, including an escaped quote, must be decoded just as Qt
        // decodes them.
        QTest::newRow("escape in the domain") << QByteArray("{\"domain\":\"dr\\u0061w\",\"command\":\"tr\\\"ail\"}");
        QTest::newRow("non-ASCII command") << QByteArray("{\"domain\":\"draw\",\"command\":\"\xe4\xb8\xad\"}");
        QTest::newRow("DEL in a string") << QByteArray("{\"domain\":\"draw\x7f\",\"command\":\"trail\"}");
        // Unlike the top-level repeats in the declining rows, a repeated key deep inside a member
        // must not stop readHead from accepting the text.
        QTest::newRow("repeated key deep down")
            << QByteArray("{\"domain\":\"draw\",\"command\":\"trail\",\"a\":{\"b\":{\"c\":{\"d\":{\"e\":{\"x\":1,\"x\":2}}}}}}");
        // Equal keys in different objects are not repeats, so this row must be accepted.
        QTest::newRow("same key in sibling objects") << QByteArray("{\"domain\":\"draw\",\"command\":\"trail\",\"t\":[{\"x\":1},{\"x\":2}]}");
        QTest::newRow("nested 20 deep")
            << QByteArray("{\"domain\":\"draw\",\"command\":\"trail\",\"a\":") + QByteArray(20, '[') + QByteArray(20, ']') + "}";
        // Adds keys k0 to k19 after the head, each with its index as its value.
        QByteArray manyKeys = "{\"domain\":\"draw\",\"command\":\"trail\"";
        for (int i = 0; i < 20; ++i)
            manyKeys += ",\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i);
        QTest::newRow("20 keys") << manyKeys + "}";
    }

    void headsReadAsQtReadsThem()
    {
        QFETCH(QByteArray, text);
        QJsonParseError error;
        // fromJson reports failures through error. The check below keeps any row Qt cannot parse
        // from passing silently.
        const QJsonObject qt = QJsonDocument::fromJson(text, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        FastJson::Head head;
        QVERIFY(FastJson::readHead(text.constData(), text.size(), &head));
        const QJsonValue domain = qt.value(QLatin1String("domain"));
        const QJsonValue command = qt.value(QLatin1String("command"));
        QCOMPARE(head.domain, domain.isString() ? domain.toString() : QString());
        QCOMPARE(head.command, command.isString() ? command.toString() : QString());
    }

    // A synchronize text with state before the commands and an unrelated member between them. The
    // commands array mixes an escaped string, a number, an object, an empty string, null and raw
    // UTF-8.
    void synchronizeEntriesAndState()
    {
        const QByteArray text = "{\"command\":\"synchronize\",\"domain\":\"server\",\"content\":{"
                                "\"state\":\"partial\",\"other\":1,\"commands\":[\"1#9:5{\\\"a\\\":\\\"\\u00e9\\\"}\",5,{\"x\":[\"y\"]},\"\",null,\"\xe4\xb8\xad\"]}}";
        QByteArray inPlace = text;
        FastJson::Head head;
        QString state;
        QStringList entries;
        // The callback runs once per array element, in order, as the size check against the Qt
        // array shows.
        QVERIFY(FastJson::readSynchronize(&inPlace, &head, &state, [&](const QString &e) { entries.append(e); }));
        QCOMPARE(head.domain, QStringLiteral("server"));
        QCOMPARE(head.command, QStringLiteral("synchronize"));
        QCOMPARE(state, QStringLiteral("partial"));
        const QJsonArray qt = QJsonDocument::fromJson(text).object().value("content").toObject().value("commands").toArray();
        QCOMPARE(entries.size(), qt.size());
        // The escaped quotes and the unicode escape must be decoded, so the expected value is
        // given as its UTF-8 bytes.
        QCOMPARE(entries.at(0), QString::fromUtf8("1#9:5{\"a\":\"\xc3\xa9\"}"));
        // Entries that are not strings (here a number, an object and null) are delivered as null
        // QStrings.
        QVERIFY(entries.at(1).isNull());
        QVERIFY(entries.at(2).isNull());
        // An empty string entry must stay distinguishable from a non-string one: it is empty but
        // not null.
        QVERIFY(!entries.at(3).isNull() && entries.at(3).isEmpty());
        QVERIFY(entries.at(4).isNull());
        QCOMPARE(entries.at(5), qt.at(5).toString());

        // A numeric state is left to the JSON tree (it is written as text).
        QByteArray numeric = R"({"domain":"server","command":"synchronize","content":{"state":1,"commands":[]}})";
        QVERIFY(!FastJson::readSynchronize(&numeric, &head, &state, [](const QString &) {}));
    }
};

// QTEST_MAIN creates an application object before running the slots, unlike the app-less mains in
// the other tests.
QTEST_MAIN(TestFastJson)
#include "tst_fastjson.moc"
