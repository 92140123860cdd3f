/*
 * Tests DocumentMap, the model that keeps whiteboard documents under ids, each a list of pages
 * holding stroke commands together with their sender. Each test builds a fresh map, feeds it JSON
 * command text through excuteMsg with a sender id, and then checks the pages, the current document
 * and page index, and the ModelUpdate returned (valid, handled, isStroke and an ordered list of
 * events). The helpers in the anonymous namespace build command strings and reduce pages to short
 * tags, so that page order can be compared as text. Call order matters throughout: a lessonPlan
 * must come before its column commands, and the synchronisation flags decide whether question and
 * column events are reported.
 */
#include "whiteboard/model/documentmap.h"
#include "whiteboard/model/trailcommands.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The tag is inserted into the JSON without escaping, so a tag must not contain quotes or
// backslashes or the command stops parsing; the empty point list is enough for the model to store
// it as a stroke.
QString trail(const QString &tag)
{
    // A stroke whose colour tells the strokes apart.
    return QStringLiteral(R"({"domain":"draw","command":"trail","content":{"trail":[],"color":"%1","type":"pencil","width":"0.000977"}})")
        .arg(tag);
}

// Builds the courseware command for one document id and its picture urls; pageIndex is always "1"
// here, and prepareLocalCommand is the step that can rewrite it.
QString coursewareCommand(const QString &docId, const QStringList &urls)
{
    QString list;
    // Joins the urls into the body of a JSON array with a comma before every url after the first,
    // so {"a","b"} gives "a","b" and an empty list gives an empty array; urls are not escaped.
    for (const QString &url : urls)
        list += (list.isEmpty() ? "" : ",") + QStringLiteral("\"%1\"").arg(url);
    return QStringLiteral(R"({"domain":"draw","command":"courware","content":{"docId":"%1","urls":[%2],"pageIndex":"1"}})")
        .arg(docId, list);
}

// The page is sent as a string, so the goto tests can pass negative, fractional, oversized or
// non-numeric text and see how the model clamps it.
QString gotoCommand(const QString &page)
{
    return QStringLiteral(R"({"domain":"page","command":"goto","content":{"page":"%1"}})").arg(page);
}

// Column switch built by TrailCommands with page 0; as the tests show, the model keys the target
// document as "<plan>|<column>", for example "7|c1".
QString columnCmd(const QString &plan, const QString &column)
{
    return TrailCommands::columnCommand(0, plan, column);
}

// Plan "7" with column "c1" (questions q1, q2) and column "c2" (question q3).
const char *kLessonPlan =
    R"({"domain":"draw","command":"lessonPlan","content":{"planId":"7","columns":[)"
    R"({"columnId":"c1","questions":["q1","q2"]},{"columnId":"c2","questions":["q3"]}]}})";

// Lists the strokes of a page in stored order as "sender:tag", for example "A:A1", so the undo
// tests check both who drew each remaining stroke and which stroke it is.
QStringList senders(const MessageModel &page)
{
    QStringList result;
    for (const Msg &msg : page.commands)
        result.append(msg.senderId + ":" + TrailCommands::parseDrawCommand(msg.command).color);
    return result;
}

// Keeps only the event types in their order, because tests compare the exact sequence of events,
// not just their presence.
QList<ModelEvent::Type> eventTypes(const ModelUpdate &update)
{
    QList<ModelEvent::Type> types;
    for (const ModelEvent &event : update.events)
        types.append(event.type);
    return types;
}

// Three blank pages in DEFAULT, page i holding a stroke tagged "p<i>", page 0 shown.
void threePages(DocumentMap &map)
{
    // The first stroke lands on the starting page 0 before any page is inserted.
    map.excuteMsg(trail("p0"), "u");
    for (int i = 1; i < 3; ++i) {
        // Inserting adds a blank page after the current one and shows it, so each stroke of the
        // loop goes to the new page: p1 onto page 1, then p2 onto page 2.
        map.excuteMsg(TrailCommands::addPageCommand(map.currentPageIndex()), "u");
        map.excuteMsg(trail(QStringLiteral("p%1").arg(i)), "u");
    }
    // Ends on page 0; tests that need another page send their own goto afterwards.
    map.excuteMsg(gotoCommand("0"), "u");
}

// Tag of a page: the colour of its first stroke, or its url when it holds no stroke, so a blank
// page gives empty text and an undrawn picture page gives its url.
QString tagOf(const MessageModel &page)
{
    return page.commands.isEmpty()
        ? page.url
        : TrailCommands::parseDrawCommand(page.commands.first().command).color;
}

} // namespace

