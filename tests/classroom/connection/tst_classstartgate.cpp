/*
 * Checks, row by row, whether ClassStartGate::leavesBeforeStart lets a command text out before the
 * lesson starts. kinds_data builds most texts with the real BoardCommands and TrailCommands
 * builders, so the gate is tested against exactly what the board produces, plus a few hand-written
 * texts. kinds compares the gate's answer with the expected flag. The auth rows share one builder
 * and differ in their first argument, so the gate must decide by that kind string and not by the
 * auth command as a whole.
 */
#include "connection/classstartgate.h"
#include "whiteboard/model/boardcommands.h"
#include "whiteboard/model/trailcommands.h"

#include <QtTest>

// Which of the commands the board makes may leave before the lesson starts:
// the start itself and the answers or requests someone waits for; every
// other kind stays on this side until the start.
class TstClassStartGate : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("leaves");
        // One user id for every row that names a user, so rows differ only in the command kind.
        const QString user = QStringLiteral("30001");
        QTest::newRow("start") << BoardCommands::startClass("1", "1", "shengwang") << true;
        QTest::newRow("entry granted") << BoardCommands::enterRoomGranted(user) << true;
        // The refusal leaves even though its value is "0": the kind "enterRoom" decides, not the
        // granted or refused value.
        QTest::newRow("entry refused") << BoardCommands::auth("enterRoom", user, "0") << true;
        QTest::newRow("leave answer") << BoardCommands::auth("exit", user, "1") << true;
        QTest::newRow("finish answer") << BoardCommands::auth("finishResp", user, "1") << true;
        QTest::newRow("own leave request") << BoardCommands::auth("exitRequest", user, "1") << true;

        // Drawing, page, view and media commands all stay behind until the start.
        QTest::newRow("stroke") << TrailCommands::trailCommand({{0.1, 0.1}, {0.2, 0.2}}, 0.000977, Qt::red, false) << false;
        QTest::newRow("undo") << TrailCommands::undoCommand(0) << false;
        QTest::newRow("add page") << TrailCommands::addPageCommand(0) << false;
        QTest::newRow("goto") << TrailCommands::gotoPageCommand(1) << false;
        QTest::newRow("scroll") << TrailCommands::zoomInOutCommand(0.5) << false;
        QTest::newRow("question") << BoardCommands::question("question", "q", "p", "c") << false;
        QTest::newRow("answer panel") << BoardCommands::answerPanel("openCorrect", "p", "c", "q") << false;
        QTest::newRow("pointer") << BoardCommands::cursor(0.5, 0.5) << false;
        QTest::newRow("face") << BoardCommands::magicface("http://127.0.0.1/a.gif") << false;
        QTest::newRow("camera state") << BoardCommands::settingInfo(user, "1", "1") << false;
        // The finish command itself is held, although the answer to it (the "finishResp" row)
        // leaves.
        QTest::newRow("finish class") << BoardCommands::finishClass() << false;
        QTest::newRow("media playback") << BoardCommands::avControl("1", "play", "0", "http://127.0.0.1/a.mp3") << false;
        QTest::newRow("media change") << BoardCommands::changeAudio("1", "2") << false;
        QTest::newRow("lesson time") << BoardCommands::totalTime() << false;
        // Written by hand rather than by a builder; a system report is held back like any other
        // kind not listed as leaving.
        QTest::newRow("line report") << QStringLiteral("SYSTEM{\"domain\":\"system\",\"command\":\"currentDelay\",\"content\":{}}") << false;
        // Same builder, user and value "1" as the leave answer, yet held: only the kind string
        // differs.
        QTest::newRow("brush right") << BoardCommands::auth("control", user, "1") << false;
        QTest::newRow("page right answer") << BoardCommands::auth("gotoPage", user, "1") << false;
        // The page request stays although the own leave request leaves, so a "Request" suffix
        // alone does not let a command out.
        QTest::newRow("own page request") << BoardCommands::auth("gotoPageRequest", user, "1") << false;
        // Text that does not parse as JSON counts as staying, never as leaving.
        QTest::newRow("not json") << QStringLiteral("SYSTEM{") << false;
        // Valid JSON that is an array stays even when it names startClass; only the command object
        // of the start row leaves.
        QTest::newRow("array") << QStringLiteral("[\"startClass\"]") << false;
    }
    void kinds()
    {
        QFETCH(QString, text);
        QFETCH(bool, leaves);
        // The gate is asked through the class with the text alone, so no gate state carries over
        // between rows.
        QCOMPARE(ClassStartGate::leavesBeforeStart(text), leaves);
    }
};

QTEST_GUILESS_MAIN(TstClassStartGate)
#include "tst_classstartgate.moc"
