#include "classroomprogram.h"
#include "sandbox.h"
#include "uidriverclient.h"
#include "webservice.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

// The real classroom program against the sandbox, whose room is empty: the
// pages and strokes the window shows come from the lesson's recorded history,
// fetched once at start-up and replayed onto the board.
class TestHistoryJourney : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_program.install(), qPrintable(ClassroomProgram::source()));
        Sandbox::Options options;
        options.seedDemoRoom = false;
        options.mediaRelay = false;
        QVERIFY(m_sandbox.start(options));
        QVERIFY(m_sandbox.writeEnvironment(m_program.environmentFile()));
        const QString temp = m_program.tempDir();
        QVERIFY(QDir().mkpath(temp));
        QVERIFY(m_sandbox.writeLaunch(temp));
    }

    void recordedHistoryIsReplayedOnceOntoTheBoard()
    {
        UiDriverClient driver;
        QProcess classroom;
        QProcessEnvironment env = m_program.environment();
        driver.addTo(env);
        QVERIFY(m_program.start(classroom, env, QProcess::ForwardedErrorChannel));
        QVERIFY(driver.connectWithin(30000));

        // The recording holds several pages; the empty room only the blank one.
        const auto totalPages = [&driver] { return driver.value(QStringLiteral("prop bottomToolbars totalPage")).toInt(); };
        QTRY_VERIFY_WITH_TIMEOUT(totalPages() >= 4, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(driver.value(QStringLiteral("prop bottomToolbars pageButtonsEnabled")),
                                  QStringLiteral("true"), 20000);
        // Strokes of the recording are on the page shown.
        const QString shot = m_program.filePath(QStringLiteral("board.png"));
        QVERIFY(driver.ok(QStringLiteral("grab ") + shot));
        QImage image(shot);
        QVERIFY(!image.isNull());
        const QStringList rect = driver.value(QStringLiteral("find trailBoard")).split(QLatin1Char(' '));
        QCOMPARE(rect.size(), 5);
        const QRect board(int(rect.at(0).toDouble()), int(rect.at(1).toDouble()), int(rect.at(2).toDouble()),
                          int(rect.at(3).toDouble()));
        int ink = 0;
        for (int y = board.top(); y < board.bottom(); y += 2)
            for (int x = board.left(); x < board.right(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                ink += (c.red() > 180 && c.green() < 80 && c.blue() < 80) ? 1 : 0; // the recorded red stroke
            }
        QVERIFY2(ink > 20, qPrintable(QString::number(ink)));

        // Fetched once: the window does not download the history again.
        QTest::qWait(1000);
        QCOMPARE(m_sandbox.web()->requests(QStringLiteral("/lesson/getTrailUrl")).size(), 1);

        ClassroomProgram::stop(classroom);
    }

private:
    ClassroomProgram m_program;
    Sandbox m_sandbox;
};

QTEST_MAIN(TestHistoryJourney)
#include "tst_historyjourney.moc"