// Each private slot is one test case; a slot ending in _data supplies the rows for the slot of the
// same name without that suffix.
class TestDocumentMap : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void strokesAreStoredWithTheirSender();
    void undoTakesBackOnlyTheSendersOwnStrokes();
    void undoActsOnTheCurrentPageOnly();
    void clearKeepsThePicture();
    void insertAddsBlankPageAfterCurrent();
    void pictureInsertsAfterCurrentPage();
    void pictureWithUnreadableSizes();
    void pictureInsideLessonPlanColumn();
    void deleteOfTheOnlyPageLeavesOneBlankPage();
    void deleteOfTheLastPageShowsTheNewLast();
    void gotoClamps_data();
    void gotoClamps();
    void coursewareKeepsStrokesOfDefault();
    void coursewareSwitchesBackToKnownDocument();
    void coursewareWithoutDefaultStartsWithBlankPage();
    void prepareLocalCommandUsesDefaultPageCount();
    void lessonPlanMovesDefaultIntoFirstColumn();
    void lessonPlanKeepsExistingColumn();
    void lessonPlanWithoutColumns();
    void columnSwitchRestoresPageAndReports();
    void columnDuringSynchronisation();
    void columnOfUnknownKeyChangesNothing();
    void gotoInColumnRemembersAndReports();
    void insertAndDeleteInColumnReportQuestion();
    void questionStatus();
    void autoPictureUpdatesCurrentPage();
    void zoomInOutStoresPageOffset();
    void firstLessonStartResets();
    void goPageLocally();
    void cursorPage();
    void invalidInputChangesNothing_data();
    void invalidInputChangesNothing();
    void unknownCommandIsLogged();
};

// A new map holds one document, "DEFAULT", with a single empty page shown at index 0, column "0",
// not courseware, and the class not yet started.
void TestDocumentMap::initialState()
{
    DocumentMap map;
    QCOMPARE(map.currentDocId(), QStringLiteral("DEFAULT"));
    QCOMPARE(map.currentPageIndex(), 0);
    QCOMPARE(map.documentIds(), QStringList{"DEFAULT"});
    QVERIFY(!map.classStarted());
    const MessageModel page = map.currentPage();
    QCOMPARE(page.totalPage, 1);
    QCOMPARE(page.currentPage, 0);
    QCOMPARE(page.columnId, QStringLiteral("0"));
    QCOMPARE(page.isCourseware, 0);
    QVERIFY(page.commands.isEmpty());
}

void TestDocumentMap::strokesAreStoredWithTheirSender()
{
    DocumentMap map;
    // A stroke is stored on the current page with the sender id passed alongside it, and is
    // reported as valid, handled and a stroke but raises no event.
    const ModelUpdate update = map.excuteMsg(trail("a"), "42");
    QVERIFY(update.valid);
    QVERIFY(update.handled);
    QVERIFY(update.isStroke);
    QVERIFY(update.events.isEmpty());
    QCOMPARE(map.currentPage().commands.size(), 1);
    QCOMPARE(map.currentPage().commands.first().command, trail("a"));
    QCOMPARE(map.currentPage().commands.first().senderId, QStringLiteral("42"));

    // Polygon and ellipse commands also count as strokes and are added to the same page, giving
    // three stored commands.
    QVERIFY(map.excuteMsg(TrailCommands::polygonCommand({}, Qt::red), "42").isStroke);
    QVERIFY(map.excuteMsg(TrailCommands::ellipseCommand(0, 0, 1, 1, 0, Qt::red), "42").isStroke);
    QCOMPARE(map.currentPage().commands.size(), 3);

    // A command the caller already parsed is stored as its text.
    const QJsonObject parsed = QJsonDocument::fromJson(trail("b").toUtf8()).object();
    // Comparing with trail("b") checks the stored command is exactly the passed text, not
    // something rebuilt from the parsed object.
    QVERIFY(map.excuteMsg(trail("b"), parsed, "43").isStroke);
    QCOMPARE(map.currentPage().commands.last().command, trail("b"));
    QCOMPARE(map.currentPage().commands.last().senderId, QStringLiteral("43"));
}

void TestDocumentMap::undoTakesBackOnlyTheSendersOwnStrokes()
{
    DocumentMap map;
    map.excuteMsg(trail("A1"), "A");
    map.excuteMsg(trail("B1"), "B");
    map.excuteMsg(trail("A2"), "A");

    // Undo by A removes A's latest stroke, A2, even though B's stroke lies between A's two
    // strokes.
    map.excuteMsg(TrailCommands::undoCommand(0), "A");
    QCOMPARE(senders(map.currentPage()), (QStringList{"A:A1", "B:B1"}));
    // The next undo by A reaches back past B1 to A1, leaving only B's stroke.
    map.excuteMsg(TrailCommands::undoCommand(0), "A");
    QCOMPARE(senders(map.currentPage()), (QStringList{"B:B1"}));
    // Nothing of A left: a third undo changes nothing.
    map.excuteMsg(TrailCommands::undoCommand(0), "A");
    QCOMPARE(senders(map.currentPage()), (QStringList{"B:B1"}));
}

