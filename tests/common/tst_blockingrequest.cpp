/*
 * Checks waitForReply() and BlockingGet against a loopback server that answers in scripted ways.
 * Each data row fetches one URL under size, idle and overall limits and expects a named failure.
 * Other tests start one wait inside another, check that input events are delivered while a wait
 * runs, and check that file, resource, data and ftp addresses give no body.
 */
#include "blockingget.h"
#include "blockingrequest.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// A loopback server that answers every request with one scripted behaviour:
// a head, then body pieces every intervalMs, then close or stay silent.
class ScriptedServer : public QTcpServer
{
public:
    QByteArray head;
    QByteArray piece;
    // Number of body pieces sent after the head; 0 sends the head alone.
    int pieces = 0;
    int intervalMs = 0;
    // When false, the socket stays open after the last piece, so only a limit can end the client's
    // wait.
    bool closeAtEnd = true;

    ScriptedServer()
    {
        // Binds to any free loopback port; url() reads that port back.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The answered property keeps a further readyRead, e.g. from more request
                    // bytes, from sending the answer a second time.
                    if (socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(head);
                    sendPieces(socket, pieces);
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(serverPort())); }

private:
    void sendPieces(QTcpSocket *socket, int left)
    {
        if (left <= 0) {
            if (closeAtEnd)
                socket->disconnectFromHost();
            return;
        }
        socket->write(piece);
        // Each piece is sent from a timer, so the event loop runs between pieces; with the socket
        // as context, a pending timer is dropped if the socket is destroyed.
        QTimer::singleShot(intervalMs, socket, [this, socket, left] { sendPieces(socket, left - 1); });
    }
};

QByteArray okHead(qint64 length)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    // A negative length leaves out Content-Length, so the body's end is known only when the server
    // closes.
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return head + "\r\n";
}

BlockingResult fetch(const QUrl &url, const TransferLimits &limits)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    askUncompressed(request);
    // The manager lives in this stack frame, so waitForReply must finish before fetch returns.
    return waitForReply(manager.get(request), limits);
}

} // namespace

class TestBlockingRequest : public QObject
{
    Q_OBJECT

private slots:
    void hostileAnswers_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<bool>("closeAtEnd");
        QTest::addColumn<QString>("failure");
        // Limits of every row: 64 KiB, 300 ms idle, 1500 ms overall.
        QTest::newRow("whole answer") << okHead(4 * 1024) << 4 << 5 << true << "ok";
        QTest::newRow("announced past the cap") << okHead(1024 * 1024 * 1024) << 1 << 5 << false << "too large";
        // 200 pieces of 1 KiB make 200 KiB, over 64 KiB, with no Content-Length announcing it.
        QTest::newRow("unannounced past the cap") << okHead(-1) << 200 << 1 << true << "too large";
        // The head alone and no close, so the 300 ms idle limit has to end the wait.
        QTest::newRow("silent after the head") << okHead(4096) << 0 << 0 << false << "time-out";
        // 40 pieces sent 100 ms apart take about 4 s, past the 1500 ms overall limit, although
        // each gap stays under the 300 ms idle limit.
        QTest::newRow("slow trickle past the overall limit") << okHead(1024 * 40) << 40 << 100 << true << "time-out";
        // 2 KiB arrive and the server closes, against 8 KiB announced.
        QTest::newRow("cut off before its length") << okHead(8 * 1024) << 2 << 5 << true << "cut off";
    }
    void hostileAnswers()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, pieces);
        QFETCH(int, intervalMs);
        QFETCH(bool, closeAtEnd);
        QFETCH(QString, failure);
        ScriptedServer server;
        server.head = head;
        server.piece = QByteArray(1024, 'x');
        server.pieces = pieces;
        server.intervalMs = intervalMs;
        server.closeAtEnd = closeAtEnd;
        QElapsedTimer clock;
        clock.start();
        const BlockingResult result = fetch(server.url(), TransferLimits::within(1500, 64 * 1024, 300));
        QCOMPARE(result.failure(), failure);
        // A body is expected only on success; every failure must leave it empty.
        QCOMPARE(result.body.isEmpty(), failure != QLatin1String("ok"));
        // No limit was outlived by much (the loop's own turn aside).
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    // A wait started inside another (a timer or a click delivered meanwhile)
    // ends no later than the outer wait's limit.
    void nestedWaitEndsWithTheOuterOne()
    {
        ScriptedServer silent;
        silent.head = okHead(4096);
        silent.closeAtEnd = false;
        BlockingResult inner;
        QElapsedTimer clock;
        clock.start();
        // The inner fetch starts 100 ms into the outer wait with a 60 s limit, yet it must time
        // out too, well before that.
        QTimer::singleShot(100, this, [&] { inner = fetch(silent.url(), TransferLimits::within(60000, 64 * 1024, 0)); });
        const BlockingResult outer = fetch(silent.url(), TransferLimits::within(800, 64 * 1024, 0));
        QVERIFY(outer.timedOut);
        QVERIFY(inner.timedOut);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }

    // The student's input is delivered while a request waits.
    void userInputIsDeliveredDuringTheWait()
    {
        ScriptedServer silent;
        silent.head = okHead(4096);
        silent.closeAtEnd = false;
        QWindow window;
        window.resize(50, 50);
        window.show();
        // Counts presses that arrive while blockingWaitDepth() is above zero; returning false lets
        // each event go on to the window.
        struct Probe : QObject
        {
            int pressesDuringWait = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::MouseButtonPress && blockingWaitDepth() > 0)
                    ++pressesDuringWait;
                return false;
            }
        } probe;
        window.installEventFilter(&probe);
        // The press is posted 100 ms into the 600 ms wait, so it is counted only if the wait keeps
        // delivering events.
        QTimer::singleShot(100, this, [&window] {
            QCoreApplication::postEvent(&window, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                                 QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                                                 Qt::NoModifier, Qt::MouseEventSynthesizedByApplication));
        });
        fetch(silent.url(), TransferLimits::within(600, 64 * 1024, 0));
        QCOMPARE(probe.pressesDuringWait, 1);
    }

    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("resource") << "qrc:/main.qml";
        QTest::newRow("data") << "data:text/plain,hello";
        QTest::newRow("ftp") << "ftp://127.0.0.1/x";
    }
    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, url);
        BlockingGet::Options options;
        options.timeoutMs = 1000;
        // Each of these addresses must fail and leave the body empty.
        const BlockingResult result = BlockingGet::get(QUrl(url), options);
        QVERIFY(!result.ok());
        QVERIFY(result.body.isEmpty());
    }
};

QTEST_MAIN(TestBlockingRequest)
#include "tst_blockingrequest.moc"
