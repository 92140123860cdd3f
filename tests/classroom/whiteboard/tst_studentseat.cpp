/*
 * Drives a student's board through the connection handler's readMessage, with messages that arrive
 * from the teacher's id, and checks the board's prompt signals, drawing right, end-of-lesson flags
 * and sent strokes. init runs before every test. It sets the process role to Student and builds
 * fresh StudentData for an 800x600 board, with one roster entry that is also the own user. It then
 * builds a new Board over a new SocketHandler and feeds startClass. cleanup destroys that board
 * and puts the Teacher role back. initTestCase makes the picture object once, and every board
 * shares it.
 */
#include "boarddriver.h"
#include "connection/linktimings.h"
#include "shell/processglobals.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/getoffsetimage.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace BoardDriver;

// The room's commands as the student's (and the auditor's) board meets them:
// fed to the connection handler as the server sends them, the board's
// reaction read where the window reads it (prompt codes, the drawing right,
// the end of the lesson), and what the seat's strokes send.
class TstStudentSeat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void roomCommands_data();
    void roomCommands();
    void strokesFollowTheBrushRight_data();
    void strokesFollowTheBrushRight();
    void undoTakesBackOnlyOwnStrokes();

private:
    // Wraps a body in the wire envelope "0#{sender:stamp}#body". The default sender is the teacher
    // id set in init, so fed commands count as coming from the teacher.
    void feed(const QString &body, const QString &sender = QStringLiteral("20001"))
    {
        m_board->handler()->readMessage(QStringLiteral("0#{") + sender + QStringLiteral(":1522720677947}#") + body);
    }
    // Builds an auth/control message carrying a right for a user. The tests pass "1" to grant the
    // brush and "0" to withdraw it.
    static QString control(const QString &user, const QString &right)
    {
        return QStringLiteral("{\"domain\":\"auth\",\"command\":\"control\",\"content\":{\"userId\":\"%1\",\"auth\":\"%2\"}}")
            .arg(user, right);
    }
    // A two-point trail on page 0. Fed with the default sender, it becomes a command whose
    // senderId is the teacher's, which the undo test checks for.
    static QString teacherStroke()
    {
        return QStringLiteral("{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{\"pageIndex\":\"0\",\"color\":\"000000\","
                              "\"width\":\"0.003906\",\"type\":\"0\",\"trail\":[{\"x\":\"0.1\",\"y\":\"0.1\"},"
                              "{\"x\":\"0.5\",\"y\":\"0.5\"}]}}");
    }

    // Root directory for both the picture store and StudentData. It lives as long as the test
    // object.
    QTemporaryDir m_root;
    // Made once per run, with this as its second argument, and handed to every board.
    GetOffsetImage *m_images = nullptr;
    std::unique_ptr<StudentData> m_data;
    std::unique_ptr<TemporaryParameter> m_params;
    // Declared after m_data and m_params, so it is destroyed before them; its handler was built
    // from their raw pointers.
    std::unique_ptr<Board> m_board;
};

void TstStudentSeat::initTestCase()
{
    m_images = newBoardImages(m_root.path(), this);
    m_images->setImageHeight(600);
}

void TstStudentSeat::init()
{
    // Set before the handler and board are built, so both start out on a student seat.
    ProcessGlobals::instance().role = LiveRole::Student;
    m_data = std::make_unique<StudentData>(m_root.path());
    m_params = std::make_unique<TemporaryParameter>();
    m_data->m_boardHeight = 600;
    m_data->m_boardWidth = 800;
    m_data->m_teacher.id = QStringLiteral("20001");
    Student a;
    a.id = QStringLiteral("30001");
    a.type = QStringLiteral("A");
    m_data->m_students << a;
    // The own user is that roster entry, id 30001. Control messages naming 30001 are about this
    // seat.
    m_data->m_selfUser = a;
    m_board = std::make_unique<Board>(
        new SocketHandler(m_data.get(), m_params.get(), LinkTimings(), false, false), m_images);
    // The lesson is on: what the student draws would go to the room.
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"startClass\",\"content\":{\"totalTime\":\"0\"}}"));
}

void TstStudentSeat::cleanup()
{
    // The board goes before the role is restored. The next init replaces m_data and m_params.
    m_board.reset();
    // Puts the role back to Teacher, so nothing after this test starts out as a student.
    ProcessGlobals::instance().role = LiveRole::Teacher;
}

