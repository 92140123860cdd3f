/*
 * Drives the mini-lesson screen ZQMiniClassList.qml against the sandbox. It covers the course
 * grid, a course's details, the class tab's catalogue with its cloud-room and courseware buttons,
 * and the failure state. open() builds a harness with page URLs from the client and the signed-in
 * user's id and token. It returns null when the QML fails to load, so every test checks the
 * pointer first. init() resets the globals and signs in before each test.
 */
#include "lobbyfixture.h"
#include "screenharness.h"
#include "services/zqminilessonmanager.h"

#include <QSettings>

// The mini lessons: the demo courses appear and one opens in detail; a class
// of the student's opens its catalogue, from which the cloud room opens as a
// web page and the courseware opens in `classroom`.
class TestMiniClassList : public QObject
{
    Q_OBJECT

    LobbyFixture m_fixture;

    // Returns the harness in a unique_ptr, so a failed load frees it at once. setPageUrls is
    // called before load, so the page addresses are set when the QML is created.
    std::unique_ptr<ScreenHarness> open(ZQMiniLessonManager *manager)
    {
        const LobbyGlobals &g = LobbyGlobals::instance();
        auto screen = std::make_unique<ScreenHarness>();
        screen->setPageUrls(m_fixture.client());
        if (!screen->load(QStringLiteral("ZQMiniClassList.qml"),
                          {{QStringLiteral("userId"), g.userId},
                           {QStringLiteral("token"), g.token},
                           {QStringLiteral("miniLessonManager"), objectValue(manager)}}))
            return nullptr;
        return screen;
    }

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void init()
    {
        LobbyFixture::resetGlobals();
        QVERIFY(m_fixture.signIn());
    }

    void showsTheCoursesAndOpensOne()
    {
        ZQMiniLessonManager manager(m_fixture.client(), 3600000);
        auto screen = open(&manager);
        QVERIFY(screen);
        // Read once. The grid count is compared with the array's size, and the details title with
        // its second entry.
        const QJsonArray demo = m_fixture.sandbox().data()->miniLessons();
        QTRY_VERIFY(screen->find(QStringLiteral("miniCourse_8001")));
        QCOMPARE(screen->find(QStringLiteral("miniCourseGrid"))->property("count").toInt(), demo.size());
        QVERIFY(!screen->shown(QStringLiteral("miniCourseEmptyState")));
        QVERIFY(!screen->shown(QStringLiteral("miniClassDetails")));
        screen->snapshot(QStringLiteral("mini-courses"));

        // The course 8002 is expected to be the second demo course, so its title must match
        // demo.at(1).
        QVERIFY(screen->click(QStringLiteral("miniCourse_8002")));
        QTRY_VERIFY(screen->shown(QStringLiteral("miniClassDetails")));
        QTRY_COMPARE(screen->text(QStringLiteral("miniDetailsTitle")),
                     demo.at(1).toObject().value(QLatin1String("title")).toString());
        // The details replace the grid instead of covering it, which is why the back button must
        // make the grid visible again.
        QVERIFY(!screen->shown(QStringLiteral("miniCourseGrid")));
        screen->snapshot(QStringLiteral("mini-details"));

        QVERIFY(screen->click(QStringLiteral("miniDetailsBack")));
        QTRY_VERIFY(screen->shown(QStringLiteral("miniCourseGrid")));
    }

