#include "classroomjourney.h"
#include "lessonseed.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

// Journey: a student arrives late. The lesson in the room has started and
// holds 500 strokes on three pages; a new classroom (the real program, against
// the real sandbox program, over the real link) shows every one of them once
// it has synchronised, page by page, as a student sees them in the window.
namespace {

constexpr int kStrokes = 500;
constexpr int kPages = 3;

// Some clearly red pixel within `radius` of (x, y).
bool redNear(const QImage &image, int x, int y, int radius = 3)
{
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint at(x + dx, y + dy);
            if (!image.rect().contains(at))
                continue;
            const QColor c = image.pixelColor(at);
            if (c.red() - c.green() > 60 && c.red() - c.blue() > 60)
                return true;
        }
    }
    return false;
}

} // namespace

class TstLateJoinJourney : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString bin = qEnvironmentVariable("QIRO_BIN_DIR");
        QVERIFY2(QFile::exists(bin + QStringLiteral("/classroom")), qPrintable(bin));
    }

    void lateComerSeesEveryStroke()
    {
        ClassroomJourney journey;
        QVERIFY(journey.startSandbox({QStringLiteral("--no-teacher-media"), QStringLiteral("--lesson-in-progress"),
                                      QStringLiteral("%1x%2").arg(kStrokes).arg(kPages)}));
        ClassroomJourney::Classroom *student = journey.startClassroom();
        QVERIFY(student);
        UiDriverClient &driver = student->ui;

        // After the synchronisation the window shows the last of three pages.
        QTRY_COMPARE_WITH_TIMEOUT(driver.value(QStringLiteral("prop pageLabel text")), QStringLiteral("3 / 3"), 30000);

        const QList<LessonSeed::Stroke> strokes = LessonSeed::layout(kStrokes, kPages);
        for (int page = kPages - 1; page >= 0; --page) {
            QTRY_COMPARE(driver.value(QStringLiteral("prop pageLabel text")),
                         QStringLiteral("%1 / %2").arg(page + 1).arg(kPages));
            const QStringList board = driver.value(QStringLiteral("find trailBoard")).split(QLatin1Char(' '));
            QCOMPARE(board.size(), 5);
            const QRectF area(board.at(0).toDouble(), board.at(1).toDouble(), board.at(2).toDouble(),
                              board.at(3).toDouble());
            // The page is drawn once the grab shows its strokes; then every one must be there.
            const QString file = journey.tempFile(QStringLiteral("page%1.png").arg(page));
            QImage image;
            const auto shown = [&](const LessonSeed::Stroke &s) {
                return redNear(image, qRound(area.x() + s.centre.x() * area.width()),
                               qRound(area.y() + s.centre.y() * area.height()));
            };
            // A window just shown may not have rendered a frame yet.
            int missing = -1;
            for (int attempt = 0; attempt < 40 && missing != 0; ++attempt) {
                if (attempt > 0)
                    QTest::qWait(250);
                if (driver.call(QStringLiteral("grab %1 trailBoard").arg(file), 10000) != QLatin1String("ok") || !image.load(file))
                    continue;
                missing = 0;
                for (const LessonSeed::Stroke &s : strokes)
                    missing += s.page == page && !shown(s) ? 1 : 0;
            }
            if (missing != 0) {
                // Kept for a look: the temporary folder goes with the test.
                const QString kept = QDir::temp().filePath(QStringLiteral("latejoin-page%1.png").arg(page + 1));
                QFile::remove(kept);
                QFile::copy(file, kept);
                QFAIL(qPrintable(QStringLiteral("page %1: %2 strokes not shown (%3)").arg(page + 1).arg(missing).arg(kept)));
            }
            if (page > 0)
                QVERIFY(driver.ok(QStringLiteral("click previousPage")));
        }
        QCOMPARE(student->process.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TstLateJoinJourney)
#include "tst_latejoinjourney.moc"