void TstStudentSeat::roomCommands_data()
{
    QTest::addColumn<QStringList>("bodies");
    QTest::addColumn<QStringList>("prompts");   // the codes the window routes, in order
    QTest::addColumn<bool>("canDraw");
    QTest::addColumn<bool>("lessonEnded");

    const QString grant = control(QStringLiteral("30001"), QStringLiteral("1"));
    const QString withdraw = control(QStringLiteral("30001"), QStringLiteral("0"));
    // Builds a gotoPage auth message for this seat, with "1" granting the page right and "0"
    // refusing or withdrawing it.
    const auto gotoPage = [](const QString &right) {
        return QStringLiteral("{\"domain\":\"auth\",\"command\":\"gotoPage\",\"content\":{\"userId\":\"30001\",\"auth\":\"%1\"}}")
            .arg(right);
    };
    // Each row lists the bodies fed in order, the prompt codes expected from them, the final
    // drawing right and whether the lesson ended. A withdrawal repeats code 62 and leaves canDraw
    // false.
    QTest::newRow("brush granted") << QStringList{grant} << QStringList{"62"} << true << false;
    QTest::newRow("brush granted, then withdrawn") << QStringList{grant, withdraw} << QStringList{"62", "62"} << false << false;
    // A grant naming another user still prompts 62, but this seat's right stays off.
    QTest::newRow("brush granted to a classmate") << QStringList{control(QStringLiteral("30002"), QStringLiteral("1"))}
                                                  << QStringList{"62"} << false << false;
    QTest::newRow("page request granted") << QStringList{gotoPage("1")} << QStringList{"70"} << false << false;
    QTest::newRow("page request refused") << QStringList{gotoPage("0")} << QStringList{"71"} << false << false;
    // The same "0" body gives 71 as a first answer and 72 after a grant.
    QTest::newRow("page right granted, then withdrawn") << QStringList{gotoPage("1"), gotoPage("0")}
                                                        << QStringList{"70", "72"} << false << false;
    // A server kickOut prompts 88, but the lesson is not marked as ended.
    QTest::newRow("kicked out") << QStringList{QStringLiteral("{\"domain\":\"server\",\"command\":\"kickOut\",\"content\":{}}")}
                                << QStringList{"88"} << false << false;
    // finishClass after a grant keeps canDraw true and marks the end both by signal and in the
    // parameters.
    QTest::newRow("lesson finished")
        << QStringList{grant, QStringLiteral("{\"domain\":\"control\",\"command\":\"finishClass\",\"content\":{}}")}
        << QStringList{"62", "65"} << true << true;
}

void TstStudentSeat::roomCommands()
{
    QFETCH(QStringList, bodies);
    QFETCH(QStringList, prompts);
    QFETCH(bool, canDraw);
    QFETCH(bool, lessonEnded);

    // Spies attach after init, so the startClass prompt from init is not counted.
    QSignalSpy promptSpy(m_board.get(), &TrailBoard::sigPromptInterface);
    QSignalSpy endSpy(m_board.get(), &TrailBoard::sigStudentEndClass);
    for (const QString &body : bodies)
        feed(body);

    QStringList shown;
    // The first argument of each emission is the prompt code.
    for (const QList<QVariant> &args : promptSpy)
        shown << args.at(0).toString();
    QCOMPARE(shown, prompts);
    QCOMPARE(m_board->canDraw(), canDraw);
    // The accessor and the Qt property must agree.
    QCOMPARE(m_board->property("canDraw").toBool(), canDraw);
    QCOMPARE(endSpy.count() > 0, lessonEnded);
    QCOMPARE(m_params->m_lessonFinished, lessonEnded);
}

void TstStudentSeat::strokesFollowTheBrushRight_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("sent");
    // An empty right feeds no control message at all.
    QTest::newRow("student before the grant") << int(LiveRole::Student) << "" << false;
    QTest::newRow("student after the grant") << int(LiveRole::Student) << "1" << true;
    QTest::newRow("student after the withdrawal") << int(LiveRole::Student) << "0" << false;
    QTest::newRow("auditor, even when granted") << int(LiveRole::Auditor) << "1" << false;
}

void TstStudentSeat::strokesFollowTheBrushRight()
{
    QFETCH(int, role);
    QFETCH(QString, right);
    QFETCH(bool, sent);
    // The board was already built as a student's. The auditor row expects nothing to be sent, so
    // the role in force at stroke time decides.
    ProcessGlobals::instance().role = LiveRole(role);
    if (!right.isEmpty())
        feed(control(QStringLiteral("30001"), right));

    m_board->drawThrough(line(QPointF(100, 300), QPointF(700, 300), 20));

    QCOMPARE(!m_board->texts(QStringLiteral("trail")).isEmpty(), sent);
    // Nothing is drawn locally either when nothing is sent.
    QImage layer = m_board->layerImage();
    // (400, 300) lies on the stroke, midway between its ends.
    QCOMPARE(qAlpha(layer.pixel(400, 300)) > 0, sent);
}

void TstStudentSeat::undoTakesBackOnlyOwnStrokes()
{
    // The brush is granted first, so the seat's own stroke may be recorded.
    feed(control(QStringLiteral("30001"), QStringLiteral("1")));
    feed(teacherStroke());
    // The teacher's stroke is the page's only command.
    QCOMPARE(m_board->handler()->documents().currentPage().commands.size(), 1);

    // Nothing of the student's own: the teacher's stroke stays.
    m_board->undo();
    QCOMPARE(m_board->handler()->documents().currentPage().commands.size(), 1);

    // An own stroke may be split into several commands, so only "more than one" is checked.
    m_board->drawThrough(line(QPointF(100, 300), QPointF(700, 300), 20));
    const int withOwn = m_board->handler()->documents().currentPage().commands.size();
    QVERIFY(withOwn > 1);
    m_board->undo();
    const auto &commands = m_board->handler()->documents().currentPage().commands;
    QVERIFY(commands.size() < withOwn);
    // Undo removed at least one command, and the teacher's stroke is still first.
    QCOMPARE(commands.first().senderId, QStringLiteral("20001"));
}

QTEST_MAIN(TstStudentSeat)
#include "tst_studentseat.moc"
