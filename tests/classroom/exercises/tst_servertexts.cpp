/*
 * Loads single QML files of the classroom window from the source tree and feeds them texts and
 * addresses the way a server or peer would. A local TCP server counts every connection it accepts
 * in m_fetches, which init resets before each test, so any attempted picture fetch raises the
 * count. Prompts must keep markup as plain text, and question content must keep only styling tags.
 * Pictures and media naming a local file, a resource or a bare path must not be loaded.
 */
#include "qmltypes.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

QUrl qmlFile(const QString &name)
{
    // Built from QIRO_SOURCE_DIR, so the views read the QML sources directly. With an empty name
    // the result is the qml folder itself, which later serves as the prefix of the view's own
    // files.
    return QUrl::fromLocalFile(qEnvironmentVariable("QIRO_SOURCE_DIR") + QStringLiteral("/classroom/qml/") + name);
}

QQuickItem *child(QObject *root, const char *name)
{
    // Looks up a descendant item by object name and returns null when none matches; callers check
    // this with QVERIFY.
    return root->findChild<QQuickItem *>(QLatin1String(name));
}

} // namespace

// Texts a server or a peer sends, shown by the window: markup in them is
// shown as it is written (prompts) or cut down to a few styling tags
// (question texts); a picture they name is never fetched.
class TestServerTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The classroom QML types must be registered before any view loads a file that uses them.
        registerClassroomQmlTypes();
        // Listens on a port the system picks; the rows put serverPort() into their %1
        // placeholders.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Each accepted connection counts as one fetch and is closed at once, so no picture
            // data is ever served.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_fetches;
                socket->close();
            }
        });
    }
    // Reset before each test so that connections from one test are never counted in the next.
    void init() { m_fetches = 0; }

    void promptsShowMarkupAsText_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::newRow("remote picture") << QStringLiteral("<img src=\"http://127.0.0.1:%1/a.png\">");
        QTest::newRow("styled picture") << QStringLiteral("<b>x</b><img src='http://127.0.0.1:%1/b.png' width=900>");
        QTest::newRow("html document") << QStringLiteral("<html><body><img src=\"http://127.0.0.1:%1/c.png\"></body></html>");
    }
    void promptsShowMarkupAsText()
    {
        QFETCH(QString, markup);
        markup = markup.arg(m_server.serverPort());
        std::unique_ptr<QQuickView> view(show(QStringLiteral("PopupWidget.qml")));
        QObject *popup = view->rootObject();
        // The same markup goes through both popup entry points, show and then showToast.
        QVERIFY(QMetaObject::invokeMethod(popup, "show", Q_ARG(QVariant, QStringLiteral("continueLesson")),
                                          Q_ARG(QVariant, markup), Q_ARG(QVariant, QString())));
        QVERIFY(QMetaObject::invokeMethod(popup, "showToast", Q_ARG(QVariant, markup)));
        // The 300 ms wait gives the views time to open a connection before the count is read.
        QTest::qWait(300);
        QCOMPARE(m_fetches, 0);
        QQuickItem *prompt = child(popup, "promptText");
        QVERIFY(prompt);
        QCOMPARE(prompt->property("text").toString(), markup);
        // The prompt keeps the markup unchanged and its textFormat is 0, so tags are displayed
        // literally.
        QCOMPARE(prompt->property("textFormat").toInt(), 0);   // Text.PlainText
    }

    void questionTextsKeepOnlyStyling()
    {
        std::unique_ptr<QQuickView> view(show(QStringLiteral("QuestionView.qml")));
        QObject *question = view->rootObject();
        const QString markup = QStringLiteral("<p>x<sup>2</sup> = <b>4</b><img src=\"http://127.0.0.1:%1/q.png\"></p>")
                                   .arg(m_server.serverPort());
        // The question is set as a map whose content key carries the markup.
        question->setProperty("question", QVariantMap{{QStringLiteral("content"), markup}});
        QTest::qWait(300);
        QCOMPARE(m_fetches, 0);
        QQuickItem *content = child(question, "questionContent");
        QVERIFY(content);
        // The <img> is gone while <p>, <sup> and <b> remain.
        QCOMPARE(content->property("text").toString(), QStringLiteral("<p>x<sup>2</sup> = <b>4</b></p>"));
    }

    // Pictures and media named by the service or a peer are loaded only
    // from the web: a local file is never shown or played.
    void namedFilesOutsideTheWebAreNotLoaded_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("file, upper case") << "FILE:///etc/hostname";
        QTest::newRow("resource") << "qrc:/main.qml";
        QTest::newRow("plain path") << "/etc/hostname";
    }
    void namedFilesOutsideTheWebAreNotLoaded()
    {
        QFETCH(QString, url);
        std::unique_ptr<QQuickView> question(show(QStringLiteral("QuestionView.qml")));
        const QString web = QStringLiteral("http://127.0.0.1:%1/w.png").arg(m_server.serverPort());
        question->rootObject()->setProperty(
            "question", QVariantMap{{QStringLiteral("content"), QStringLiteral("q")},
                                    {QStringLiteral("writeImages"), QVariantList{url, web}}});
        // Every picture shown: the view's own icons, or a web address.
        const QString ownFiles = qmlFile(QString()).toString();
        QStringList sources;
        imageSources(question->rootObject(), &sources);
        // The web address must appear among the shown sources; this proves writeImages is
        // displayed at all, so the local url's absence means something.
        QVERIFY2(sources.contains(web), qPrintable(sources.join(QLatin1Char(' '))));
        for (const QString &source : qAsConst(sources))
            QVERIFY2(source.isEmpty() || source.startsWith(QLatin1String("http:")) || source.startsWith(ownFiles),
                     qPrintable(source));

        std::unique_ptr<QQuickView> media(show(QStringLiteral("MediaPlayerView.qml")));
        QObject *player = media->rootObject();
        // Both a direct play call and a remote play command through handleRemote must leave
        // currentUrl empty for the local url.
        QVERIFY(QMetaObject::invokeMethod(player, "play", Q_ARG(QVariant, QStringLiteral("a.mp3")), Q_ARG(QVariant, url)));
        QCOMPARE(player->property("currentUrl").toString(), QString());
        QVERIFY(QMetaObject::invokeMethod(player, "handleRemote", Q_ARG(QVariant, QStringLiteral("1")),
                                          Q_ARG(QVariant, QStringLiteral("0")), Q_ARG(QVariant, QStringLiteral("play")),
                                          Q_ARG(QVariant, url)));
        QCOMPARE(player->property("currentUrl").toString(), QString());
    }

private:
    static void imageSources(QQuickItem *item, QStringList *sources)
    {
        // Only QQuickImage items, the class behind QML Image, contribute a source; every other
        // item is only searched for children.
        if (item->inherits("QQuickImage"))
            *sources << item->property("source").toUrl().toString();
        for (QQuickItem *child : item->childItems())
            imageSources(child, sources);
    }

    // The caller owns the returned view. A window that is never exposed only logs a warning and
    // the test goes on.
    QQuickView *show(const QString &file)
    {
        auto *view = new QQuickView;
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(900, 600);
        view->setSource(qmlFile(file));
        view->show();
        if (!QTest::qWaitForWindowExposed(view))
            qWarning() << "TestServerTexts: window not exposed" << file;
        return view;
    }

    QTcpServer m_server;
    // Connections accepted since the last init.
    int m_fetches = 0;
};

QTEST_MAIN(TestServerTexts)
#include "tst_servertexts.moc"