    void aClassOpensItsCatalogueAndTheCloudRoom()
    {
        ZQMiniLessonManager manager(m_fixture.client(), 3600000);
        auto screen = open(&manager);
        QVERIFY(screen);
        // Attached before the catalogue is opened, so the single openWebPage emission from the
        // enter button is caught.
        QSignalSpy pages(screen->root(), SIGNAL(openWebPage(QString)));
        QTRY_VERIFY(screen->find(QStringLiteral("miniCourse_8001")));

        // Switches from the course grid to the tab listing the student's classes; 8001 then has to
        // appear as a class.
        QVERIFY(screen->click(QStringLiteral("miniTab_1")));
        QTRY_VERIFY(screen->shown(QStringLiteral("miniClass_8001")));
        QVERIFY(screen->click(QStringLiteral("miniClass_8001")));
        QTRY_VERIFY(screen->shown(QStringLiteral("miniCatalogItem_8101")));
        // The catalogue of that class only.
        QCOMPARE(screen->find(QStringLiteral("miniCatalogList"))->property("count").toInt(), 1);
        screen->snapshot(QStringLiteral("mini-catalogue"));

        QVERIFY(screen->click(QStringLiteral("miniEnterButton_8101")));
        QTRY_COMPARE(pages.count(), 1);
        const QString url = pages.first().first().toString();
        // The cloud-room URL must carry the execution plan id 8101 from the clicked item,
        // handleStatus=1 and the signed-in token. On failure the URL is printed.
        QVERIFY2(url.contains(QStringLiteral("/classAssignment?executionPlanId=8101&handleStatus=1&token=")
                              + LobbyGlobals::instance().token),
                 qPrintable(url));
        // The room is the web page: no notice stays behind.
        QVERIFY(!screen->shown(QStringLiteral("miniCloudRoom")));
    }

    void unreachableServiceOffersARetry()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dazod.dll"));
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
            ini.setValue(QStringLiteral("V2.4/formal"), QStringLiteral("127.0.0.1:1"));
            // Besides the main service address, the MiniClass/miniUrl key is pointed at the same
            // unreachable host, so requests made through that address fail too.
            ini.setValue(QStringLiteral("MiniClass/miniUrl"), QStringLiteral("http://127.0.0.1:1/v1.0.0"));
        }
        ZQHttpClient dead(path, 2000);
        // Called once before the manager is built, on the client that reads the INI file above.
        dead.getRunUrl(1);
        ZQMiniLessonManager manager(&dead, 3600000);
        auto screen = open(&manager);
        QVERIFY(screen);
        // A failing connection may take longer than QTRY's default 5 s, so the wait is raised to
        // 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(screen->shown(QStringLiteral("miniCourseEmptyState")), 15000);
        // The failed flag separates a failed request from a service that simply had no courses.
        QVERIFY(screen->root()->property("failed").toBool());
        QCOMPARE(screen->find(QStringLiteral("miniCourseGrid"))->property("count").toInt(), 0);
    }

    void theCoursewareOpensInClassroom()
    {
        // Makes a classroom program available to the fixture; the last line of the test removes it
        // again.
        m_fixture.installProgram(QStringLiteral("classroom"));
        ZQMiniLessonManager manager(m_fixture.client(), 3600000);
        auto screen = open(&manager);
        QVERIFY(screen);
        QTRY_VERIFY(screen->find(QStringLiteral("miniCourse_8001")));
        QVERIFY(screen->click(QStringLiteral("miniTab_1")));
        QTRY_VERIFY(screen->shown(QStringLiteral("miniClass_8002")));
        QVERIFY(screen->click(QStringLiteral("miniClass_8002")));
        // Class 8002's catalogue holds the courseware item 8102, whose button launches classroom.
        QTRY_VERIFY(screen->shown(QStringLiteral("miniCoursewareButton_8102")));
        QVERIFY(screen->click(QStringLiteral("miniCoursewareButton_8102")));
        // Both files are polled for because the launch happens asynchronously. The file names are
        // checked exactly as the lobby writes them, including courware.
        QTRY_VERIFY(QFile::exists(m_fixture.tempDir() + QStringLiteral("miniCourware.ini")));
        QTRY_VERIFY(QFile::exists(m_fixture.binDir() + QStringLiteral("/classroom.args")));
        // The launch file must hold the id 8102 of the courseware that was clicked.
        QVERIFY(LobbyFixture::readFile(m_fixture.tempDir() + QStringLiteral("courware.ini")).contains("8102"));
        m_fixture.removeProgram(QStringLiteral("classroom"));
    }
};

QTEST_MAIN(TestMiniClassList)
#include "tst_miniclasslist.moc"
