/*
 * Loads each classroom QML screen into its own QQuickView with the registered classroom types,
 * against the fixture's sandbox service, and drives it with real mouse events. initTestCase starts
 * the fixture once and builds the cloud adapter, uploader and image helper that every test shares,
 * so their state carries from test to test. init reapplies the launch context and drains the
 * warning collector before each test. The helpers open a view, find objects by name across both
 * the object tree and the item tree, and click an item only once its position has settled. Boards
 * are built fresh per test.
 */
#include "warningcollector.h"
#include "../services/servicefixture.h"

#include "classroomendpoints.h"
#include "connection/linktimings.h"
#include "connection/sockethandler.h"
#include "exercises/lessontrail.h"
#include "export/lessonpdfexport.h"
#include "exercises/zqcloudclassmanageradapter.h"
#include "exercises/zqhomeworkwrittingboard.h"
#include "qmltypes.h"
#include "services/loadinformation.h"
#include "services/networkaccessmanagerinfor.h"
#include "shell/temporaryparameter.h"
#include "whiteboard/getoffsetimage.h"
#include "whiteboard/trailboard.h"

#include <QApplication>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>

namespace {

QUrl qmlFile(const QString &name)
{
    // With QIRO_SOURCE_DIR unset, the path starts at the filesystem root and the screen will not
    // load.
    return QUrl::fromLocalFile(qEnvironmentVariable("QIRO_SOURCE_DIR") + QStringLiteral("/classroom/qml/") + name);
}

} // namespace

