#include "commandtexts.h"
#include "connection/linktimings.h"
#include "connection/sockethandler.h"
#include "demodata.h"
#include "exercises/lessontrail.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/trailboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A finished lesson's recorded history replayed onto the board: every stroke
// lands on its page, and the server's own synchronisation that follows adds
// only what the recording did not hold.
class TestHistoryReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        StudentData::instance()->m_boardHeight = 600;
        StudentData::instance()->m_boardWidth = 800;
        StudentData::instance()->m_selfUser.id = QStringLiteral("1001");
        m_images = new GetOffsetImage(m_root.path(), this);
        GetOffsetImage::ReferenceSizes sizes;
        sizes.boardWidth = 800;
        sizes.boardHeight = 600;
        sizes.fullWidth = 1000;
        sizes.fullHeight = 750;
        m_images->setReferenceSizes(sizes);
        m_images->setImageHeight(600);
        TemporaryParameter::instance()->m_isStartClass = false;
        m_lesson = m_demo.demoLesson();
        m_commands = m_demo.trailCommands(m_lesson.lessonId);
    }

    void replayedStrokesLandOnTheirPages()
    {
        std::unique_ptr<TrailBoard> board(newBoard());
        QSignalSpy prompts(board.get(), &TrailBoard::sigPromptInterface);
        board->setAllTrails(history());
        QCOMPARE(strokesPerPage(*board), expectedStrokes());
        QVERIFY(prompts.contains(QList<QVariant>{QStringLiteral("2")}));

        // The board shows the last page of the recording with its strokes;
        // the blank page in front of the courseware has none.
        QCOMPARE(board->handler()->documents().currentPageIndex(), 3);
        QVERIFY(inkPixels(*board) > 0);
        board->goPage(0);
        QCOMPARE(inkPixels(*board), 0);
        board->goPage(1);
        QVERIFY(inkPixels(*board) > 0);
    }

    void serverSynchronisationAddsOnlyWhatIsNew()
    {
        std::unique_ptr<TrailBoard> board(newBoard());
        board->setAllTrails(history());

        // The server holds the same commands (its own time stamps) and one
        // stroke drawn after the recording ended.
        QStringList server = m_commands;
        const QString late = CommandText::trail({{0.2, 0.2}, {0.4, 0.4}}, QStringLiteral("00ff00"));
        server << late;
        board->handler()->parseMsg(QStringLiteral("0"), QStringLiteral("0"), synchronize(server, 2));

        QList<int> expected = expectedStrokes();
        ++expected[3];
        QCOMPARE(strokesPerPage(*board), expected);
    }

    void aSecondReplayOrOneAfterTheServerChangesNothing()
    {
        std::unique_ptr<TrailBoard> board(newBoard());
        board->setAllTrails(history());
        board->setAllTrails(history());
        QCOMPARE(strokesPerPage(*board), expectedStrokes());

        // An empty history (a failed download at start) does not block the real one.
        std::unique_ptr<TrailBoard> retried(newBoard());
        retried->setAllTrails(QByteArray());
        retried->setAllTrails(history());
        QCOMPARE(strokesPerPage(*retried), expectedStrokes());

        std::unique_ptr<TrailBoard> late(newBoard());
        late->handler()->parseMsg(QStringLiteral("0"), QStringLiteral("0"), synchronize(m_commands, 1));
        late->setAllTrails(history());
        QCOMPARE(strokesPerPage(*late), expectedStrokes());
    }

    void malformedHistoryChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("garbage") << QByteArray("not a message");
        QTest::newRow("cut short") << history().left(200);
        QTest::newRow("other command") << QByteArray("1#{0:1}#{\"domain\":\"server\",\"command\":\"heartBeat\",\"content\":{}}");
    }
    void malformedHistoryChangesNothing()
    {
        QFETCH(QByteArray, text);
        std::unique_ptr<TrailBoard> board(newBoard());
        board->setAllTrails(text);
        QCOMPARE(strokesPerPage(*board).value(1), 0);
        // A good history can still follow.
        board->setAllTrails(history());
        QCOMPARE(strokesPerPage(*board), expectedStrokes());
    }

    // The page a shown courseware picture belongs to is found in the
    // courseware map of the handler's live values, which the courseware list
    // filled; the board keeps no copy.
    void boardFindsCoursewarePagesThroughItsContext()
    {
        TemporaryParameter params;
        params.m_coursewareMap.insert(QStringLiteral("分数"), {QStringLiteral("101"), QStringLiteral("102")});
        params.m_coursewareDocIds.insert(QStringLiteral("分数"), QStringLiteral("1"));
        auto *handler = new SocketHandler(StudentData::instance(), &params, LinkTimings(), false, false);
        TrailBoard board(handler, m_images);
        QSignalSpy updated(&board, &TrailBoard::updateFileurlCOntent);
        emit board.sigSendUrl(QStringLiteral("http://h/lesson/viewStuLessonDoc?userId=9&docId=102"), 1, 1, false, QString());
        QCOMPARE(updated.count(), 1);
        QCOMPARE(board.coursewarePosition(), 2);
        QCOMPARE(board.coursewareDocId(), QStringLiteral("102"));
        QCOMPARE(params.m_currentDocId, QStringLiteral("1"));
        QCOMPARE(params.m_pageMap.value(QStringLiteral("1")), 2);
        emit board.sigSendUrl(QStringLiteral("http://h/x.png"), 1, 1, false, QString());
        QCOMPARE(board.coursewarePosition(), -1);
    }

