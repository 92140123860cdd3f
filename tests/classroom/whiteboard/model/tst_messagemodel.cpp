/*
 * Pins down MessageModel, the per-page record. A default-built page is a blank page with a column
 * id of "0". The constructor arguments fill the fields in a fixed order. The type is registered
 * with the meta-type system so it can be looked up by name and carried in a QVariant.
 * removeLastCommandOf drops only the newest command of one sender.
 */
#include "whiteboard/model/messagemodel.h"

#include <QVariant>
#include <QtTest>

class TestMessageModel : public QObject
{
    Q_OBJECT

private slots:
    void defaultIsTheBlankPage();
    void constructorOrder();
    void travelsAsRegisteredMetaType();
    void removeLastCommandOf();
};

void TestMessageModel::defaultIsTheBlankPage()
{
    const MessageModel page;
    QVERIFY(page.commands.isEmpty());
    QCOMPARE(page.isCourseware, 0);
    QVERIFY(page.url.isEmpty());
    QCOMPARE(page.width, 1.0);
    QCOMPARE(page.height, 1.0);
    QCOMPARE(page.totalPage, 0);
    QCOMPARE(page.currentPage, 0);
    QVERIFY(page.questionId.isEmpty());
    QCOMPARE(page.columnId, QStringLiteral("0"));
    QCOMPARE(page.offsetY, 0.0);
    QVERIFY(!page.questionBtnStatus);
}

void TestMessageModel::constructorOrder()
{
    // The arguments map in order to isCourseware, url, width, height, questionId, columnId,
    // offsetY and questionBtnStatus.
    const MessageModel page(1, "http://h/a.png", 0.5, 2.0, "q1", "c1", 0.25, true);
    QCOMPARE(page.isCourseware, 1);
    QCOMPARE(page.url, QStringLiteral("http://h/a.png"));
    QCOMPARE(page.width, 0.5);
    QCOMPARE(page.height, 2.0);
    QCOMPARE(page.questionId, QStringLiteral("q1"));
    QCOMPARE(page.columnId, QStringLiteral("c1"));
    QCOMPARE(page.offsetY, 0.25);
    QVERIFY(page.questionBtnStatus);
}

void TestMessageModel::travelsAsRegisteredMetaType()
{
    // Queued signals look the type up by its name.
    registerMessageModelMetaType();
    // The name lookup must give the same id as the template, or a queued signal could not find the
    // type.
    const int id = QMetaType::type("MessageModel");
    QVERIFY(id != QMetaType::UnknownType);
    QCOMPARE(id, qMetaTypeId<MessageModel>());

    // Only the first four arguments are given, so the remaining fields keep their defaults.
    MessageModel page(0, "u", 1.0, 1.0);
    page.commands.append(Msg("{}", "7"));
    page.totalPage = 3;
    const QVariant variant = QVariant::fromValue(page);
    page.commands.clear();   // the copy is independent
    const MessageModel copy = variant.value<MessageModel>();
    QCOMPARE(copy.commands.size(), 1);
    QCOMPARE(copy.commands.first().senderId, QStringLiteral("7"));
    QCOMPARE(copy.totalPage, 3);
}

void TestMessageModel::removeLastCommandOf()
{
    MessageModel page;
    // Msg takes the command text first and the sender id second. Removing the last command of "A"
    // drops "a2" and leaves "b1" last. "C" has no commands, so the call returns false and the two
    // remaining entries stay.
    page.commands = {Msg("a1", "A"), Msg("b1", "B"), Msg("a2", "A")};
    QVERIFY(page.removeLastCommandOf("A"));
    QCOMPARE(page.commands.last().command, QStringLiteral("b1"));
    QVERIFY(!page.removeLastCommandOf("C"));
    QCOMPARE(page.commands.size(), 2);
}

QTEST_APPLESS_MAIN(TestMessageModel)
#include "tst_messagemodel.moc"