void TestDocumentMap::undoActsOnTheCurrentPageOnly()
{
    DocumentMap map;
    map.excuteMsg(trail("A1"), "A");
    // Inserting shows the new page 1, so A1 stays alone on page 0 while the undo runs against page
    // 1.
    map.excuteMsg(TrailCommands::addPageCommand(0), "A");
    // The undo names page 0 but page 1 is shown and holds nothing of A.
    map.excuteMsg(TrailCommands::undoCommand(0), "A");
    // Page 0 still holds A1: the page number inside the undo command did not redirect it.
    QCOMPARE(map.pages("DEFAULT").at(0).commands.size(), 1);
}

void TestDocumentMap::clearKeepsThePicture()
{
    DocumentMap map;
    // The picture is inserted after the blank page 0 and shown, so both strokes below are drawn on
    // the picture page.
    map.excuteMsg(TrailCommands::pictureCommand(0, "http://h/p.png", 1, 2), "A");
    map.excuteMsg(trail("A1"), "A");
    map.excuteMsg(trail("B1"), "B");
    // Clear removes the strokes of every sender, not only the sender of the clear, yet the page
    // keeps its picture url.
    map.excuteMsg(TrailCommands::clearCommand(1), "A");
    QVERIFY(map.currentPage().commands.isEmpty());
    QCOMPARE(map.currentPage().url, QStringLiteral("http://h/p.png"));
}

void TestDocumentMap::insertAddsBlankPageAfterCurrent()
{
    DocumentMap map;
    threePages(map);
    // Shows p1 of the pages p0, p1, p2.
    map.excuteMsg(gotoCommand("1"), "u");
    map.excuteMsg(TrailCommands::addPageCommand(99), "u");   // the page number is not used
    // The blank page is inserted at index 2 and shown, pushing p2 to index 3.
    QCOMPARE(map.currentPageIndex(), 2);
    QCOMPARE(map.pageCount(), 4);
    QVERIFY(map.currentPage().commands.isEmpty());
    QCOMPARE(tagOf(map.pages("DEFAULT").at(3)), QStringLiteral("p2"));
}

void TestDocumentMap::pictureInsertsAfterCurrentPage()
{
    // On the second of three pages the picture becomes the third page and is
    // shown; the old third page becomes the fourth.
    DocumentMap map;
    threePages(map);
    map.excuteMsg(gotoCommand("1"), "u");
    // Width and height are given as fractions and must come back unchanged on the new page.
    map.excuteMsg(TrailCommands::pictureCommand(1, "http://h/pic.png", 0.5, 2.5), "u");

    QCOMPARE(map.currentPageIndex(), 2);
    const QList<MessageModel> pages = map.pages("DEFAULT");
    QCOMPARE(pages.size(), 4);
    QCOMPARE(tagOf(pages.at(1)), QStringLiteral("p1"));
    QCOMPARE(tagOf(pages.at(3)), QStringLiteral("p2"));
    const MessageModel picture = map.currentPage();
    QCOMPARE(picture.url, QStringLiteral("http://h/pic.png"));
    QCOMPARE(picture.width, 0.5);
    QCOMPARE(picture.height, 2.5);
    QCOMPARE(picture.isCourseware, 0);
    // Outside a lesson plan a picture page gets question id "-2"; the lesson plan test below shows
    // "-1" inside a column.
    QCOMPARE(picture.questionId, QStringLiteral("-2"));
    QCOMPARE(picture.columnId, QStringLiteral("0"));
    QCOMPARE(picture.totalPage, 4);
    QCOMPARE(picture.currentPage, 2);
}

void TestDocumentMap::pictureWithUnreadableSizes()
{
    DocumentMap map;
    // Non-finite sizes sent as the strings "nan" and "inf" are stored as 0.
    map.excuteMsg(R"({"domain":"draw","command":"picture","content":{"url":"u","width":"nan","height":"inf"}})", "u");
    QCOMPARE(map.currentPage().width, 0.0);
    QCOMPARE(map.currentPage().height, 0.0);
    // Sizes sent as JSON numbers 0.5 and 2 are taken as they are.
    map.excuteMsg(R"({"domain":"draw","command":"picture","content":{"url":"v","width":0.5,"height":2}})", "u");
    QCOMPARE(map.currentPage().width, 0.5);
    QCOMPARE(map.currentPage().height, 2.0);
}

void TestDocumentMap::pictureInsideLessonPlanColumn()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    map.excuteMsg(TrailCommands::pictureCommand(0, "http://h/x.png", 1, 1), "t");
    // Inside a lesson plan column a picture page gets question id "-1", not the "-2" of a plain
    // document.
    QCOMPARE(map.currentPage().questionId, QStringLiteral("-1"));
}

