/*
 * Feeds a real SocketHandler input no ordinary peer sends. The first test passes readMessage one
 * command, or a "synchronize" whose entries are whole envelopes quoted into a JSON string list. It
 * then counts the strokes on the current document's pages against
 * TrailCommands::kMaxReceivedPoints. The second test binds two loopback UDP sockets and lets the
 * handler send its first datagram to the one set as the server. The other socket then sends an
 * encoded "changeCmd" to the client's port, and the test checks that the port, the enter flag and
 * the forger's socket stay untouched.
 */
#include "connection/linkcodec.h"
#include "connection/sockethandler.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/model/trailcommands.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

// Builds a trail command of `points` points. x is fixed and y cycles through 0.0 to 0.9 by i % 10,
// so two points give [{"x":"0.5","y":"0.0"},{"x":"0.5","y":"0.1"}].
QString trailOf(int points, const QString &color)
{
    QString list;
    // Reserves roughly one entry's length per point, so the 450 000-point text grows without
    // repeated reallocation.
    list.reserve(points * 28);
    for (int i = 0; i < points; ++i)
        list += QStringLiteral("%1{\"x\":\"0.5\",\"y\":\"0.%2\"}").arg(i ? QStringLiteral(",") : QString()).arg(i % 10);
    return QStringLiteral("{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{\"trail\":[%1],\"width\":\"0.000977\","
                          "\"color\":\"%2\",\"type\":\"pencil\"}}")
        .arg(list, color);
}

QString polygonOf(int points)
{
    QString list;
    for (int i = 0; i < points; ++i)
        list += QStringLiteral("%1{\"x\":\"0.1\",\"y\":\"0.2\"}").arg(i ? QStringLiteral(",") : QString());
    return QStringLiteral("{\"domain\":\"draw\",\"command\":\"polygon\",\"content\":{\"trail\":[%1],\"color\":\"000000\"}}").arg(list);
}

// Every message gets the same fixed sender block, which names student 30001 from init, so commands
// arrive from a known student.
QString envelope(const QString &sequence, const QString &body)
{
    return sequence + QStringLiteral("#{30001:1522720677947}#") + body;
}

// Backslashes are escaped before quotes; the other order would double the backslash added in front
// of each quote. a"b becomes "a\"b".
QString quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

