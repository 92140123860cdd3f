#include "classroomwindow.h"
#include "classroomendpoints.h"
#include "connection/sockethandler.h"
#include "platform.h"
#include "qmltypes.h"
#include "sandbox.h"
#include "shell/studentdata.h"
#include "shell/windowlayout.h"
#include "whiteboard/trailboard.h"
#include "windowcontext.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include "quickitems.h"

// The exercise screens inside the real classroom window (main.qml from the
// sources, with the registered types) against an in-process sandbox: the
// settings menu opens the lesson menu, a column opens its questions and the
// exercise buttons appear in the page bar.
class TestWindowExercises : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(m_dir.filePath(QStringLiteral("bin")));
        Sandbox::Options options;
        options.mediaRelay = false;
        QVERIFY(m_sandbox.start(options));
        QVERIFY(prepareClassroomWindowFor(m_sandbox, m_engine, m_dir.filePath(QStringLiteral("bin"))));
        m_window = loadClassroomWindow(
            m_engine, QUrl::fromLocalFile(qEnvironmentVariable("QIRO_SOURCE_DIR") + QStringLiteral("/classroom/qml/main.qml")));
        QVERIFY(m_window);
        m_board = m_window->findChild<TrailBoard *>();
        QVERIFY(m_board);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->property("isSynFinished").toBool(), 30000);
        QMetaObject::invokeMethod(item("popupWidget"), "close");
    }

    void settingsMenuOpensTheLessonMenuAndAColumnItsQuestions()
    {
        QCOMPARE(m_window->property("exerciseMode").toInt(), 2);
        QVERIFY(!item("modeAnalysis")->isVisible());
        click(item("settingsButton"));
        click(item("settingsMenu_lessonMenu"));
        QQuickItem *menu = item("lessonMenu");
        QVERIFY(menu->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(item("plan_5001"), 20000);
        click(item("plan_5001"));
        QTRY_VERIFY(item("column_6003"));
        // A small window scrolls the plan's columns into view.
        const QRectF shown = menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
        QTRY_VERIFY(shown.contains(item("column_6003")->mapRectToScene(QRectF(0, 0, 1, 1))));
        click(item("column_6003"));

        QQuickItem *question = item("questionView");
        QTRY_VERIFY(question->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(item("questionContent")->property("text").toString().startsWith(QStringLiteral("第4题")), 20000);
        QVERIFY(!menu->isVisible());
        // The window turned to practice and knows the column.
        QCOMPARE(m_window->property("exerciseMode").toInt(), 1);
        QCOMPARE(m_window->property("currentColumnId").toString(), QStringLiteral("6003"));
        QCOMPARE(m_board->handler()->documents().currentDocId(), QStringLiteral("5001|6003"));

        // The practice buttons sit in the page bar.
        QQuickItem *start = item("modeStart");
        QTRY_VERIFY(start->isVisible() && start->isEnabled());
        bool inBar = false;
        for (QQuickItem *p = start; p; p = p->parentItem())
            inBar = inBar || p->objectName() == QLatin1String("exerciseButtonArea");
        QVERIFY(inBar);

        // The board follows the question pages of the column.
        click(item("questionNext"));
        QTRY_VERIFY(item("questionContent")->property("text").toString().startsWith(QStringLiteral("第5题")));
        QTRY_COMPARE(m_board->handler()->documents().currentPageIndex(), 2);

        click(item("modeAnalysis"));
        QTRY_VERIFY(item("analysisView")->isVisible());
        QCOMPARE(item("analysisAnswer")->property("text").toString(), QStringLiteral("B"));
        // Esc closes the panel on top, the analysis, and leaves the question.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("analysisView")->isVisible());
        QVERIFY(question->isVisible());
    }

    void settingsMenuOffersExport()
    {
        click(item("settingsButton"));
        QVERIFY(item("settingsMenu_exportPdf"));
        QCOMPARE(item("settingsMenu_exportPdf")->property("visible").toBool(), true);
        click(item("settingsButton"));
        // The export as the dialog starts it once a place is chosen.
        const QString path = m_dir.filePath(QStringLiteral("lesson.pdf"));
        QQuickItem *dialog = item("pdfExport");
        QVERIFY(QMetaObject::invokeMethod(dialog, "startTo", Q_ARG(QVariant, path)));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->property("phase").toString(), QStringLiteral("done"), 60000);
        int pages = 0;
        for (const QString &id : m_board->handler()->documents().documentIds())
            pages += m_board->handler()->documents().pages(id).size();
        QCOMPARE(dialog->property("total").toInt(), pages);
        QVERIFY(QFileInfo(path).size() > 0);
        click(item("pdfClose"));
    }

private:
    QQuickItem *item(const char *name) const
    {
        return findQuickItem(m_window->contentItem(), QLatin1String(name));
    }
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QTRY_VERIFY2(target->isVisible(), qPrintable(target->objectName()));
        // Rows and columns place their items on the next frame.
        QSignalSpy frame(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QVERIFY(frame.wait(10000));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    QTemporaryDir m_dir;
    Sandbox m_sandbox;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    TrailBoard *m_board = nullptr;
};

// The window keeps pictures and answers under the Documents folder: the
// test gets a home of its own.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QApplication app(argc, argv);
    TestWindowExercises test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowexercises.moc"