void TestDocumentMap::deleteOfTheOnlyPageLeavesOneBlankPage()
{
    // Left with a single picture page carrying a stroke, a delete replaces it
    // by a fresh blank page: the document never becomes empty.
    DocumentMap map;
    // The picture goes after the blank page 0, giving two pages with the picture shown.
    map.excuteMsg(TrailCommands::pictureCommand(0, "http://h/p.png", 1, 1), "u");
    map.excuteMsg(gotoCommand("0"), "u");
    // Deleting the blank page 0 leaves the picture page as the only page, shown at index 0.
    map.excuteMsg(TrailCommands::deletePageCommand(0), "u");
    QCOMPARE(map.currentPage().url, QStringLiteral("http://h/p.png"));
    map.excuteMsg(trail("x"), "u");

    // The first pass deletes the picture page with its stroke; the second deletes the blank page
    // put in its place. Both times one blank page remains, with no url and an empty question id,
    // unlike the "-2" of picture pages.
    for (int i = 0; i < 2; ++i) {
        map.excuteMsg(TrailCommands::deletePageCommand(0), "u");
        QCOMPARE(map.pageCount(), 1);
        QCOMPARE(map.currentPageIndex(), 0);
        const MessageModel page = map.currentPage();
        QVERIFY(page.commands.isEmpty());
        QVERIFY(page.url.isEmpty());
        QVERIFY(page.questionId.isEmpty());
    }
}

void TestDocumentMap::deleteOfTheLastPageShowsTheNewLast()
{
    DocumentMap map;
    threePages(map);
    map.excuteMsg(gotoCommand("2"), "u");
    // Deleting the last of three pages shows the one before it, p1 at index 1.
    map.excuteMsg(TrailCommands::deletePageCommand(2), "u");
    QCOMPARE(map.pageCount(), 2);
    QCOMPARE(map.currentPageIndex(), 1);
    QCOMPARE(tagOf(map.currentPage()), QStringLiteral("p1"));

    map.excuteMsg(gotoCommand("0"), "u");
    // Of the remaining p0 and p1, deleting p0 leaves p1 alone, shown at index 0.
    map.excuteMsg(TrailCommands::deletePageCommand(0), "u");
    QCOMPARE(map.currentPageIndex(), 0);
    QCOMPARE(tagOf(map.currentPage()), QStringLiteral("p1"));
}

void TestDocumentMap::gotoClamps_data()
{
    // Each row gives goto text and the index expected on three pages, starting from page 1.
    // Numbers beyond the ends clamp to 0 or 2, "1.7" shows 1, text that is not a number shows 0,
    // and "doc|2" uses the number after the bar.
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("shown");

    QTest::newRow("negative shows page 0") << "-5" << 0;
    QTest::newRow("beyond the end shows the last") << "17" << 2;
    QTest::newRow("inside") << "1" << 1;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("missing") << "" << 0;
    QTest::newRow("preceded by a document id") << "doc|2" << 2;
    QTest::newRow("beyond the int range") << "99999999999" << 2;
    QTest::newRow("far below") << "-99999999999" << 0;
    QTest::newRow("fraction") << "1.7" << 1;
    QTest::newRow("nan") << "nan" << 0;
}

void TestDocumentMap::gotoClamps()
{
    QFETCH(QString, page);
    QFETCH(int, shown);
    DocumentMap map;
    threePages(map);
    // Starting on page 1 shows that rows expecting 0 or 2 really moved the view rather than being
    // ignored.
    map.excuteMsg(gotoCommand("1"), "u");
    map.excuteMsg(gotoCommand(page), "u");
    QCOMPARE(map.currentPageIndex(), shown);
}

void TestDocumentMap::coursewareKeepsStrokesOfDefault()
{
    DocumentMap map;
    map.excuteMsg(trail("drawn before"), "u");
    // The courseware replaces DEFAULT: doc1 begins with the old DEFAULT page and its stroke,
    // followed by one courseware page per url.
    map.excuteMsg(coursewareCommand("doc1", {"http://h/1.jpg", "http://h/2.jpg"}), "u");

    QCOMPARE(map.documentIds(), QStringList{"doc1"});
    QCOMPARE(map.currentDocId(), QStringLiteral("doc1"));
    QCOMPARE(map.currentCoursewareId(), QStringLiteral("doc1"));
    const QList<MessageModel> pages = map.pages("doc1");
    QCOMPARE(pages.size(), 3);
    QCOMPARE(tagOf(pages.at(0)), QStringLiteral("drawn before"));
    QCOMPARE(pages.at(0).isCourseware, 0);
    QCOMPARE(pages.at(1).url, QStringLiteral("http://h/1.jpg"));
    QCOMPARE(pages.at(1).isCourseware, 1);
    // A courseware page gets width and height 1 when the command gives none.
    QCOMPARE(pages.at(2).width, 1.0);
    QCOMPARE(pages.at(2).height, 1.0);
    // The drawn page, not the first courseware page, is shown, even though the command carries
    // pageIndex "1".
    QCOMPARE(map.currentPageIndex(), 0);
    QVERIFY(!map.currentPageIsCourseware());
}

