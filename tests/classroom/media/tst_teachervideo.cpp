/*
 * Tests TeacherVideo, which picks the user id the teacher's tile shows from the ids of incoming
 * pictures. It is built from the roster teacher, the student ids and the own id, and starts on the
 * roster teacher. notePicture takes each sender in turn and returns whether the shown id changed.
 */
#include "media/teachervideo.h"

#include <QtTest>

// Whose pictures the teacher's tile shows, picture by picture.
class TstTeacherVideo : public QObject
{
    Q_OBJECT
private slots:
    void followsWhoPublishes_data()
    {
        QTest::addColumn<QStringList>("senders");
        QTest::addColumn<QString>("shown");
        // Roster: teacher 90001, students 1000101 (the own user) and 1000102.
        QTest::newRow("nobody yet") << QStringList() << "90001";
        QTest::newRow("the roster's teacher") << QStringList{"90001"} << "90001";
        QTest::newRow("a sample teacher: the one who publishes") << QStringList{"20001"} << "20001";
        QTest::newRow("students and the own picture never") << QStringList{"0", "1000101", "1000102"} << "90001";
        QTest::newRow("the roster's teacher comes later") << QStringList{"20001", "90001"} << "90001";
        QTest::newRow("and keeps the tile") << QStringList{"90001", "20001"} << "90001";
        QTest::newRow("the first other publisher stays") << QStringList{"20001", "30001"} << "20001";
    }
    void followsWhoPublishes()
    {
        QFETCH(QStringList, senders);
        QFETCH(QString, shown);
        // Students, the own id and 0 never take the tile. The first other sender holds it until
        // the roster teacher publishes, and the roster teacher then keeps it.
        TeacherVideo video(QStringLiteral("90001"), {QStringLiteral("1000101"), QStringLiteral("1000102")}, QStringLiteral("1000101"));
        for (const QString &uid : senders)
            video.notePicture(uid);
        QCOMPARE(video.teacherId(), shown);
    }

    void reportsOnlyChanges()
    {
        // With no students, 20001 changes the tile once, 90001 takes it back, and after that 20001
        // no longer moves it.
        TeacherVideo video(QStringLiteral("90001"), {}, QStringLiteral("1"));
        QVERIFY(video.notePicture(QStringLiteral("20001")));
        QVERIFY(!video.notePicture(QStringLiteral("20001")));
        QVERIFY(video.notePicture(QStringLiteral("90001")));
        QVERIFY(!video.notePicture(QStringLiteral("20001")));
    }
};

QTEST_GUILESS_MAIN(TstTeacherVideo)
#include "tst_teachervideo.moc"
