/*
 * Checks computeWindowLayout against fixed expected values for two screen sizes and the old flag.
 * Each row groups the integer outputs into vectors so one comparison covers each group, and the
 * two doubles are checked fuzzily.
 */
#include "shell/windowlayout.h"

#include <QtTest>

class TestWindowLayout : public QObject
{
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("old");
        QTest::addColumn<QVector<int>>("full");    // fullWidth, fullHeight, fullWidthX, fullHeightY
        QTest::addColumn<QVector<int>>("side");    // leftWidth, leftMidWidth, leftMidHeight, rightWidth, rightWidthX, leftWidthX, leftWidthY
        QTest::addColumn<QVector<int>>("mid");     // midWidthX, midHeightY, midHeightYs
        QTest::addColumn<double>("midWidth");
        QTest::addColumn<double>("midHeight");

        // For 16:9 at 1920x1080: 1696 * 9 / 16 = 954, the x offset is (1920 - 1696) / 2 = 112 and
        // the y offset is (1080 - 954) / 2 = 63. midWidth 1259.52 is 1920 * 0.656, and 708.48 is
        // that value * 9 / 16.
        QTest::newRow("1920x1080 16:9") << 1920 << 1080 << false
            << QVector<int>{1696, 954, 112, 63} << QVector<int>{114, 88, 1032, 266, 1654, 14, 24}
            << QVector<int>{116, 108, 156} << 1259.52 << 708.48;
        // With old set, the full area is 16:10: 1080 * 16 / 10 = 1728, x = (1920 - 1728) / 2 = 96.
        // The same midWidth gives 1259.52 * 10 / 16 = 787.2.
        QTest::newRow("1920x1080 old 16:10") << 1920 << 1080 << true
            << QVector<int>{1728, 1080, 96, 0} << QVector<int>{114, 88, 1032, 266, 1654, 14, 24}
            << QVector<int>{116, 60, 108} << 1259.52 << 787.2;
        // Here the width fills the screen: 1440 * 9 / 16 = 810, y = (900 - 810) / 2 = 45.
        QTest::newRow("1440x900 16:9") << 1440 << 900 << false
            << QVector<int>{1440, 810, 0, 45} << QVector<int>{86, 66, 860, 200, 1240, 10, 20}
            << QVector<int>{87, 126, 162} << 944.64 << 531.36;
    }
    void layout()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, old);
        QFETCH(QVector<int>, full);
        QFETCH(QVector<int>, side);
        QFETCH(QVector<int>, mid);
        QFETCH(double, midWidth);
        QFETCH(double, midHeight);

        const WindowLayout l = computeWindowLayout(w, h, old);
        QCOMPARE((QVector<int>{l.fullWidth, l.fullHeight, l.fullWidthX, l.fullHeightY}), full);
        QCOMPARE((QVector<int>{l.leftWidth, l.leftMidWidth, l.leftMidHeight, l.rightWidth, l.rightWidthX,
                               l.leftWidthX, l.leftWidthY}), side);
        QCOMPARE((QVector<int>{l.midWidthX, l.midHeightY, l.midHeightYs}), mid);
        // Exact comparison would fail on rounding of doubles such as 1259.52.
        QVERIFY(qFuzzyCompare(l.midWidth, midWidth));
        QVERIFY(qFuzzyCompare(l.midHeight, midHeight));
        // These two hold for every row, so they are not table columns.
        QCOMPARE(l.leftHeight, h);
        QCOMPARE(l.rightWidthY, 0);
    }
};

QTEST_APPLESS_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
