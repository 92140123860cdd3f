/*
 * Checks that texts and picture addresses sent by the service cannot make the lobby's QML boxes
 * fetch anything unasked. A loopback QTcpServer counts every connection it accepts and closes each
 * one at once. Markup whose image tags point at that server is passed to each box's show(), and
 * the count must stay at zero while the text items keep the plain-text format. A second test gives
 * a screen first a local file URL and then a web URL for an image property, and only the web one
 * may be loaded.
 */
#include "screenharness.h"

#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QTcpSocket>

// Texts the web service sends, shown by the lobby's boxes: markup in them is
// shown as written, and a picture it names is never fetched.
class TestLobbyServerTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The server takes any free port on loopback; the rows' %1 placeholders receive that port.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        // Each connection is counted and closed without an answer. An image load therefore fails,
        // but the attempt still shows in m_fetches.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_fetches;
                socket->close();
            }
        });
    }

    void boxesShowMarkupAsText_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("textItem");
        QTest::addColumn<QString>("markup");
        const QString picture = QStringLiteral("<img src=\"http://127.0.0.1:%1/a.png\">");
        const QString styled = QStringLiteral("<b>登录失败</b><img src='http://127.0.0.1:%1/b.png' width=800>");
        QTest::newRow("message box, picture") << "ZQMessageBox.qml" << "messageBoxText" << picture;
        QTest::newRow("message box, styled") << "ZQMessageBox.qml" << "messageBoxText" << styled;
        QTest::newRow("notice, picture") << "ZQMassgeTipsControl.qml" << "noticeTip" << picture;
    }
    void boxesShowMarkupAsText()
    {
        QFETCH(QString, file);
        QFETCH(QString, textItem);
        QFETCH(QString, markup);
        markup = markup.arg(m_server.serverPort());
        // The server lives across rows, so the count is reset for each row.
        m_fetches = 0;
        ScreenHarness screen;
        QVERIFY(screen.load(file, {}));
        // The message box's show() takes a heading as well.
        const bool shown = file == QLatin1String("ZQMessageBox.qml")
            ? QMetaObject::invokeMethod(screen.root(), "show", Q_ARG(QVariant, markup), Q_ARG(QVariant, QString()))
            : QMetaObject::invokeMethod(screen.root(), "show", Q_ARG(QVariant, markup));
        QVERIFY(shown);
        // Any fetch caused by showing the text would connect within this wait, before the count is
        // checked.
        QTest::qWait(300);
        QCOMPARE(m_fetches, 0);
        QCOMPARE(screen.root()->property("text").toString(), markup);
        QQuickItem *item = screen.find(textItem);
        QVERIFY(item);
        // The item and all its QObject descendants are checked. Any text item showing the markup
        // must use plain-text format.
        const QList<QQuickItem *> texts = item->findChildren<QQuickItem *>();
        for (QQuickItem *text : texts + QList<QQuickItem *>{item})
            if (text->inherits("QQuickText") && text->property("text").toString() == markup)
                QCOMPARE(text->property("textFormat").toInt(), 0);   // Text.PlainText
    }

    // A picture the service names is fetched only from the web: a local
    // file it points at stays unread, a web address is fetched.
    void picturesComeOnlyFromTheWeb_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("imageItem");
        QTest::addColumn<bool>("asCourse");
        QTest::newRow("head picture") << "ZQNavigationView.qml" << "headPicture" << "headImage" << false;
        // For the details screen, the URL sits inside a course map rather than at the top level.
        QTest::newRow("course cover") << "ZQMiniClassDetails.qml" << "coverUrl" << "coverImage" << true;
    }
    void picturesComeOnlyFromTheWeb()
    {
        QFETCH(QString, file);
        QFETCH(QString, property);
        QFETCH(QString, imageItem);
        QFETCH(bool, asCourse);
        QTemporaryDir dir;
        // The file is a real, readable PNG, so a load would reach Ready. This makes the status
        // check below meaningful.
        const QString local = dir.filePath(QStringLiteral("private.png"));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(local));
        const auto shown = [&](const QString &url) {
            return asCourse ? QVariantMap{{QStringLiteral("course"), QVariantMap{{property, url}}}}
                            : QVariantMap{{property, url}};
        };

        ScreenHarness screen;
        QVERIFY(screen.load(file, shown(QUrl::fromLocalFile(local).toString())));
        QQuickItem *image = screen.find(imageItem);
        QVERIFY(image);
        QTest::qWait(300);
        // An empty source with a status short of Ready shows that the local file was never read.
        QVERIFY(image->property("source").toUrl().isEmpty());
        QVERIFY(image->property("status").toInt() != 1);   // Image.Ready

        // The second screen gets an http URL on the counting server, and at least one connection
        // must arrive.
        m_fetches = 0;
        ScreenHarness web;
        QVERIFY(web.load(file, shown(QStringLiteral("http://127.0.0.1:%1/head.png").arg(m_server.serverPort()))));
        QTRY_VERIFY(m_fetches > 0);
    }

private:
    QTcpServer m_server;
    int m_fetches = 0;
};

QTEST_MAIN(TestLobbyServerTexts)
#include "tst_lobbyservertexts.moc"