void TestDocumentMap::coursewareSwitchesBackToKnownDocument()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");          // "7|c1", "7|c2"
    map.excuteMsg(columnCmd("7", "c1"), "t");
    map.excuteMsg(gotoCommand("2"), "t");     // remembered for 7|c1
    // Opening courseware from inside a column makes "doc" current, while 7|c1 keeps its remembered
    // page.
    map.excuteMsg(coursewareCommand("doc", {"u1"}), "t");
    QCOMPARE(map.currentDocId(), QStringLiteral("doc"));
    // Switching back to column c1 restores the page 2 remembered there.
    map.excuteMsg(columnCmd("7", "c1"), "t");
    QCOMPARE(map.currentPageIndex(), 2);
    // A courseware document never shown in a column starts at its first page.
    map.excuteMsg(coursewareCommand("doc", {"ignored"}), "t");
    QCOMPARE(map.currentDocId(), QStringLiteral("doc"));
    QCOMPARE(map.currentPageIndex(), 0);
    // The second url list is not applied: the known document keeps its two pages, the blank first
    // page and "u1".
    QCOMPARE(map.pages("doc").size(), 2);
}

void TestDocumentMap::coursewareWithoutDefaultStartsWithBlankPage()
{
    DocumentMap map;
    map.excuteMsg(coursewareCommand("a", {"u1"}), "t");
    // With no DEFAULT document to take over, "b" begins with a blank page, followed by v1 and v2,
    // giving three pages.
    map.excuteMsg(coursewareCommand("b", {"v1", "v2"}), "t");
    QCOMPARE(map.currentDocId(), QStringLiteral("b"));
    QCOMPARE(map.pageCount(), 3);
    // Here the first courseware page, index 1, is shown.
    QCOMPARE(map.currentPageIndex(), 1);
    QCOMPARE(map.currentPage().url, QStringLiteral("v1"));
    QVERIFY(map.currentPageIsCourseware());
    QVERIFY(map.pages("b").at(0).url.isEmpty());
}

void TestDocumentMap::prepareLocalCommandUsesDefaultPageCount()
{
    DocumentMap map;
    threePages(map);
    const QString text = R"({"domain":"draw","command":"courware","content":{"docId":"d","urls":["u"],"pageIndex":"1","more":{"pageIndex":"1"}}})";
    // DEFAULT has three pages, so the first pageIndex changes from "1" to "3".
    const QString prepared = map.prepareLocalCommand(text);
    // Only the first occurrence takes the page count of DEFAULT.
    QCOMPARE(prepared, QStringLiteral(R"({"domain":"draw","command":"courware","content":{"docId":"d","urls":["u"],"pageIndex":"3","more":{"pageIndex":"1"}}})"));
    // Commands other than courseware come back unchanged.
    QCOMPARE(map.prepareLocalCommand(trail("x")), trail("x"));

    map.excuteMsg(prepared, "u");                       // DEFAULT is gone now
    // The three DEFAULT pages plus the one url give four pages.
    QCOMPARE(map.pageCount(), 4);
    // Once DEFAULT is gone, there is no page count to insert and the text comes back untouched.
    QCOMPARE(map.prepareLocalCommand(text), text);
}

void TestDocumentMap::lessonPlanMovesDefaultIntoFirstColumn()
{
    DocumentMap map;
    map.excuteMsg(trail("blank"), "u");
    map.excuteMsg(TrailCommands::addPageCommand(0), "u");
    // DEFAULT has two pages, the first holding the stroke "blank", when the plan arrives.
    map.excuteMsg(kLessonPlan, "t");

    QCOMPARE(map.documentIds(), (QStringList{"7|c1", "7|c2"}));
    const QList<MessageModel> c1 = map.pages("7|c1");
    // Column c1 takes over both DEFAULT pages and then adds one page for each of its questions: 2
    // + 2 = 4.
    QCOMPARE(c1.size(), 4);
    QCOMPARE(tagOf(c1.at(0)), QStringLiteral("blank"));
    QCOMPARE(c1.at(2).questionId, QStringLiteral("q1"));
    QCOMPARE(c1.at(3).questionId, QStringLiteral("q2"));
    QCOMPARE(c1.at(3).columnId, QStringLiteral("c1"));
    // Question pages are marked courseware and carry their column id but have no url.
    QCOMPARE(c1.at(3).isCourseware, 1);
    QVERIFY(c1.at(3).url.isEmpty());

    const QList<MessageModel> c2 = map.pages("7|c2");
    // Later columns start with one blank page that is not courseware, then their question pages.
    QCOMPARE(c2.size(), 2);
    QCOMPARE(c2.at(0).isCourseware, 0);
    QCOMPARE(c2.at(1).questionId, QStringLiteral("q3"));
    // The last column ends up current, on its first question.
    QCOMPARE(map.currentDocId(), QStringLiteral("7|c2"));
    // Index 1 is the page of q3, the first question of c2.
    QCOMPARE(map.currentPageIndex(), 1);
    QString plan, column;
    QVERIFY(map.currentColumn(&plan, &column));
    QCOMPARE(plan, QStringLiteral("7"));
    QCOMPARE(column, QStringLiteral("c2"));
}

