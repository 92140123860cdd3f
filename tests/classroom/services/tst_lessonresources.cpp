/*
 * Feeds hand-built JSON answers to the static readers in LessonResources and LessonPlans and
 * checks what survives. The cases cover document ids in odd numeric forms, plan lists gated on the
 * result field, and media and emoticon addresses filtered by scheme. No server or application
 * object is involved; each row builds its own body and compares the parsed structures.
 */
#include "exercises/lessonplans.h"
#include "services/lessonresources.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The readers of lesson-resource and plan answers on odd input.
class TestLessonResources : public QObject
{
    Q_OBJECT

private slots:
    // A numeric id becomes its integer text with the fraction dropped, so 12.9 gives 12. An id out
    // of 64-bit range on either side gives 0, a string id is kept as is, and null gives an empty
    // string.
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
        // The same id is placed on the document and on its one child, so the name-to-id map and
        // the children list both go through the same conversion.
        const QByteArray body = "{\"data\":[{\"docName\":\"d\",\"docId\":" + docId + ",\"childDocs\":[{\"docId\":" + docId + "}]}]}";
        const LessonResources::CoursewareList list = LessonResources::readCoursewareList(body);
        QCOMPARE(list.ids.value(QStringLiteral("d")), text);
        QCOMPARE(list.children.value(QStringLiteral("d")), QStringList{text});
    }

    // Both Success and success count. A fail result yields no plans even with data present, while
    // a success whose data is not an array is ok with zero plans.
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
        // data and items are expected to have the same length in every row.
        QCOMPARE(list.data.size(), plans);
        QCOMPARE(list.items.size(), plans);
    }

    // Media and emoticon addresses are played and shown as they are: only
    // web addresses are kept.
    void resourcesOutsideTheWebAreSkipped_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("kept");
        QTest::newRow("http") << "http://127.0.0.1/m/a" << true;
        QTest::newRow("https") << "https://cdn.example.com/m/a" << true;
        QTest::newRow("file") << "file:///home/student/private" << false;
        QTest::newRow("resource") << "qrc:/main.qml" << false;
        QTest::newRow("plain path") << "/etc/passwd" << false;
    }
    void resourcesOutsideTheWebAreSkipped()
    {
        QFETCH(QString, url);
        QFETCH(bool, kept);
        // b.mp3 always has a web address and stays, which shows that skipping one entry does not
        // drop its neighbours. The DOC and PAGE entries are keyed by their docFid as text, 4.
        const QJsonArray media{
            QJsonObject{{"mediaType", "LESSON"}, {"fileUrl", url}, {"docName", "a.mp3"}},
            QJsonObject{{"mediaType", "LESSON"}, {"fileUrl", "http://127.0.0.1/b.mp3"}, {"docName", "b.mp3"}},
            QJsonObject{{"mediaType", "DOC"}, {"fileUrl", url}, {"docName", "c"}, {"docFid", 4}},
            QJsonObject{{"mediaType", "PAGE"}, {"fileUrl", url}, {"docName", "d"}, {"docFid", 4}, {"pageNo", 1}}};
        const QByteArray mediaBody =
            QJsonDocument(QJsonObject{{"result", "success"}, {"data", media}}).toJson(QJsonDocument::Compact);
        const LessonResources::MediaList list = LessonResources::readMediaList(mediaBody);
        QCOMPARE(list.lessonMedia.contains(QStringLiteral("a.mp3")), kept);
        QCOMPARE(list.lessonMedia.value(QStringLiteral("b.mp3")), QStringLiteral("http://127.0.0.1/b.mp3"));
        QCOMPARE(list.documentMedia.contains(QStringLiteral("4")), kept);
        QCOMPARE(list.pageMedia.contains(QStringLiteral("4")), kept);

        const QJsonObject group{{"groupId", 1},
                                {"ets", QJsonArray{QJsonObject{{"id", 1}, {"url", url}},
                                                   QJsonObject{{"id", 2}, {"url", "http://127.0.0.1/face/b"}}}}};
        const QByteArray faceBody = QJsonDocument(QJsonObject{{"data", QJsonObject{{"emotions", QJsonArray{group}}}}})
                                        .toJson(QJsonDocument::Compact);
        const LessonResources::Emoticons faces = LessonResources::readEmoticons(faceBody);
        const QList<QString> expected = kept ? QList<QString>{url, QStringLiteral("http://127.0.0.1/face/b")}
                                             : QList<QString>{QStringLiteral("http://127.0.0.1/face/b")};
        // groupUrls for group 0 lists the kept emoticon addresses in order. The flat urls list
        // holds two entries per kept emoticon, so it has 2 or 4 here.
        QCOMPARE(LessonResources::groupUrls(faces, 0), expected);
        QCOMPARE(faces.urls.size(), expected.size() * 2);
    }
};

// No application object is needed, because every reader works on bytes in memory.
QTEST_APPLESS_MAIN(TestLessonResources)
#include "tst_lessonresources.moc"
