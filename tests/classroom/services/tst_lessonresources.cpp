#include "exercises/lessonplans.h"
#include "services/lessonresources.h"

#include <QtTest>

// The readers of lesson-resource and plan answers on odd input.
class TestLessonResources : public QObject
{
    Q_OBJECT

private slots:
    void documentIds_data()
    {
        QTest::addColumn<QByteArray>("docId");
        QTest::addColumn<QString>("text");
        QTest::newRow("number") << QByteArray("2001") << "2001";
        QTest::newRow("text") << QByteArray("\"a7\"") << "a7";
        QTest::newRow("beyond 64 bits") << QByteArray("4.4e99") << "0";
        QTest::newRow("negative beyond") << QByteArray("-1e300") << "0";
        QTest::newRow("fraction") << QByteArray("12.9") << "12";
        QTest::newRow("missing") << QByteArray("null") << "";
    }
    void documentIds()
    {
        QFETCH(QByteArray, docId);
        QFETCH(QString, text);
        const QByteArray body = "{\"data\":[{\"docName\":\"d\",\"docId\":" + docId + ",\"childDocs\":[{\"docId\":" + docId + "}]}]}";
        const LessonResources::CoursewareList list = LessonResources::readCoursewareList(body);
        QCOMPARE(list.ids.value(QStringLiteral("d")), text);
        QCOMPARE(list.children.value(QStringLiteral("d")), QStringList{text});
    }

    void planListNeedsSuccess_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("plans");
        QTest::newRow("success") << QByteArray("{\"result\":\"Success\",\"data\":[{\"planType\":1,\"planInfo\":{\"planId\":1,\"items\":[]}}]}") << true << 1;
        QTest::newRow("fail") << QByteArray("{\"result\":\"fail\",\"data\":[{\"planType\":1}]}") << false << 0;
        QTest::newRow("data not an array") << QByteArray("{\"result\":\"success\",\"data\":{}}") << true << 0;
        QTest::newRow("not JSON") << QByteArray("[1,2") << false << 0;
    }
    void planListNeedsSuccess()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(int, plans);
        const LessonPlans::PlanList list = LessonPlans::readPlanList(answer);
        QCOMPARE(list.ok, ok);
        QCOMPARE(list.data.size(), plans);
        QCOMPARE(list.items.size(), plans);
    }
};

QTEST_APPLESS_MAIN(TestLessonResources)
#include "tst_lessonresources.moc"