void TestDocumentMap::lessonPlanKeepsExistingColumn()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    map.excuteMsg(columnCmd("7", "c1"), "t");
    // The stroke lands on the shown page of c1, page 1, the page of q1.
    map.excuteMsg(trail("kept"), "t");
    // Columns sent as numbers are keyed by their text as well.
    map.excuteMsg(QStringLiteral(R"({"domain":"draw","command":"lessonPlan","content":{"planId":7,"columns":[{"columnId":"c1","questions":["q9"]},{"columnId":5,"questions":[6]}]}})"), "t");
    // 7|c1 already exists, so it keeps its three pages and the stroke, and "q9" is not added.
    QCOMPARE(map.pages("7|c1").size(), 3);
    QCOMPARE(tagOf(map.pages("7|c1").at(1)), QStringLiteral("kept"));
    QCOMPARE(map.currentDocId(), QStringLiteral("7|5"));
    // The numeric question 6 is likewise stored as the text "6".
    QCOMPARE(map.currentPage().questionId, QStringLiteral("6"));
}

void TestDocumentMap::lessonPlanWithoutColumns()
{
    DocumentMap map;
    threePages(map);
    map.excuteMsg(R"({"domain":"draw","command":"lessonPlan","content":{"planId":"7","columns":[]}})", "t");
    // With no columns DEFAULT stays current, but the shown page moves from 0 to 1.
    QCOMPARE(map.currentDocId(), QStringLiteral("DEFAULT"));
    QCOMPARE(map.currentPageIndex(), 1);

    // A document of one page keeps a valid index.
    DocumentMap single;
    single.excuteMsg(R"({"domain":"draw","command":"lessonPlan","content":{"planId":"7","columns":[]}})", "t");
    QVERIFY(single.hasCurrentPage());
    // With only one page the index stays 0 and still names an existing page.
    QCOMPARE(single.currentPageIndex(), 0);
}

void TestDocumentMap::columnSwitchRestoresPageAndReports()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    // Marking the initial synchronisation done is what allows the column switch to report a
    // question and a column.
    map.setInitialSyncDone(true);

    const ModelUpdate update = map.excuteMsg(columnCmd("7", "c1"), "t");
    QCOMPARE(map.currentDocId(), QStringLiteral("7|c1"));
    // Pages of 7|c1 are the blank page, q1 and q2, so index 1 is q1 and the page count is 3.
    QCOMPARE(map.currentPageIndex(), 1);   // nothing remembered: the first question
    QCOMPARE(eventTypes(update), (QList<ModelEvent::Type>{ModelEvent::DrawPage,
                                                          ModelEvent::CurrentQuestionId,
                                                          ModelEvent::CurrentColumn}));
    QCOMPARE(update.events.at(0).page.questionId, QStringLiteral("q1"));
    QCOMPARE(update.events.at(0).page.currentPage, 1);
    QCOMPARE(update.events.at(0).page.totalPage, 3);
    QCOMPARE(update.events.at(1).planId, QStringLiteral("7"));
    QCOMPARE(update.events.at(1).columnId, QStringLiteral("c1"));
    QCOMPARE(update.events.at(1).questionId, QStringLiteral("q1"));
    QCOMPARE(map.planId(), QStringLiteral("7"));
    QCOMPARE(map.columnId(), QStringLiteral("c1"));
    QCOMPARE(map.questionId(), QStringLiteral("q1"));

    map.excuteMsg(gotoCommand("2"), "t");
    // Going to c2 and back restores the page 2 remembered for c1, and with it the question q2.
    map.excuteMsg(columnCmd("7", "c2"), "t");
    map.excuteMsg(columnCmd("7", "c1"), "t");
    QCOMPARE(map.currentPageIndex(), 2);
    QCOMPARE(map.questionId(), QStringLiteral("q2"));
}

void TestDocumentMap::columnDuringSynchronisation()
{
    // Replayed before the first complete synchronisation: the page is drawn
    // but no question or column is reported or recorded.
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    // Marks the map as replaying, so the column switch that follows only redraws.
    map.setSynchronising(true);
    const ModelUpdate update = map.excuteMsg(columnCmd("7", "c1"), "t");
    QCOMPARE(eventTypes(update), QList<ModelEvent::Type>{ModelEvent::DrawPage});
    QVERIFY(map.planId().isEmpty());
    QCOMPARE(map.currentDocId(), QStringLiteral("7|c1"));
}

void TestDocumentMap::columnOfUnknownKeyChangesNothing()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    // A column key that names no document is still handled, but reports nothing and leaves the
    // view where the plan put it: 7|c2, page 1.
    const ModelUpdate update = map.excuteMsg(columnCmd("7", "nope"), "t");
    QVERIFY(update.handled);
    QVERIFY(update.events.isEmpty());
    QCOMPARE(map.currentDocId(), QStringLiteral("7|c2"));
    QCOMPARE(map.currentPageIndex(), 1);
}

