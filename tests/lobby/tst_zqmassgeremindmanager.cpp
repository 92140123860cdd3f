/*
 * Tests the reminder manager in two parts: the pure remindIds formatter and requests against the
 * fixture's sandbox. The second constructor argument sets the poll period. 3600000 keeps the poll
 * quiet during a test, while 50 makes it fire repeatedly. getRemind reports through remindChange
 * and getNewRemind through remindNewChange, both before returning. Here init does not sign in, so
 * each test signs in itself or uses a stale token.
 */
#include "lobbyfixture.h"
#include "services/zqmassgeremindmanager.h"

#include <QJsonArray>

class TestZQMassgeRemindManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void init() { m_fixture.freshStart(); }

    // Ids are joined with commas and turned into whole numbers: "12" and 7.0 both print without
    // quotes or decimals, and an empty array gives an empty string.
    void remindIds_data()
    {
        QTest::addColumn<QJsonArray>("ids");
        QTest::addColumn<QString>("text");
        QTest::newRow("two") << QJsonArray{12, 7} << "12,7";
        QTest::newRow("texts become numbers") << QJsonArray{"12", 7.0} << "12,7";
        QTest::newRow("none") << QJsonArray() << "";
    }
    void remindIds()
    {
        QFETCH(QJsonArray, ids);
        QFETCH(QString, text);
        QCOMPARE(ZQMassgeRemindManager::remindIds(ids), text);
    }

    // The form field must carry the same comma-joined text and the signed-in user id.
    void marksAsRead()
    {
        QVERIFY(m_fixture.signIn());
        ZQMassgeRemindManager reminders(m_fixture.client(), 3600000);
        reminders.getRemindTag(QJsonArray{12, 7});
        const auto request = m_fixture.web()->requests(QStringLiteral("/app/student/remind/tag")).last();
        QCOMPARE(request.verdict, QStringLiteral("ok"));
        QCOMPARE(request.form.value(QStringLiteral("remindIds")), QStringLiteral("12,7"));
        QCOMPARE(request.form.value(QStringLiteral("userId")), LobbyGlobals::instance().userId);
    }

    void remindersAndTheirSignals()
    {
        QVERIFY(m_fixture.signIn());
        ZQMassgeRemindManager reminders(m_fixture.client(), 3600000);
        QSignalSpy all(&reminders, &ZQMassgeRemindManager::remindChange);
        QSignalSpy fresh(&reminders, &ZQMassgeRemindManager::remindNewChange);
        reminders.getRemind(1, 1);
        QCOMPARE(all.count(), 1);
        QCOMPARE(all.first().first().toJsonObject().value(QLatin1String("remindList")).toArray().size(),
                 m_fixture.sandbox().data()->reminders().size());
        reminders.getNewRemind(1, 1);
        QCOMPARE(fresh.count(), 1);
        // The form must have no timestamp field and must send pageIndex as "1".
        const auto request = m_fixture.web()->requests(QStringLiteral("/app/student/remind")).last();
        QCOMPARE(request.verdict, QStringLiteral("ok"));
        QVERIFY(!request.form.contains(QStringLiteral("timestamp")));
        QCOMPARE(request.form.value(QStringLiteral("pageIndex")), QStringLiteral("1"));
    }

    void pollAsksForNewReminders()
    {
        QVERIFY(m_fixture.signIn());
        // A 50 ms period must bring at least two remindNewChange signals within the wait.
        ZQMassgeRemindManager reminders(m_fixture.client(), 50);
        QSignalSpy fresh(&reminders, &ZQMassgeRemindManager::remindNewChange);
        QTRY_VERIFY_WITH_TIMEOUT(fresh.count() >= 2, 20000);
    }

    // Port 1 on the local host has no listener, and the client's timeout is 2000 ms. The failed
    // getNewRemind still emits remindChange, with an empty object.
    void networkFailureGivesAnEmptyObject()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dazod.dll"));
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
            ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("127.0.0.1:1"));
        }
        ZQHttpClient dead(path, 2000);
        ZQMassgeRemindManager reminders(&dead, 3600000);
        QSignalSpy all(&reminders, &ZQMassgeRemindManager::remindChange);
        reminders.getNewRemind(1, 1);
        QCOMPARE(all.count(), 1);
        QVERIFY(all.first().first().toJsonObject().isEmpty());
    }

    // With a stale token the service refuses, and no signal at all must be emitted.
    void refusedAnswerEmitsNothing()
    {
        LobbyGlobals::instance().token = QStringLiteral("stale");
        ZQMassgeRemindManager reminders(m_fixture.client(), 3600000);
        QSignalSpy all(&reminders, &ZQMassgeRemindManager::remindChange);
        reminders.getRemind(1, 1);
        QCOMPARE(all.count(), 0);
    }

private:
    LobbyFixture m_fixture;
};

// The .moc include is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestZQMassgeRemindManager)
#include "tst_zqmassgeremindmanager.moc"
