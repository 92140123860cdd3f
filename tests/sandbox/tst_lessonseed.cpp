#include "lessonseed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

// The lesson a late comer joins: strokes spread over pages, each alone in
// its own cell, so a picture of a page can tell whether every one is there.
class TstLessonSeed : public QObject
{
    Q_OBJECT

private slots:
    void strokesSpreadOverPages_data()
    {
        QTest::addColumn<int>("strokes");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<int>>("perPage");
        QTest::newRow("500 on 3") << 500 << 3 << QList<int>{167, 167, 166};
        QTest::newRow("one page") << 7 << 1 << QList<int>{7};
        QTest::newRow("fewer strokes than pages") << 2 << 3 << QList<int>{1, 1};
        QTest::newRow("none") << 0 << 3 << QList<int>{};
    }
    void strokesSpreadOverPages()
    {
        QFETCH(int, strokes);
        QFETCH(int, pages);
        QFETCH(QList<int>, perPage);
        const QList<LessonSeed::Stroke> layout = LessonSeed::layout(strokes, pages);
        QCOMPARE(layout.size(), strokes);
        QList<int> counts;
        QSet<QPair<int, QPair<double, double>>> places;
        for (const LessonSeed::Stroke &s : layout) {
            while (counts.size() <= s.page)
                counts << 0;
            ++counts[s.page];
            QVERIFY(s.centre.x() > 0 && s.centre.x() < 1 && s.centre.y() > 0 && s.centre.y() < 1);
            places.insert(qMakePair(s.page, qMakePair(s.centre.x(), s.centre.y())));
        }
        QCOMPARE(counts, perPage);
        QCOMPARE(places.size(), strokes);   // no two strokes share a cell

        // The commands draw them in order, a page insert before each new page.
        const QStringList commands = LessonSeed::commands(strokes, pages, QStringLiteral("ff0000"));
        QStringList kinds;
        for (const QString &text : commands)
            kinds << QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("command")).toString();
        QStringList expected;
        for (int page = 0; page < perPage.size(); ++page) {
            if (page > 0)
                expected << QStringLiteral("insert");
            for (int i = 0; i < perPage.at(page); ++i)
                expected << QStringLiteral("trail");
        }
        QCOMPARE(kinds, expected);
    }
};

QTEST_APPLESS_MAIN(TstLessonSeed)
#include "tst_lessonseed.moc"
