/*
 * Tests LogFormat::lineFor and fileName against tables. Debug messages become "file, function,
 * Line: n, Content: message". Info, critical and fatal become "Type: message  file  line
 * function", with two spaces between fields. Warnings give no line at all, and messages pass
 * through unchanged. fileName cuts the program name at its first dot and adds "_yyyy-MM-dd.log".
 */
#include "logformat.h"

#include <QtTest>

class TestLogFormat : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected"); // null: no line

        QTest::newRow("debug") << int(QtDebugMsg) << "hello"
                               << "main.cpp, int main(), Line: 42, Content: hello";
        QTest::newRow("info") << int(QtInfoMsg) << "hello" << "Info: hello  main.cpp  42  int main()";
        QTest::newRow("critical") << int(QtCriticalMsg) << "hello" << "Critical: hello  main.cpp  42  int main()";
        QTest::newRow("fatal") << int(QtFatalMsg) << "hello" << "Fatal: hello  main.cpp  42  int main()";
        QTest::newRow("warning has no line") << int(QtWarningMsg) << "hello" << QString();
        // Chinese text must survive every form unchanged (UTF-8 end to end).
        QTest::newRow("info chinese") << int(QtInfoMsg) << "掉线重连判断ing" << "Info: 掉线重连判断ing  main.cpp  42  int main()";
        QTest::newRow("critical chinese") << int(QtCriticalMsg) << "优良差" << "Critical: 优良差  main.cpp  42  int main()";
        // Placeholders inside the message are not expanded.
        QTest::newRow("percent signs") << int(QtInfoMsg) << "%1 %2" << "Info: %1 %2  main.cpp  42  int main()";
    }
    void lines()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        // The column stores an int, so it is cast back to QtMsgType here.
        const auto line = LogFormat::lineFor(QtMsgType(type), "main.cpp", 42, "int main()", message);
        // A null QString marks rows expecting no line; a row with "" would not count as null.
        if (expected.isNull()) {
            QVERIFY(!line.has_value());
        } else {
            QVERIFY(line.has_value());
            QCOMPARE(*line, expected);
        }
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with extension") << "classroom.exe" << "classroom_2026-12-12.log";
        QTest::newRow("without a dot") << "classroom" << "classroom_2026-12-12.log";
        // "lobby.v2.exe" gives "lobby", showing the first dot counts, not the last.
        QTest::newRow("first dot counts") << "lobby.v2.exe" << "lobby_2026-12-12.log";
    }
    void fileNames()
    {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QCOMPARE(LogFormat::fileName(program, QDate(2026, 12, 12)), expected);
    }
};

QTEST_APPLESS_MAIN(TestLogFormat)
#include "tst_logformat.moc"