private:
    TrailBoard *newBoard()
    {
        auto *handler = new SocketHandler(StudentData::instance(), TemporaryParameter::instance(), LinkTimings(), false, false);
        auto *board = new TrailBoard(handler, m_images);
        board->setSize(QSizeF(800, 600));
        return board;
    }

    QByteArray history() const { return LessonTrail::convert(m_demo.trailFile(m_lesson.lessonId).toUtf8()).text; }

    // A complete synchronize answer of the server with these commands.
    QString synchronize(const QStringList &commands, qint64 time) const
    {
        QJsonArray entries;
        int index = 1;
        for (const QString &command : commands)
            entries.append(QStringLiteral("%1#{%2:%3}#%4").arg(index++).arg(m_demo.teacher().teacherId).arg(time).arg(command));
        const QJsonObject content{{QStringLiteral("state"), QStringLiteral("complete")}, {QStringLiteral("commands"), entries}};
        return CommandText::server(QStringLiteral("synchronize"), content);
    }

    // Pages of the lesson's document: blank page 0, then the courseware pages.
    QList<int> strokesPerPage(const TrailBoard &board) const
    {
        QList<int> counts;
        for (const MessageModel &page : board.handler()->documents().pages(m_lesson.docId)) {
            int strokes = 0;
            for (const Msg &msg : page.commands)
                strokes += msg.command.contains(QLatin1String("\"trail\"")) ? 1 : 0;
            counts << strokes;
        }
        return counts;
    }

    QList<int> expectedStrokes() const
    {
        // The recording draws two strokes on each of the first three pages.
        QList<int> counts{0};
        for (int page = 1; page <= m_demo.pageUrls(m_lesson.docId).size(); ++page)
            counts << (page <= 3 ? 2 : 0);
        return counts;
    }

    static int inkPixels(const TrailBoard &board)
    {
        const QImage image = board.layerImage();
        int ink = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                ink += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        return ink;
    }

    QTemporaryDir m_root;
    GetOffsetImage *m_images = nullptr;
    DemoData m_demo{QDateTime(QDate(2026, 12, 12), QTime(19, 10))};
    DemoData::Lesson m_lesson;
    QStringList m_commands;
};

QTEST_MAIN(TestHistoryReplay)
#include "tst_historyreplay.moc"