// The exercise, lesson-menu, courseware, media and export screens, each
// loaded alone with the real registered types against the sandbox and used
// with the mouse as a student or teacher would.
class TestExerciseScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The collector is installed first, so warnings from starting the fixture and registering
        // types are caught too; init discards them.
        m_warnings.install();
        QVERIFY(m_fx.start());
        registerClassroomQmlTypes();
        // The shared student data gets the same 800 by 600 board size that newBoard gives each
        // board.
        StudentData::instance()->m_boardHeight = 600;
        StudentData::instance()->m_boardWidth = 800;
        TemporaryParameter::instance()->m_isStartClass = false;
        m_images = new GetOffsetImage(m_docs.path(), this);
        // The adapter shares the fixture's client and is reused by every test; answers saved
        // through it stay in the sandbox across tests.
        m_cloud = new ZQCloudClassManagerAdapter(m_fx.client.get(), 100000, 60000, this);
        m_uploader = new LoadInforMation(m_fx.host(), m_fx.host(), 15000, 15000, this);
    }
    void init()
    {
        // Any warning left over from the previous test is thrown away, so each test sees only its
        // own.
        m_fx.applyLaunchContext();
        m_warnings.take();
    }

    void everyScreenLoadsWithoutWarnings_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *name : {"CloudRoomMeun.qml", "ExerciseHandoutMenu.qml", "QuestionView.qml", "HomeworkAnswerBoard.qml",
                                 "ExerciseCorrectionView.qml", "ExerciseAnswerAnalysis.qml", "ExerciseModeBar.qml",
                                 "ExerciseButton.qml", "ExerciseScreens.qml", "CoursewareList.qml", "MediaPlayerView.qml", "PdfExportDialog.qml"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyScreenLoadsWithoutWarnings()
    {
        QFETCH(QString, file);
        std::unique_ptr<QQuickView> view(show(file));
        QVERIFY(view->rootObject());
        // The short wait lets bindings and deferred loading emit their warnings before they are
        // collected.
        QTest::qWait(50);
        const QStringList warnings = m_warnings.take();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // The plans of the lesson, then the chosen plan's columns; choosing them
    // builds the column documents on the board and switches to the column.
    void lessonMenuChoosesPlanAndColumn()
    {
        std::unique_ptr<TrailBoard> board(newBoard());
        std::unique_ptr<QQuickView> view(show(QStringLiteral("CloudRoomMeun.qml")));
        QObject *menu = view->rootObject();
        menu->setProperty("cloudClass", QVariant::fromValue<QObject *>(m_cloud));
        menu->setProperty("board", QVariant::fromValue<QObject *>(board.get()));
        menu->setProperty("lessonId", StudentData::instance()->m_lessonId);
        QMetaObject::invokeMethod(menu, "load");
        // Plans arrive asynchronously from the sandbox, hence the retrying comparison.
        QTRY_COMPARE(menu->property("plans").toList().size(), 2);
        QCOMPARE(child(menu, "menuPrompt")->property("text").toString(), QStringLiteral("请选择讲义"));

        QSignalSpy chosen(menu, SIGNAL(columnChosen(QString, QString, int, QVariant)));
        click(view.get(), child(menu, "plan_5001"));
        QTRY_COMPARE(menu->property("columns").toList().size(), 3);
        // The reference stays valid because the board is declared before the view and outlives it
        // in this test.
        const DocumentMap &documents = board->handler()->documents();
        // Choosing a plan already creates documents keyed "plan|column", for example "5001|6002",
        // before any column is clicked.
        QVERIFY(documents.documentIds().contains(QStringLiteral("5001|6002")));

        click(view.get(), child(menu, "column_6002"));
        QTRY_COMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).toString(), QStringLiteral("5001"));
        QCOMPARE(chosen.first().at(1).toString(), QStringLiteral("6002"));
        // The fourth signal argument is a JavaScript array; it goes through QJSValue to a variant
        // list, whose first entry must be "7003".
        QCOMPARE(chosen.first().at(3).value<QJSValue>().toVariant().toList().value(0).toString(), QStringLiteral("7003"));
        QCOMPARE(documents.currentDocId(), QStringLiteral("5001|6002"));
        shot(view.get(), "lesson-menu");

        // After the room's synchronisation the menu follows the room's
        // column without moving the board itself.
        QVERIFY(QMetaObject::invokeMethod(menu, "selectSynchronised", Q_ARG(QVariant, QStringLiteral("5001")),
                                          Q_ARG(QVariant, QStringLiteral("6003"))));
        QCOMPARE(menu->property("currentColumnId").toString(), QStringLiteral("6003"));
        // The board's current document is unchanged: only the menu followed the synchronised
        // column.
        QCOMPARE(documents.currentDocId(), QStringLiteral("5001|6002"));

        // The document plan puts its pictures on the board.
        const auto doc = m_fx.sandbox.data()->documents().at(1);
        click(view.get(), child(menu, "plan_" + doc.docId.toLatin1()));
        QTRY_VERIFY(documents.documentIds().contains(doc.docId));
    }

    // The sandbox's demo questions, turned page by page; an option chosen
    // and submitted reaches the service.
    void questionViewShowsAndTurnsQuestions()
    {
        m_cloud->getLessonList();
        std::unique_ptr<QQuickView> view(show(QStringLiteral("QuestionView.qml")));
        QObject *question = view->rootObject();
        question->setProperty("cloudClass", QVariant::fromValue<QObject *>(m_cloud));
        question->setProperty("lessonId", StudentData::instance()->m_lessonId);
        QSignalSpy turned(question, SIGNAL(pageTurned(int)));
        // The view opens with a plan, a column and two question ids, so paging runs from "1 / 2"
        // to "2 / 2".
        QMetaObject::invokeMethod(question, "open", Q_ARG(QVariant, QStringLiteral("5001")), Q_ARG(QVariant, QStringLiteral("6001")),
                                  Q_ARG(QVariant, QVariant(QStringList{QStringLiteral("7001"), QStringLiteral("7002")})));
        QObject *content = child(question, "questionContent");
        QTRY_VERIFY(content->property("text").toString().startsWith(QStringLiteral("第1题")));
        QCOMPARE(child(question, "questionPage")->property("text").toString(), QStringLiteral("1 / 2"));
        // The previous button is disabled on the first page, and the next button is disabled on
        // the last.
        QVERIFY(!child(question, "questionPrevious")->property("enabled").toBool());

        click(view.get(), child(question, "questionNext"));
        QTRY_VERIFY(content->property("text").toString().startsWith(QStringLiteral("第2题")));
        QCOMPARE(child(question, "questionPage")->property("text").toString(), QStringLiteral("2 / 2"));
        QVERIFY(!child(question, "questionNext")->property("enabled").toBool());
        // The page number carried by pageTurned counts from 1, so turning to the second page emits
        // 2.
        QCOMPARE(turned.last().first().toInt(), 2);
        // A written question offers the answer board, not options.
        QVERIFY(child(question, "questionWrite")->property("visible").toBool());

        click(view.get(), child(question, "questionPrevious"));
        QTRY_VERIFY(content->property("text").toString().startsWith(QStringLiteral("第1题")));
        // Submitting stays disabled until an option is chosen; option_1, the second option,
        // records "B".
        QVERIFY(!child(question, "questionSubmit")->property("enabled").toBool());
        click(view.get(), child(question, "option_1"));
        QCOMPARE(question->property("chosenOption").toString(), QStringLiteral("B"));
        shot(view.get(), "question-view");
        // The count is taken first because the sandbox keeps answers from earlier tests; only the
        // growth by one is checked.
        const int before = ClassroomRecords::savedAnswers(m_fx.sandbox.data()).size();
        click(view.get(), child(question, "questionSubmit"));
        QTRY_COMPARE(ClassroomRecords::savedAnswers(m_fx.sandbox.data()).size(), before + 1);
        const QJsonObject answer = ClassroomRecords::savedAnswers(m_fx.sandbox.data()).last();
        QCOMPARE(answer.value(QLatin1String("questionId")).toString(), QStringLiteral("7001"));
        QCOMPARE(answer.value(QLatin1String("studentAnswer")).toString(), QStringLiteral("B"));
        QCOMPARE(answer.value(QLatin1String("itemId")).toString(), QStringLiteral("6001"));
    }

    // Two strokes, undo, redo; then the answer is saved, uploaded and
    // stored with the uploaded picture, which shows the ink.
    void answerBoardUndoRedoSaveAndUpload()
    {
        std::unique_ptr<QQuickView> view(show(QStringLiteral("HomeworkAnswerBoard.qml")));
        QObject *root = view->rootObject();
        root->setProperty("cloudClass", QVariant::fromValue<QObject *>(m_cloud));
        root->setProperty("uploader", QVariant::fromValue<QObject *>(m_uploader));
        root->setProperty("lessonId", StudentData::instance()->m_lessonId);
        root->setProperty("planId", QStringLiteral("5001"));
        root->setProperty("columnId", QStringLiteral("6001"));
        root->setProperty("questionId", QStringLiteral("7002"));
        auto *writing = qobject_cast<ZQHomeworkWrittingBoard *>(child(root, "writingBoard"));
        QVERIFY(writing);
        // Strokes are placed by the board's size, so the test waits until layout has given it a
        // real one.
        QTRY_VERIFY(writing->width() > 200 && writing->height() > 150);

        // Mouse events go to the view in scene coordinates, so the board's rectangle is mapped to
        // the scene.
        const QRectF area = writing->mapRectToScene(QRectF(0, 0, writing->width(), writing->height()));
        // Each stroke starts at 20% of the width and at fraction y of the height, then makes 12
        // moves of 5% of the width, zigzagging 3 px. With a width of 400 the step is 20 px, so the
        // stroke runs from x 80 to x 320.
        const auto stroke = [&](double y) {
            const QPoint from = (area.topLeft() + QPointF(area.width() * 0.2, area.height() * y)).toPoint();
            QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, from);
            for (int i = 1; i <= 12; ++i)
                QTest::mouseMove(view.get(), from + QPoint(i * int(area.width() * 0.05), i % 2 ? 3 : -3));
            QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, from + QPoint(12 * int(area.width() * 0.05), 0));
        };
        // Counts pixels with any alpha in a band of 12 rows around fraction y of the ink layer,
        // clipped to the image. With a height of 300 and y of 0.3, that is rows 84 to 95.
        const auto inkNear = [&](double y) {
            const QImage layer = writing->layerImage();
            int ink = 0;
            const int row = int(layer.height() * y);
            for (int yy = qMax(0, row - 6); yy < qMin(layer.height(), row + 6); ++yy)
                for (int x = 0; x < layer.width(); ++x)
                    ink += qAlpha(layer.pixel(x, yy)) > 0 ? 1 : 0;
            return ink;
        };
        stroke(0.3);
        stroke(0.7);
        // Each stroke counts as one step.
        QCOMPARE(writing->step(), 2);
        shot(view.get(), "answer-board");
        QVERIFY(inkNear(0.3) > 0);
        QVERIFY(inkNear(0.7) > 0);

        click(view.get(), child(root, "answerUndo"));
        QCOMPARE(writing->step(), 1);
        QVERIFY(inkNear(0.3) > 0);
        QCOMPARE(inkNear(0.7), 0);
        // The second undo clears both strokes, and one redo brings back only the first, so step
        // returns to 1 with ink only near 0.3.
        click(view.get(), child(root, "answerUndo"));
        click(view.get(), child(root, "answerRedo"));
        QCOMPARE(writing->step(), 1);
        QVERIFY(inkNear(0.3) > 0);
        QCOMPARE(inkNear(0.7), 0);
        click(view.get(), child(root, "answerRedo"));
        QVERIFY(inkNear(0.7) > 0);

        const int before = ClassroomRecords::savedAnswers(m_fx.sandbox.data()).size();
        click(view.get(), child(root, "answerSubmit"));
        // Submitting first uploads the picture and then saves the answer, hence the long time-out.
        QTRY_COMPARE_WITH_TIMEOUT(root->property("status").toString(), QStringLiteral("done"), 30000);
        QTRY_COMPARE(ClassroomRecords::savedAnswers(m_fx.sandbox.data()).size(), before + 1);
        const QJsonObject answer = ClassroomRecords::savedAnswers(m_fx.sandbox.data()).last();
        QCOMPARE(answer.value(QLatin1String("questionId")).toString(), QStringLiteral("7002"));
        const QString url = root->property("uploadedUrl").toString();
        QVERIFY(!url.isEmpty());
        // writeImages holds JSON text for an array whose only entry is the uploaded URL.
        QCOMPARE(QJsonDocument::fromJson(answer.value(QLatin1String("writeImages")).toString().toUtf8()).array(),
                 QJsonArray{url});
        // The sandbox keeps each upload under its URL path, so the stored bytes can be decoded and
        // inspected.
        const QImage uploaded = QImage::fromData(m_fx.sandbox.data()->upload(QUrl(url).path()));
        QVERIFY(!uploaded.isNull());
        // The picture is the written area on white, with both strokes dark.
        const auto darkRow = [&](double y) {
            const int row = int(uploaded.height() * y);
            for (int yy = qMax(0, row - 6); yy < qMin(uploaded.height(), row + 6); ++yy)
                for (int x = 0; x < uploaded.width(); ++x)
                    if (qGray(uploaded.pixel(x, yy)) < 160)
                        return true;
            return false;
        };
        QVERIFY(darkRow(0.3));
        QVERIFY(darkRow(0.7));
        QVERIFY(!darkRow(0.5));
    }

    void correctionSavesTheVerdict()
    {
        std::unique_ptr<QQuickView> view(show(QStringLiteral("ExerciseCorrectionView.qml")));
        QObject *root = view->rootObject();
        root->setProperty("cloudClass", QVariant::fromValue<QObject *>(m_cloud));
        root->setProperty("lessonId", StudentData::instance()->m_lessonId);
        root->setProperty("planId", QStringLiteral("5001"));
        root->setProperty("columnId", QStringLiteral("6003"));
        // The view fills its reasons from the adapter's answer for this lesson and plan; the
        // sandbox gives four.
        m_cloud->getErrorReasons(StudentData::instance()->m_lessonId.toLong(), 5001);
        QTRY_COMPARE(root->property("errorReasons").toList().size(), 4);
        QVariantMap question{{QStringLiteral("id"), QStringLiteral("7004")}, {QStringLiteral("content"), QStringLiteral("第4题")},
                             {QStringLiteral("studentAnswer"), QStringLiteral("1/4")}, {QStringLiteral("orderNumber"), 4}};
        QMetaObject::invokeMethod(root, "open", Q_ARG(QVariant, question));
        // Saving stays disabled until a verdict is chosen.
        QVERIFY(!child(root, "correctionSave")->property("enabled").toBool());
        click(view.get(), child(root, "verdict_0"));
        click(view.get(), child(root, "reason_1"));
        shot(view.get(), "correction");
        QSignalSpy corrected(root, SIGNAL(corrected()));
        click(view.get(), child(root, "correctionSave"));
        QTRY_COMPARE(corrected.count(), 1);
        QCOMPARE(root->property("status").toString(), QStringLiteral("done"));
        const WebRequest saved = m_fx.last(QStringLiteral("/api/lessonPlan/saveTeacherComment"));
        QCOMPARE(saved.form.value(QStringLiteral("questionId")), QStringLiteral("7004"));
        // verdict_0 is sent as status "0", and reason_1 sends the name of the second reason.
        QCOMPARE(saved.form.value(QStringLiteral("questionStatus")), QStringLiteral("0"));
        QCOMPARE(saved.form.value(QStringLiteral("errorName")), QStringLiteral("审题不清"));
        QCOMPARE(saved.form.value(QStringLiteral("itemId")), QStringLiteral("6003"));
    }

    void analysisShowsAnswerAndVerdict()
    {
        std::unique_ptr<QQuickView> view(show(QStringLiteral("ExerciseAnswerAnalysis.qml")));
        QObject *root = view->rootObject();
        QSignalSpy info(m_cloud, &ZQCloudClassManagerAdapter::sigQuestionInfo);
        m_cloud->findQuestionDetailById(StudentData::instance()->m_lessonId.toLong(), 5001, 6001, QStringLiteral("7001"));
        // The count is checked at once, so the adapter must emit the detail within the call.
        QCOMPARE(info.count(), 1);
        QJsonObject detail = info.first().first().toJsonObject();
        detail.insert(QStringLiteral("studentAnswer"), QStringLiteral("A"));
        root->setProperty("question", detail.toVariantMap());
        // The detail's correct answer is B. A student answer of A gives the wrong-answer verdict,
        // and changing it to B switches the verdict text.
        QCOMPARE(child(root, "analysisAnswer")->property("text").toString(), QStringLiteral("B"));
        QCOMPARE(child(root, "analysisStudentAnswer")->property("text").toString(), QStringLiteral("A"));
        QCOMPARE(child(root, "analysisVerdict")->property("text").toString(), QStringLiteral("错误"));
        shot(view.get(), "answer-analysis");
        QVERIFY(child(root, "analysisText")->property("text").toString().contains(QStringLiteral("平均分成4份")));
        detail.insert(QStringLiteral("studentAnswer"), QStringLiteral("B"));
        root->setProperty("question", detail.toVariantMap());
        QCOMPARE(child(root, "analysisVerdict")->property("text").toString(), QStringLiteral("正确"));
    }

    void coursewareListPutsADocumentOnTheBoard()
    {
        std::unique_ptr<TrailBoard> board(newBoard());
        // The resources object is declared before the view, so it is destroyed after the view that
        // points to it.
        NetworkAccessManagerInfor resources(m_fx.host(), TemporaryParameter::instance());
        std::unique_ptr<QQuickView> view(show(QStringLiteral("CoursewareList.qml")));
        QObject *root = view->rootObject();
        root->setProperty("resources", QVariant::fromValue<QObject *>(&resources));
        root->setProperty("board", QVariant::fromValue<QObject *>(board.get()));
        QMetaObject::invokeMethod(root, "load");
        // The list comes over the network, so the wait is longer.
        QTRY_VERIFY_WITH_TIMEOUT(root->property("names").toList().size() >= 1, 15000);
        shot(view.get(), "courseware-list");
        QSignalSpy chosen(root, SIGNAL(coursewareChosen(QString, QString)));
        click(view.get(), child(root, "courseware_0"));
        QTRY_COMPARE(chosen.count(), 1);
        // The second signal argument is JSON text, and the document id sits under content.docId.
        const QString docId = QJsonDocument::fromJson(chosen.first().at(1).toString().toUtf8())
                                  .object().value(QLatin1String("content")).toObject().value(QLatin1String("docId")).toString();
        QVERIFY(!docId.isEmpty());
        QVERIFY(board->handler()->documents().documentIds().contains(docId));
    }

    void exportDialogReportsProgressAndTheSavedFile()
    {
        std::unique_ptr<TrailBoard> board(newBoard());
        // The sandbox demo lesson's trail file is converted and loaded, giving the export real
        // pages.
        board->setAllTrails(LessonTrail::convert(m_fx.sandbox.data()->trailFile(m_fx.sandbox.data()->demoLesson().lessonId).toUtf8()).text);
        std::unique_ptr<QQuickView> view(show(QStringLiteral("PdfExportDialog.qml")));
        QObject *root = view->rootObject();
        root->setProperty("board", QVariant::fromValue<QObject *>(board.get()));
        // The second picture arrives only when the test lets it: the dialog
        // shows the pages done so far while the export runs.
        auto *exporter = qobject_cast<LessonPdfExport *>(root->property("exporter").value<QObject *>());
        QVERIFY(exporter);
        // These are atomics because the loader runs off the test's thread: the test keeps checking
        // the dialog while the loader blocks.
        std::atomic_int loads{0};
        std::atomic_bool release{false};
        exporter->setPictureLoader([&](const QString &) {
            // The first call returns at once, since loads is still 0; every later call blocks
            // until release is set.
            if (loads++ >= 1)
                while (!release)
                    QThread::msleep(5);
            QImage picture(800, 600, QImage::Format_RGB32);
            picture.fill(QColor(250, 248, 240));
            return picture;
        });
        const QString path = m_docs.filePath(QStringLiteral("dialog.pdf"));
        QMetaObject::invokeMethod(root, "startTo", Q_ARG(QVariant, path));
        QVERIFY(root->property("visible").toBool());
        // A second load means the export is now stalled on its second picture.
        QTRY_VERIFY_WITH_TIMEOUT(loads >= 2, 30000);
        // (blank pages have no picture to wait for)
        QTRY_VERIFY(root->property("done").toInt() >= 1);
        const int done = root->property("done").toInt();
        QCOMPARE(root->property("phase").toString(), QStringLiteral("running"));
        // While it is stalled, fewer pages are done than the total, and the dialog is still
        // running.
        QVERIFY(done < root->property("total").toInt());
        QVERIFY(child(root, "pdfCancel")->property("visible").toBool());
        QVERIFY(child(root, "pdfStatus")->property("text").toString().contains(QStringLiteral("已导出 %1 / ").arg(done)));
        shot(view.get(), "pdf-export-progress");
        // Releasing lets the remaining pictures through, so the export can finish.
        release = true;
        QTRY_COMPARE_WITH_TIMEOUT(root->property("phase").toString(), QStringLiteral("done"), 60000);
        QVERIFY(QFile::exists(path));
        QCOMPARE(root->property("done").toInt(), root->property("total").toInt());
        QVERIFY(child(root, "pdfStatus")->property("text").toString().contains(path));
        shot(view.get(), "pdf-export-done");
        click(view.get(), child(root, "pdfClose"));
        QVERIFY(!root->property("visible").toBool());

        // A place that cannot be written shows the failure.
        QMetaObject::invokeMethod(root, "startTo", Q_ARG(QVariant, m_docs.filePath(QStringLiteral("missing/x.pdf"))));
        QTRY_COMPARE_WITH_TIMEOUT(root->property("phase").toString(), QStringLiteral("failed"), 60000);
        QVERIFY(!child(root, "pdfStatus")->property("text").toString().isEmpty());
    }

    // The screens together as the window uses them: the menu opens a
    // column, its first question shows with the practice buttons, and the
    // analysis opens on the question shown.
    void screensTogetherFromMenuToAnalysis()
    {
        std::unique_ptr<TrailBoard> board(newBoard());
        NetworkAccessManagerInfor resources(m_fx.host(), TemporaryParameter::instance());
        std::unique_ptr<QQuickView> view(show(QStringLiteral("ExerciseScreens.qml")));
        // The combined screens get a larger window than show's default of 760 by 620.
        view->resize(1100, 760);
        QObject *root = view->rootObject();
        root->setProperty("resources", QVariant::fromValue<QObject *>(&resources));
        root->setProperty("cloudClass", QVariant::fromValue<QObject *>(m_cloud));
        root->setProperty("uploader", QVariant::fromValue<QObject *>(m_uploader));
        root->setProperty("board", QVariant::fromValue<QObject *>(board.get()));
        root->setProperty("lessonId", StudentData::instance()->m_lessonId);
        QSignalSpy modeRequests(root, SIGNAL(exerciseModeRequested(int)));
        QMetaObject::invokeMethod(root, "showLessonMenu");
        QObject *menu = child(root, "lessonMenu");
        QTRY_COMPARE(menu->property("plans").toList().size(), 2);
        click(view.get(), child(menu, "plan_5001"));
        QTRY_COMPARE(menu->property("columns").toList().size(), 3);
        click(view.get(), child(menu, "column_6001"));
        QObject *question = child(root, "questionView");
        QTRY_VERIFY(question->property("visible").toBool());
        QTRY_VERIFY(child(question, "questionContent")->property("text").toString().startsWith(QStringLiteral("第1题")));
        // A column of questions asks the window for practice.
        QCOMPARE(modeRequests.count(), 1);
        // The column of questions asks for mode 1.
        QCOMPARE(modeRequests.first().first().toInt(), 1);
        // The test plays the window's part by setting the requested mode; modeStart becomes
        // enabled only after that.
        root->setProperty("exerciseMode", 1);
        QTRY_VERIFY(child(root, "modeStart")->property("enabled").toBool());
        click(view.get(), child(root, "modeStart"));
        QVERIFY(root->property("questionRunning").toBool());
        click(view.get(), child(root, "modeAnalysis"));
        QObject *analysis = child(root, "analysisView");
        QTRY_VERIFY(analysis->property("visible").toBool());
        QCOMPARE(child(analysis, "analysisAnswer")->property("text").toString(), QStringLiteral("B"));
        shot(view.get(), "exercise-screens");
    }

