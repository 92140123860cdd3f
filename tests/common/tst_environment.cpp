/*
 * Tests Environment::select on INI files written with QSettings. EnvironmentType/type picks
 * production (1) or a stage (0), and urlType picks the V2.4 (1) or Study (0) group. The "formal"
 * key holds the production base and the "stage" key the stage base. Each row checks the chosen
 * base, the stage tag, the web prefix, the stage flag and the prefixed web page URL. Separate
 * tests cover a missing file and a writeStage round trip.
 */
#include "environment.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void selection_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("urlType");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("isStage");

        QTest::newRow("production api") << 1 << "" << 1 << "prod.example/v2.4" << "" << "http://" << false;
        QTest::newRow("production study") << 1 << "" << 0 << "study.example" << "" << "http://" << false;
        QTest::newRow("stage") << 0 << "stage-" << 1 << "stage-api.example/v2.4" << "stage" << "http://stage-" << true;
        QTest::newRow("pre") << 0 << "pre-" << 1 << "pre-api.example/v2.4" << "pre" << "http://pre-" << true;
        QTest::newRow("dev study") << 0 << "dev-" << 0 << "dev-study.example" << "dev" << "http://dev-" << true;
        // No base is read for an unknown type: the production API base is used.
        QTest::newRow("type 2") << 2 << "" << 1 << QString::fromLatin1(Environment::kProductionApiBase) << "" << "http://" << false;
    }
    void selection()
    {
        QFETCH(int, type);
        QFETCH(QString, stage);
        QFETCH(int, urlType);
        QFETCH(QString, base);
        QFETCH(QString, tag);
        QFETCH(QString, prefix);
        QFETCH(bool, isStage);

        QTemporaryDir dir;
        // Despite its .dll suffix the file is written and read in INI format.
        const QString path = dir.filePath(QStringLiteral("Dazod.dll"));
        {
            // QSettings writes to disk when destroyed at the closing brace, before select() reads
            // the file.
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("EnvironmentType/type"), type);
            ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("prod.example/v2.4"));
            ini.setValue(QStringLiteral("Study/formal"), QStringLiteral("study.example"));
            ini.setValue(QStringLiteral("V2.4/stage"), stage + QStringLiteral("api.example/v2.4"));
            ini.setValue(QStringLiteral("Study/stage"), stage + QStringLiteral("study.example"));
            ini.setValue(QStringLiteral("V2.4/stu_SignUp"), QStringLiteral("web.example/signup"));
        }
        const Environment::Selection s = Environment::select(path, urlType);
        QVERIFY(s.fileExists);
        QCOMPARE(s.base, base);
        QCOMPARE(s.tag, tag);
        QCOMPARE(s.webPrefix, prefix);
        QCOMPARE(s.isStageEnvironment, isStage);
        QCOMPARE(s.webPages.value(QStringLiteral("stu_SignUp")), prefix + QStringLiteral("web.example/signup"));
    }

    void missingFile()
    {
        QTemporaryDir dir;
        // No file exists in a fresh temporary directory, so fileExists must be false.
        QVERIFY(!Environment::select(dir.filePath(QStringLiteral("Dazod.dll")), 1).fileExists);
    }

    // writeStage creates the file with type 0 and the "pre-" stage; select then gives tag "pre"
    // and bases with that prefix, miniUrl using https. Type 5 is refused.
    void writeStageRoundTrips()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dazod.dll"));
        QVERIFY(Environment::writeStage(path, 0, QStringLiteral("pre-")));
        const Environment::Selection s = Environment::select(path, 1);
        QCOMPARE(s.tag, QStringLiteral("pre"));
        QVERIFY(s.base.startsWith(QStringLiteral("pre-")));
        QVERIFY(s.miniUrl.startsWith(QStringLiteral("https://pre-")));
        QVERIFY(!Environment::writeStage(path, 5, QString()));
    }
};

QTEST_APPLESS_MAIN(TestEnvironment)
#include "tst_environment.moc"