void TestDocumentMap::gotoInColumnRemembersAndReports()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    map.excuteMsg(columnCmd("7", "c1"), "t");

    ModelUpdate update = map.excuteMsg(gotoCommand("2"), "t");
    QVERIFY(update.events.isEmpty());   // before the initial synchronisation
    // Even without any report, the page number is remembered under the column key.
    QCOMPARE(map.docPageMemory().value("7|c1"), 2);

    map.setInitialSyncDone(true);
    // A question command with only an id, sent before the goto, so the goto below has a running
    // question to report.
    map.excuteMsg(R"({"domain":"draw","command":"question","content":{"questionId":"q1"}})", "t");
    update = map.excuteMsg(gotoCommand("2"), "t");
    QCOMPARE(eventTypes(update), QList<ModelEvent::Type>{ModelEvent::CurrentQuestionId});
    QCOMPARE(update.events.at(0).questionId, QStringLiteral("q2"));
    // The event carries q2, the question of the page now shown, with the button status set.
    QVERIFY(update.events.at(0).questionBtnStatus);
    QCOMPARE(map.docPageMemory().value("7|c1"), 2);

    // Outside a column nothing is remembered.
    DocumentMap plain;
    threePages(plain);
    plain.excuteMsg(gotoCommand("2"), "u");
    QVERIFY(plain.docPageMemory().isEmpty());
}

void TestDocumentMap::insertAndDeleteInColumnReportQuestion()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    map.excuteMsg(columnCmd("7", "c1"), "t");   // page 1: q1

    // The inserted page is blank, so the reported question id is empty; it becomes page 2 and
    // pushes q2 to page 3.
    ModelUpdate update = map.excuteMsg(TrailCommands::addPageCommand(1), "t");
    QCOMPARE(eventTypes(update), QList<ModelEvent::Type>{ModelEvent::CurrentQuestionId});
    QVERIFY(update.events.at(0).questionId.isEmpty());
    QCOMPARE(map.currentPageIndex(), 2);

    // Deleting it shows q2 again at index 2, reported with offset 0 and the button status off.
    update = map.excuteMsg(TrailCommands::deletePageCommand(2), "t");
    QCOMPARE(eventTypes(update), QList<ModelEvent::Type>{ModelEvent::CurrentQuestionId});
    QCOMPARE(update.events.at(0).questionId, QStringLiteral("q2"));
    QCOMPARE(update.events.at(0).offsetY, 0.0);
    QVERIFY(!update.events.at(0).questionBtnStatus);
}

void TestDocumentMap::questionStatus()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    ModelUpdate update = map.excuteMsg(
        R"({"domain":"draw","command":"question","content":{"questionId":"q3","planId":"7","columnId":"c2"}})", "t");
    QCOMPARE(eventTypes(update), QList<ModelEvent::Type>{ModelEvent::SynQuestionStatus});
    QVERIFY(update.events.at(0).status);
    QVERIFY(map.currentPage().questionBtnStatus);
    QVERIFY(map.questionRunning());

    // Stopping the question clears the page's button status and the running flag again.
    update = map.excuteMsg(R"({"domain":"draw","command":"stopQuestion","content":{"questionId":"q3"}})", "t");
    QVERIFY(!update.events.at(0).status);
    QVERIFY(!map.currentPage().questionBtnStatus);
    QVERIFY(!map.questionRunning());
}

void TestDocumentMap::autoPictureUpdatesCurrentPage()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    map.excuteMsg(R"({"domain":"draw","command":"question","content":{}})", "t");
    // Replaces the picture and size of the shown page of column c2, keeps its question q3, and
    // leaves the page's button status off.
    map.excuteMsg(TrailCommands::autoPictureCommand(1, "7", "c2", "http://h/hand.jpg", "q3", 1, 3.5), "t");
    const MessageModel page = map.currentPage();
    QCOMPARE(page.url, QStringLiteral("http://h/hand.jpg"));
    QCOMPARE(page.width, 1.0);
    QCOMPARE(page.height, 3.5);
    QVERIFY(!page.questionBtnStatus);
    QCOMPARE(page.questionId, QStringLiteral("q3"));
}

void TestDocumentMap::zoomInOutStoresPageOffset()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    map.excuteMsg(columnCmd("7", "c1"), "t");
    // The offset is stored with the opposite sign: -1.5 becomes 1.5, both on the shown page and on
    // the map.
    map.excuteMsg(TrailCommands::zoomInOutCommand(-1.5), "t");
    QCOMPARE(map.currentPage().offsetY, 1.5);
    QCOMPARE(map.offsetY(), 1.5);
    map.setInitialSyncDone(true);
    map.excuteMsg(gotoCommand("2"), "t");
    const ModelUpdate update = map.excuteMsg(gotoCommand("1"), "t");
    // The offset belongs to page 1, so returning to it after visiting page 2 reports 1.5 again.
    QCOMPARE(update.events.at(0).offsetY, 1.5);
}