private:
    // Collects warnings from the whole run; everyScreenLoadsWithoutWarnings fails on any warning
    // its screen produced.
    WarningCollector m_warnings;
    // With QIRO_SHOT_DIR set, the screen as it is now goes to
    // <dir>/screenshot-classroom-<name>.png, to be looked at.
    static void shot(QQuickView *view, const char *name)
    {
        const QString dir = qEnvironmentVariable("QIRO_SHOT_DIR");
        if (dir.isEmpty())
            return;
        // The short wait lets the latest frame render before the grab; a failed save only warns.
        QTest::qWait(100);
        const QImage image = view->grabWindow();
        if (!image.save(dir + QStringLiteral("/screenshot-classroom-%1.png").arg(QLatin1String(name))))
            qWarning() << "cannot save screenshot" << name << image.size();
    }
    QQuickView *show(const QString &file)
    {
        // The caller owns the returned view. SizeRootObjectToView makes the root item follow the
        // 760 by 620 window. A view that is never exposed only warns, so the test still reports
        // its own failure.
        auto *view = new QQuickView;
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(760, 620);
        view->setSource(qmlFile(file));
        view->show();
        if (!QTest::qWaitForWindowExposed(view))
            qWarning("screen %s was not exposed", qPrintable(file));
        return view;
    }
    // By object name, through the object tree and the item tree (the
    // delegates of a Repeater are only in the latter).
    static QObject *find(QObject *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        // The search is depth first through object children, then visual children, and the first
        // match wins.
        for (QObject *c : root->children())
            if (QObject *found = find(c, name))
                return found;
        if (auto *item = qobject_cast<QQuickItem *>(root))
            for (QQuickItem *c : item->childItems())
                if (QObject *found = find(c, name))
                    return found;
        return nullptr;
    }
    static QObject *child(QObject *root, const QByteArray &name)
    {
        QObject *object = find(root, QString::fromLatin1(name));
        if (!object)
            qWarning() << "no child" << name;
        return object;
    }
    static void click(QQuickView *view, QObject *object)
    {
        auto *item = qobject_cast<QQuickItem *>(object);
        QVERIFY(item);
        QTRY_VERIFY(item->isVisible() && item->width() > 0);
        // Positioners and layouts place their children on the next polish:
        // wait until the item stays where it is.
        QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // Polls up to 100 times at 10 ms intervals, about one second, and stops once the centre is
        // unchanged after at least three samples. If it never settles, the last position is
        // clicked.
        for (int i = 0; i < 100; ++i) {
            QTest::qWait(10);
            const QPointF now = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            if (now == centre && i >= 2)
                break;
            centre = now;
        }
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    TrailBoard *newBoard()
    {
        // Each board gets its own handler built on the shared student data and temporary
        // parameters, so boards do not share documents between tests.
        auto *handler = new SocketHandler(StudentData::instance(), TemporaryParameter::instance(), LinkTimings(), false, false);
        auto *board = new TrailBoard(handler, m_images);
        // The size matches the board size set on the student data in initTestCase.
        board->setSize(QSizeF(800, 600));
        return board;
    }

    // Holds the image helper's pictures and the exported PDFs; it is removed when the test object
    // is destroyed.
    QTemporaryDir m_docs;
    ServiceFixture m_fx;
    GetOffsetImage *m_images = nullptr;
    ZQCloudClassManagerAdapter *m_cloud = nullptr;
    LoadInforMation *m_uploader = nullptr;
};

// The answer board keeps its pictures under the Documents folder: the test
// gets a home of its own.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    // With XDG_DOCUMENTS_DIR unset, the Documents folder follows the new HOME, and configuration
    // goes under it too. All of this is set before QApplication exists.
    qunsetenv("XDG_DOCUMENTS_DIR");
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QApplication app(argc, argv);
    TestExerciseScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exercisescreens.moc"
