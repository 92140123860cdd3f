/*
 * Drives a whiteboard through its network link to an in-process classroom server on loopback. The
 * test points the process-wide student settings at a fresh listener, seeds one history stroke,
 * then builds a board and waits for that stroke's ink to appear. It then checks the order of the
 * prompt signals and that a stroke pushed live by another member is drawn. Finally, once the class
 * starts, it checks that a stroke drawn with synthetic mouse events reaches the server as a trail
 * command.
 */
#include "connection/linkevents.h"
#include "classroomserver.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/trailboard.h"
#include "whiteboard/model/trailcommands.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Lesson id shared by the settings, the seeded history and every server call, so all of them
// address the same room.
const QString kLesson = QStringLiteral("300104");

class Board : public TrailBoard
{
public:
    // Same 800 x 600 size as the board size written into the student settings, so normalised
    // stroke points land on the pixels that inkNear probes.
    Board() { setSize(QSizeF(800, 600)); }
    // A press names the left button as both trigger and held button; move has no trigger but left
    // held, release the reverse, which is how a drag reaches the handlers.
    void press(QPointF p) { QMouseEvent e(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); mousePressEvent(&e); }
    void move(QPointF p) { QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier); mouseMoveEvent(&e); }
    void release(QPointF p) { QMouseEvent e(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier); mouseReleaseEvent(&e); }

    // Returns the highest alpha in a 7 x 7 pixel square around p, so a stroke a pixel or two off
    // still counts; points off the image are skipped, and 0 means no ink.
    int inkNear(QPointF p) const
    {
        const QImage image = layerImage();
        int best = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (image.valid(int(p.x()) + dx, int(p.y()) + dy))
                    best = qMax(best, qAlpha(image.pixel(int(p.x()) + dx, int(p.y()) + dy)));
        return best;
    }
};

QString horizontalTrail(double y)
{
    // Five points from x 0.1 to 0.9 at height y, as board fractions: y 0.5 on the 600-pixel-high
    // board passes pixel (400, 300), y 0.25 passes (400, 150).
    return TrailCommands::trailCommand({{0.1, y}, {0.3, y}, {0.5, y}, {0.7, y}, {0.9, y}}, 0.007812, Qt::red, false);
}

} // namespace

// The board as the window creates it, against the sandbox's classroom server
// on loopback: it connects by itself, draws the synchronised history and live
// strokes, and its own strokes reach the server once the class runs.
class TestBoardLink : public QObject
{
    Q_OBJECT

private slots:
    void boardConnectsSynchronisesAndDraws()
    {
        QTemporaryDir home;
        // HOME points at a fresh temporary folder, so anything written under it starts empty.
        qputenv("HOME", home.path().toUtf8());

        ClassroomServer server;
        // A negative result fails the test before any settings are written.
        QVERIFY(server.addListener() >= 0);
        // The first listener supplies both the TCP and UDP ports the board connects to.
        const ClassroomServer::Listener listener = server.listeners().first();
        StudentData *data = StudentData::instance();
        data->m_address = QStringLiteral("127.0.0.1");
        data->m_port = listener.tcpPort;
        data->m_udpPort = listener.udpPort;
        data->m_socketFlag = true;
        data->m_lessonId = kLesson;
        data->m_selfUser.id = QStringLiteral("20001");
        data->m_selfUser.type = QStringLiteral("TEA");
        data->m_teacher.id = QStringLiteral("20001");
        data->m_boardHeight = 600;
        data->m_boardWidth = 800;

        // A stroke recorded before the board joins.
        server.appendHistory(kLesson, QStringLiteral("30001"), horizontalTrail(0.5));

        // Built only after the settings and the seeded history are in place, since the board
        // connects by itself with what the settings hold.
        Board board;
        QSignalSpy prompts(&board, &TrailBoard::sigPromptInterface);
        // Alpha above 200 at the centre means the seeded stroke at y 0.5 was synchronised and
        // drawn; up to 10 seconds allowed.
        QTRY_VERIFY_WITH_TIMEOUT(board.inkNear(QPointF(400, 300)) > 200, 10000);
        QVERIFY(server.members(kLesson).contains(QStringLiteral("20001")));
        // The link's states come first (connecting, up), then the room's.
        const auto roomPrompts = [&prompts] {
            QStringList texts;
            for (const QList<QVariant> &prompt : prompts)
                if (prompt.first().toInt() < LinkEvents::LinkConnecting)
                    texts.append(prompt.first().toString());
            return texts;
        };
        QTRY_VERIFY(!roomPrompts().isEmpty());
        QCOMPARE(prompts.first().first().toString(), QString::number(LinkEvents::LinkConnecting));
        QCOMPARE(roomPrompts().first(), QStringLiteral("1"));   // entered, synchronising

        // A live stroke of another user.
        server.pushCommand(kLesson, horizontalTrail(0.25), QStringLiteral("30001"));
        QTRY_VERIFY(board.inkNear(QPointF(400, 150)) > 200);

        // Once the class has started, the own strokes go to the server.
        server.startClass(kLesson);
        QTRY_VERIFY(TemporaryParameter::instance()->m_isStartClass);
        // Same width as horizontalTrail uses; the server is expected to receive it as widthType 2.
        board.changeBrushSize(0.007812);
        board.press(QPointF(100, 450));
        // Ten moves 50 pixels apart carry the stroke from x 100 to 600 along y 450.
        for (int i = 1; i <= 10; ++i)
            board.move(QPointF(100 + i * 50, 450));
        board.release(QPointF(600, 450));
        // Checked without waiting: the own stroke is drawn locally during the mouse events
        // themselves.
        QVERIFY(board.inkNear(QPointF(350, 450)) > 200);
        // Each substring is waited for separately in what the server receives, up to 10 seconds
        // each.
        QVERIFY(server.waitForIncoming(QStringLiteral("\"command\":\"trail\""), 10000));
        QVERIFY(server.waitForIncoming(QStringLiteral("\"widthType\":\"2\""), 10000));
    }
};

QTEST_MAIN(TestBoardLink)
#include "tst_boardlink.moc"