// A classroom peer or server that sends what no real one would: commands
// far too large, and datagrams from somebody else on the machine. The real
// handler and transport take them on loopback.
class TstHostilePeer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_data = std::make_unique<StudentData>(m_dir.path());
        m_params = std::make_unique<TemporaryParameter>();
        // Self and teacher share one id, so the handler runs as the lesson's own teacher with one
        // student.
        m_data->m_selfUser.id = QStringLiteral("20001");
        m_data->m_teacher.id = QStringLiteral("20001");
        m_data->m_selfUser.type = QStringLiteral("TEA");
        m_data->m_lessonId = QStringLiteral("5005");
        Student a;
        a.id = QStringLiteral("30001");
        a.type = QStringLiteral("A");
        m_data->m_students << a;
    }
    // The handler holds pointers into m_data and m_params, so it must be gone before the next init
    // replaces them.
    void cleanup() { m_handler.reset(); }

    // One received command over the point limit is dropped with a log line;
    // everything else of the message is applied.
    void strokesOverThePointLimitAreDropped_data()
    {
        QTest::addColumn<QStringList>("commands");   // one message, or the entries of one synchronize
        QTest::addColumn<int>("strokesKept");
        QTest::addColumn<int>("pagesAfter");
        const int limit = TrailCommands::kMaxReceivedPoints;
        QTest::newRow("450 000-point stroke") << QStringList{trailOf(450000, "ff0000")} << 0 << 1;
        QTest::newRow("one point over the limit") << QStringList{trailOf(limit + 1, "ff0000")} << 0 << 1;
        // Exactly kMaxReceivedPoints is kept, so the limit is inclusive.
        QTest::newRow("at the limit") << QStringList{trailOf(limit, "ff0000")} << 1 << 1;
        QTest::newRow("polygon over the limit") << QStringList{polygonOf(limit + 1)} << 0 << 1;
        // The 200 000-point entry is dropped, yet the entries after it still apply. The three
        // 38-point strokes are kept, and the page insert makes two pages; the insert itself is not
        // counted as a page command.
        QTest::newRow("synchronize with one huge stroke")
            << QStringList{trailOf(38, "000001"), trailOf(200000, "ff0000"), trailOf(38, "000002"),
                           QStringLiteral("{\"domain\":\"page\",\"command\":\"insert\",\"content\":{\"page\":\"0\"}}"),
                           trailOf(38, "000003")}
            << 3 << 2;
    }
    void strokesOverThePointLimitAreDropped()
    {
        QFETCH(QStringList, commands);
        QFETCH(int, strokesKept);
        QFETCH(int, pagesAfter);
        m_handler = std::make_unique<SocketHandler>(m_data.get(), m_params.get(), LinkTimings(), false, false);
        QSignalSpy drawn(m_handler.get(), &SocketHandler::sigDrawLine);
        // A single command goes out with sequence "0". For a synchronize, each entry carries its
        // own sequence i + 1 inside the quoted list, and the whole list travels in a sequence "0"
        // envelope.
        if (commands.size() == 1) {
            m_handler->readMessage(envelope(QStringLiteral("0"), commands.first()));
            QCOMPARE(drawn.count(), strokesKept);
        } else {
            QStringList entries;
            for (int i = 0; i < commands.size(); ++i)
                entries << quoted(envelope(QString::number(i + 1), commands.at(i)));
            m_handler->readMessage(envelope(QStringLiteral("0"),
                                            QStringLiteral("{\"domain\":\"server\",\"command\":\"synchronize\",\"content\":"
                                                           "{\"state\":\"complete\",\"commands\":[%1]}}")
                                                .arg(entries.join(QLatin1Char(',')))));
        }
        // Stored commands are counted on every path, not only the sigDrawLine count, which is
        // checked for single messages.
        const DocumentMap &documents = m_handler->documents();
        int kept = 0;
        const QList<MessageModel> pages = documents.pages(documents.currentDocId());
        for (const MessageModel &page : pages)
            kept += page.commands.size();
        QCOMPARE(kept, strokesKept);
        QCOMPARE(pages.size(), pagesAfter);
    }

    // A forged "changeCmd" from another local port must not move the link:
    // the client would send its enter request, password digest included,
    // to the forger.
    void forgedServerMoveIsIgnored()
    {
        QUdpSocket server;
        // Port 0 lets the system choose a free port, so runs do not collide.
        QVERIFY(server.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QUdpSocket forger;
        QVERIFY(forger.bind(QHostAddress(QHostAddress::LocalHost), 0));
        // UDP link, as the chaos test sets this flag from its tcp column. m_port is set to 1 only
        // to be checked unchanged afterwards.
        m_data->m_socketFlag = false;
        m_data->m_address = QStringLiteral("127.0.0.1");
        m_data->m_port = 1;
        m_data->m_udpPort = server.localPort();
        // No datagram is sent by the test, so the handler's first datagram comes on its own.
        m_handler = std::make_unique<SocketHandler>(m_data.get(), m_params.get(), LinkTimings(), true, true);

        // The enter request reaches the server: now the client's port is known.
        QTRY_VERIFY(server.hasPendingDatagrams());
        QHostAddress client;
        quint16 clientPort = 0;
        // Only the sender's address and port are used; they are where the forged move is aimed.
        QByteArray first(int(server.pendingDatagramSize()), '\0');
        server.readDatagram(first.data(), first.size(), &client, &clientPort);

        const QString move = QStringLiteral(
            "0#{1:1}#{\"domain\":\"server\",\"command\":\"changeCmd\",\"content\":{\"cmd\":\"server\",\"data\":\"127.0.0.1\","
            "\"port\":\"%1\"}}").arg(forger.localPort());
        // The move is encoded as a real UDP record but sent from the forger's port, not from the
        // configured server port.
        QVERIFY(forger.writeDatagram(LinkCodec::encodeUdpRecord(move), QHostAddress::LocalHost, clientPort) > 0);
        // The test gives the handler time to process the datagram before checking that nothing
        // moved.
        QTest::qWait(300);
        QCOMPARE(m_data->m_port, 1);
        // No "C" enter flag and no datagram at the forger: the client sent nothing to the named
        // address.
        QCOMPARE(m_params->m_enterFlag == QStringLiteral("C"), false);
        QVERIFY(!forger.hasPendingDatagrams());
    }

private:
    // Lives as long as the test object, so every StudentData of every test writes inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<StudentData> m_data;
    std::unique_ptr<TemporaryParameter> m_params;
    std::unique_ptr<SocketHandler> m_handler;
};

QTEST_GUILESS_MAIN(TstHostilePeer)
#include "tst_hostilepeer.moc"