void TestDocumentMap::firstLessonStartResets()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    map.excuteMsg(columnCmd("7", "c1"), "t");
    map.excuteMsg(gotoCommand("2"), "t");
    map.excuteMsg(trail("x"), "t");

    // The first start returns true and resets the model to a single blank DEFAULT page, dropping
    // the columns, the stroke and all remembered pages.
    QVERIFY(map.startClass());
    QVERIFY(map.classStarted());
    QCOMPARE(map.documentIds(), QStringList{"DEFAULT"});
    QCOMPARE(map.currentDocId(), QStringLiteral("DEFAULT"));
    QCOMPARE(map.currentPageIndex(), 0);
    QVERIFY(map.docPageMemory().isEmpty());
    QVERIFY(map.hasCurrentPage());
    QVERIFY(map.currentPage().commands.isEmpty());

    // Later starts leave the model alone.
    map.excuteMsg(trail("after start"), "t");
    // Every later start returns false and leaves the stroke drawn after the first start in place.
    QVERIFY(!map.startClass());
    QCOMPARE(map.currentPage().commands.size(), 1);
}

void TestDocumentMap::goPageLocally()
{
    DocumentMap map;
    threePages(map);
    QVERIFY(!map.isValidPageIndex(-1));
    QVERIFY(!map.isValidPageIndex(3));
    // Index 3 on three pages is rejected: not handled and the view stays on page 0.
    ModelUpdate update = map.goPageLocally(3);
    QVERIFY(!update.handled);
    QCOMPARE(map.currentPageIndex(), 0);

    update = map.goPageLocally(2);
    // Outside a column a local page change only redraws.
    QCOMPARE(eventTypes(update), QList<ModelEvent::Type>{ModelEvent::DrawPage});
    QCOMPARE(update.events.at(0).page.currentPage, 2);
    QCOMPARE(tagOf(update.events.at(0).page), QStringLiteral("p2"));

    DocumentMap plan;
    plan.excuteMsg(kLessonPlan, "t");
    // In a column it also reports the question and records page 0 for 7|c2, though the initial
    // synchronisation was never marked done.
    update = plan.goPageLocally(0);
    QCOMPARE(eventTypes(update), (QList<ModelEvent::Type>{ModelEvent::DrawPage,
                                                          ModelEvent::CurrentQuestionId}));
    QCOMPARE(update.events.at(1).columnId, QStringLiteral("c2"));
    QCOMPARE(plan.docPageMemory().value("7|c2"), 0);
}

void TestDocumentMap::cursorPage()
{
    DocumentMap map;
    map.excuteMsg(kLessonPlan, "t");
    map.excuteMsg(columnCmd("7", "c1"), "t");
    // With nothing remembered the cursor page is 1, the first question page.
    QCOMPARE(map.cursorPage("7|c1"), 1);       // nothing remembered
    map.excuteMsg(gotoCommand("2"), "t");
    QCOMPARE(map.cursorPage("7|c1"), 2);
    map.excuteMsg(TrailCommands::deletePageCommand(2), "t");
    // The remembered page 2 is no longer below the page count of 2 after the delete, so the cursor
    // page falls back to 1.
    QCOMPARE(map.cursorPage("7|c1"), 1);       // no longer below the page count
    QCOMPARE(map.cursorPage("unknown"), 1);
}

void TestDocumentMap::invalidInputChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    // None of these texts is a JSON object: a broken one, an array, empty text and plain text.
    QTest::newRow("lone brace") << "{";
    QTest::newRow("array") << "[]";
    QTest::newRow("empty") << "";
    QTest::newRow("garbage") << "trail #@!";
}

void TestDocumentMap::invalidInputChangesNothing()
{
    QFETCH(QString, text);
    DocumentMap map;
    map.excuteMsg(trail("x"), "u");
    // QtTest fails the test if this debug line is never logged, so the call also checks that the
    // error is reported.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^DocumentMap::excuteMsg::error"));
    const ModelUpdate update = map.excuteMsg(text, "u");
    QVERIFY(!update.valid);
    QVERIFY(!update.handled);
    // The earlier stroke and the single page are still there after the rejected input.
    QCOMPARE(map.pageCount(), 1);
    QCOMPARE(map.currentPage().commands.size(), 1);
}

void TestDocumentMap::unknownCommandIsLogged()
{
    DocumentMap map;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^DocumentMap::excuteMsg::unknown command"));
    // An unknown draw command parses, so it is valid, but it is not handled, and the model logs
    // it.
    ModelUpdate update = map.excuteMsg(R"({"domain":"draw","command":"explode","content":{}})", "u");
    QVERIFY(update.valid);
    QVERIFY(!update.handled);
    // Commands of other domains belong to the connection and are not logged here.
    update = map.excuteMsg(R"({"domain":"server","command":"startClass","content":{}})", "u");
    QVERIFY(!update.handled);
    // Neither command added a page or a stroke.
    QCOMPARE(map.currentPage().commands.size(), 0);
    QCOMPARE(map.pageCount(), 1);
}

// Runs the tests without creating an application object; the included moc file provides the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_APPLESS_MAIN(TestDocumentMap)
#include "tst_documentmap.moc"
