/*
 * Checks, for each data row, that the version line at the head of a served recording shows up in
 * the board layout line the program logs, and that the same recording is then replayed. The
 * program is installed once in initTestCase. Each row then starts its own sandbox and overrides
 * the trail file endpoint with a fixed two-line file. It writes the environment and launch files,
 * clears the old log, starts the process and polls the log until the expected lines appear.
 */
#include "classroomprogram.h"
#include "sandbox.h"
#include "webservice.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

// The real classroom program against an in-process sandbox: the recorded
// history it fetches at start decides between the 16:10 and 16:9 board.
class TestHistoryLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_program.install(), qPrintable(ClassroomProgram::source()));
    }

    void versionLineChoosesTheBoard_data()
    {
        QTest::addColumn<QByteArray>("versionLine");
        QTest::addColumn<QString>("layout");
        // Version 2.3.2 should give a 16:10 board and 3.10.19 a 16:9 one; only the bracketed ratio
        // is matched against the logged line.
        QTest::newRow("old recording") << QByteArray("version:2.3.2") << "(16:10)";
        QTest::newRow("current recording") << QByteArray("version:3.10.19") << "(16:9)";
    }
    void versionLineChoosesTheBoard()
    {
        QFETCH(QByteArray, versionLine);
        QFETCH(QString, layout);
        Sandbox sandbox;
        QVERIFY(sandbox.start());
        // One version line and one page goto command, so the replay later logs exactly 1 commands.
        const QByteArray file = versionLine + "\n{20001:1}#{\"domain\":\"page\",\"command\":\"goto\",\"content\":{\"page\":\"1\"}}\n";
        sandbox.web()->addEndpoint({QStringLiteral("/files/trail/"), SigningRule::unsigned_(SigningRule::Source::None),
                                    [file](const WebRequest &, WebService &) { return WebAnswer::bytes(file, "text/plain"); }, true});
        QVERIFY(sandbox.writeEnvironment(m_program.environmentFile()));
        QVERIFY(sandbox.writeLaunch(m_program.tempDir()));
        // Without removing the previous row's log, the searches below could match lines written by
        // the earlier run.
        QFile::remove(m_program.logPath());

        QProcess process;
        QVERIFY(m_program.start(process));

        QTRY_VERIFY_WITH_TIMEOUT(log().contains("main:: board layout"), 30000);
        const QByteArray text = log();
        const int at = text.indexOf("main:: board layout");
        // Only the text from the layout marker up to its newline is kept, so the ratio must appear
        // on that line and not anywhere else in the log.
        const QByteArray line = text.mid(at, text.indexOf('\n', at) - at);
        QVERIFY2(line.contains(layout.toUtf8()), line.constData());
        // The same history reaches the board once the window is up.
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("SocketHandler::replayHistory: 1 commands"), 30000);
        // The program must have asked for the trail address, and the first such request must be
        // recorded with verdict ok.
        QVERIFY(!sandbox.web()->requests(QStringLiteral("/lesson/getTrailUrl")).isEmpty());
        QCOMPARE(sandbox.web()->requests(QStringLiteral("/lesson/getTrailUrl")).first().verdict, QStringLiteral("ok"));

        ClassroomProgram::stop(process, 10000);
    }

private:
    // Reads the log again on every call, which the QTRY polls depend on to see new lines.
    QByteArray log() const { return m_program.log(); }

    ClassroomProgram m_program;
};

QTEST_MAIN(TestHistoryLayout)
#include "tst_historylayout.moc"
