/*
 * Tests NetworkGrade::overall and advice. overall takes four measurements: router, service, device
 * count and line quality, where -1 means not measured yet. It returns the grade of the weakest
 * measured part. A silent router is ignored while the service answers, and the device count can
 * lower the grade only as far as Fair. Line quality 0 counts as unknown, while higher values lower
 * the grade, down to None at 6. advice turns a grade and a connection type into the sentence shown
 * to the user. Only Poor depends on the type: type 4 gets a different sentence from type 3 or -1.
 */
#include "diagnostics/networkgrade.h"

#include <QtTest>

using namespace NetworkGrade;

// The device test's grading: the weakest measured part decides, with the
// exceptions the screen promises (a silent router while the service answers,
// a crowded local network lowering to fair at most).
class tst_NetworkGrade : public QObject
{
    Q_OBJECT

private slots:
    void overall_data()
    {
        QTest::addColumn<int>("router");
        QTest::addColumn<int>("service");
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("expected");

        QTest::newRow("all good") << 3 << 3 << 2 << 1 << int(Good);
        QTest::newRow("nothing answers") << 0 << 0 << 2 << 1 << int(None);
        // With nothing measured at all the result is None, not Good.
        QTest::newRow("nothing known yet is no answer") << -1 << -1 << -1 << -1 << int(None);
        // Router 0 is ignored because the service answers with 3.
        QTest::newRow("silent router while the service answers") << 0 << 3 << 2 << 1 << int(Good);
        // A silent service decides on its own: router 3 does not help.
        QTest::newRow("router answers, service silent") << 3 << 0 << 2 << 1 << int(None);
        QTest::newRow("service not measured yet") << 3 << -1 << 2 << 1 << int(Good);
        // Router 1 alone pulls the grade down to Poor.
        QTest::newRow("slow router") << 1 << 3 << 2 << 1 << int(Poor);
        QTest::newRow("fair service") << 3 << 2 << 2 << 1 << int(Fair);
        // Even 40 devices give only Fair.
        QTest::newRow("crowded network lowers to fair only") << 3 << 3 << 40 << 1 << int(Fair);
        QTest::newRow("six devices are fair") << 3 << 3 << 6 << 1 << int(Fair);
        // The device threshold lies between 5 and 6: five still grade Good.
        QTest::newRow("five devices are good") << 3 << 3 << 5 << 1 << int(Good);
        QTest::newRow("no device count yet") << 3 << 3 << -1 << 1 << int(Good);
        // Line quality 0 is not counted as a measurement.
        QTest::newRow("unknown line quality is left out") << 3 << 3 << 2 << 0 << int(Good);
        QTest::newRow("line quality 3 is fair") << 3 << 3 << 2 << 3 << int(Fair);
        QTest::newRow("line quality 5 is poor") << 3 << 3 << 2 << 5 << int(Poor);
        QTest::newRow("line down") << 3 << 3 << 2 << 6 << int(None);
    }
    void overall()
    {
        QFETCH(int, router);
        QFETCH(int, service);
        QFETCH(int, devices);
        QFETCH(int, line);
        QFETCH(int, expected);
        // The braces fill the input in the order router, service, devices, line.
        QCOMPARE(NetworkGrade::overall({router, service, devices, line}), expected);
    }

    void advice_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<int>("connectionType");
        QTest::addColumn<QString>("expected");

        QTest::newRow("good") << int(Good) << 3 << QStringLiteral("网络状况良好，可以流畅上课");
        QTest::newRow("fair") << int(Fair) << 4 << QStringLiteral("网络状况一般，上课时可能偶有卡顿");
        QTest::newRow("poor, wireless") << int(Poor) << 3 << QStringLiteral("网络状况较差，建议靠近路由器或改用有线网络");
        // An unknown connection type (-1) gets the same sentence as type 3.
        QTest::newRow("poor, type not known") << int(Poor) << -1 << QStringLiteral("网络状况较差，建议靠近路由器或改用有线网络");
        QTest::newRow("poor, wired") << int(Poor) << 4
                                     << QStringLiteral("网络状况较差，建议检查网线和路由器，或联系网络服务商");
        QTest::newRow("none") << int(None) << 4 << QStringLiteral("网络连接异常，请检查网络后重试");
        // An Unknown grade gives an empty text.
        QTest::newRow("not known yet") << int(Unknown) << 4 << QString();
    }
    void advice()
    {
        QFETCH(int, grade);
        QFETCH(int, connectionType);
        QFETCH(QString, expected);
        QCOMPARE(NetworkGrade::advice(grade, connectionType), expected);
    }
};

QTEST_APPLESS_MAIN(tst_NetworkGrade)
#include "tst_networkgrade.moc"
