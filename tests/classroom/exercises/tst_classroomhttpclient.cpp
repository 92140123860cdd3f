/*
 * Exercises the HTTP client against the fixture's local service. The tests check how the client
 * reads its run URL and homework base from an INI environment file, and that a form post goes out
 * as multipart with one part per parameter. They also check how a blocking wait for an answer
 * ends: by the per-request timer, which emits the time-out signal; by the second, longer limit,
 * which does not; or by a refused connection. Each of these endings gives an empty byte array. The
 * shared fixture starts once, then supplies the host, the environment file and a default client.
 */
#include "../services/servicefixture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

class TestClassroomHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fx.start()); }

    // The client is expected to give the fixture's host for environment type 1 and for type 0
    // alike.
    void runUrlReadsTheEnvironmentFile()
    {
        QCOMPARE(m_fx.client->getRunUrl(1), m_fx.host());
        QCOMPARE(m_fx.client->getRunUrl(0), m_fx.host());
    }

    // An environment file that names the type but gives no base for it must make the client fall
    // back to its built-in default base.
    void emptyBaseBecomesTheProductionBase()
    {
        const QString path = m_fx.dir.filePath(QStringLiteral("empty.dll"));
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
        }
        ZQHttpClient client(path);
        QCOMPARE(client.getRunUrl(1), QStringLiteral("api.qiro.com/v2.4"));
    }

    void homeworkBase_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("base");
        QTest::newRow("none") << QString() << "http://homework.qiro.com";
        QTest::newRow("host") << "127.0.0.1:81/hw/" << "http://127.0.0.1:81/hw";
        QTest::newRow("with scheme") << "https://hw.example" << "https://hw.example";
    }
    void homeworkBase()
    {
        QFETCH(QString, setting);
        QFETCH(QString, base);
        const QString path = m_fx.dir.filePath(QStringLiteral("hw.dll"));
        // The same file serves every row, so it is removed first; otherwise the "none" row could
        // inherit a key written by an earlier row.
        QFile::remove(path);
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
            if (!setting.isEmpty())
                ini.setValue(QLatin1String(ZQHttpClient::kHomeworkBaseKey), setting);
        }
        QCOMPARE(ZQHttpClient(path).homeworkBase(), base);
    }

    void formPostSendsOnePartPerParameter()
    {
        // The fixture answers this path with a fixed body. The client must return that body
        // unchanged, and the recorded request must be multipart with exactly two parts and the
        // non-ASCII value intact.
        m_fx.answer(QStringLiteral("/echo/form"), R"({"result":"success","data":"x"})");
        const QByteArray body = m_fx.client->postForm(QStringLiteral("http://%1/echo/form").arg(m_fx.host()),
                                                      {{QStringLiteral("name"), QStringLiteral("李小明")},
                                                       {QStringLiteral("lessonId"), QStringLiteral("42")}});
        QCOMPARE(body, QByteArray(R"({"result":"success","data":"x"})"));
        const WebRequest r = m_fx.last(QStringLiteral("/echo/form"));
        QVERIFY(r.header(QStringLiteral("Content-Type")).startsWith(QLatin1String("multipart/form-data")));
        QCOMPARE(r.form.value(QStringLiteral("name")), QStringLiteral("李小明"));
        QCOMPARE(r.form.value(QStringLiteral("lessonId")), QStringLiteral("42"));
        QCOMPARE(r.form.size(), 2);
    }

    void requestTimerEndsTheWaitWithAnEmptyAnswer()
    {
        m_fx.slow(QStringLiteral("/echo/slow"), 3000);
        // The constructor takes the environment file and then two limits in milliseconds. Here the
        // first limit is 200 ms and the second is 20000 ms, against an answer delayed by 3000 ms,
        // so the first limit ends the wait.
        ZQHttpClient client(m_fx.environmentFile, 200, 20000);
        QSignalSpy timedOut(&client, &ZQHttpClient::onRequstTimerOut);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(client.postForm(QStringLiteral("http://%1/echo/slow").arg(m_fx.host()), {{QStringLiteral("a"), QStringLiteral("1")}}).isEmpty());
        QCOMPARE(timedOut.count(), 1);
        QVERIFY(clock.elapsed() < 20000); // ended by the request timer, not by the guard
    }

    void guardEndsTheWaitWithoutATimeOutSignal()
    {
        m_fx.slow(QStringLiteral("/echo/slow"), 3000);
        // The limits are swapped: the 200 ms second limit ends the wait first, and no time-out
        // signal is emitted.
        ZQHttpClient client(m_fx.environmentFile, 20000, 200);
        QSignalSpy timedOut(&client, &ZQHttpClient::onRequstTimerOut);
        QVERIFY(client.postForm(QStringLiteral("http://%1/echo/slow").arg(m_fx.host()), {{QStringLiteral("a"), QStringLiteral("1")}}).isEmpty());
        QCOMPARE(timedOut.count(), 0);
    }

    // A request made while another one waits (a retry timer firing inside
    // the wait) keeps its own limit and leaves the outer one's alone.
    void nestedRequestsKeepTheirOwnLimits()
    {
        m_fx.slow(QStringLiteral("/echo/slow"), 3000);
        m_fx.answer(QStringLiteral("/echo/fast"), R"({"result":"success"})");
        // The outer request's 1500 ms limit expires before the 3000 ms slow answer arrives. The
        // inner request fires at 100 ms, during the outer wait, and is answered at once.
        ZQHttpClient client(m_fx.environmentFile, 1500, 20000);
        QSignalSpy timedOut(&client, &ZQHttpClient::onRequstTimerOut);
        QByteArray inner;
        // This single-shot timer can only run while the outer postForm waits in an event loop of
        // its own; the inner result is checked after the outer call returns.
        QTimer::singleShot(100, &client, [&] {
            inner = client.postForm(QStringLiteral("http://%1/echo/fast").arg(m_fx.host()), {{QStringLiteral("b"), QStringLiteral("2")}});
        });
        QVERIFY(client.postForm(QStringLiteral("http://%1/echo/slow").arg(m_fx.host()), {{QStringLiteral("a"), QStringLiteral("1")}}).isEmpty());
        QCOMPARE(inner, QByteArray(R"({"result":"success"})"));
        QCOMPARE(timedOut.count(), 1); // the outer one's own time-out
    }

    void refusedConnectionGivesAnEmptyAnswer()
    {
        QSignalSpy timedOut(m_fx.client.get(), &ZQHttpClient::onRequstTimerOut);
        // Nothing is expected to listen on port 1. The refused connection must end the wait with
        // an empty answer and no time-out signal.
        QVERIFY(m_fx.client->postForm(QStringLiteral("http://127.0.0.1:1/x"), {}).isEmpty());
        QCOMPARE(timedOut.count(), 0);
    }

private:
    ServiceFixture m_fx;
};

QTEST_MAIN(TestClassroomHttpClient)
#include "tst_classroomhttpclient.moc"
