/*
 * Drives SocketHandler by handing framed message text straight to readMessage, with no network
 * link, and checks what each received command produces: integer codes on sigEnterOrSync, the other
 * signals the interface connects to, and changes to StudentData and TemporaryParameter. Before
 * each test, init builds fresh data in a temporary directory, fresh parameters and a handler over
 * both. User 20001 is both self and teacher, and there are two students of types A and B. feed
 * wraps a JSON body in the sequence#{sender:stamp}#body envelope, and codes flattens a spy into
 * the first argument of each emission. cleanup resets the handler so that it is gone before the
 * next init replaces the data and parameters it was built over.
 */
#include "connection/sockethandler.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Registers QList<int> with the meta-type system so that it can be a QTest data column and be read
// back with QFETCH in eventCodes.
Q_DECLARE_METATYPE(QList<int>)

// What the handler makes of each received command, fed in directly (no
// link): event codes, state and the signals the interface listens to.
class TstSocketHandlerDispatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eventCodes_data();
    void eventCodes();
    void pageRightCodes_data();
    void pageRightCodes();
    void brushPermissions();
    void controlSignals();
    void nonFiniteRemoteValuesGoNoFurther_data();
    void nonFiniteRemoteValuesGoNoFurther();
    void serverOrders();
    void serverMoveWithoutAddressIsIgnored_data();
    void serverMoveWithoutAddressIsIgnored();
    void deletePageKeepsCoursewarePages();
    void onlineStateNotesWhoIsThere();
    void deviceInfos_data();
    void deviceInfos();
    void playbackResumesAtStart();
    void duplicateAppliedOnce();
    void badBodiesChangeNothing();
    void escapedTextsReadLikePlainOnes();

private:
    // Sequence "0" is the default, which duplicateAppliedOnce shows is never taken for a
    // duplicate; the default sender 30001 is the type-A student built in init.
    void feed(const QString &body, const QString &sequence = QStringLiteral("0"),
              const QString &sender = QStringLiteral("30001"))
    {
        m_handler->readMessage(sequence + QStringLiteral("#{") + sender + QStringLiteral(":1522720677947}#") + body);
    }
    // Reads the first argument of each recorded emission as an int, in emission order, so a row
    // must match the exact ordered list; an empty spy gives an empty list.
    static QList<int> codes(const QSignalSpy &spy)
    {
        QList<int> list;
        for (const QList<QVariant> &args : spy)
            list << args.at(0).toInt();
        return list;
    }

    // One directory lives as long as the test object; each init roots a new StudentData in it.
    QTemporaryDir m_dir;
    std::unique_ptr<StudentData> m_data;
    std::unique_ptr<TemporaryParameter> m_params;
    std::unique_ptr<SocketHandler> m_handler;
};

void TstSocketHandlerDispatch::init()
{
    m_data = std::make_unique<StudentData>(m_dir.path());
    m_params = std::make_unique<TemporaryParameter>();
    // Self and teacher share id 20001, so every message naming 20001 concerns this user, who is of
    // type TEA.
    m_data->m_selfUser.id = QStringLiteral("20001");
    m_data->m_teacher.id = QStringLiteral("20001");
    m_data->m_selfUser.type = QStringLiteral("TEA");
    // The two students differ only in id and type; eventCodes expects a code when the type-A
    // student enters and none for type B.
    Student a;
    a.id = QStringLiteral("30001");
    a.type = QStringLiteral("A");
    Student b;
    b.id = QStringLiteral("30002");
    b.type = QStringLiteral("B");
    m_data->m_students << a << b;
    // Built last, over data that is already filled in, with default LinkTimings and both boolean
    // options off.
    m_handler = std::make_unique<SocketHandler>(m_data.get(), m_params.get(), LinkTimings(), false, false);
}

void TstSocketHandlerDispatch::cleanup()
{
    m_handler.reset();
}

void TstSocketHandlerDispatch::eventCodes_data()
{
    // Each row pairs one body with the exact ordered codes it must raise on sigEnterOrSync; an
    // empty list means no code at all.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QList<int>>("expected");
    // The content is spliced in raw, so a row can pass an object or an array such as the
    // onlineState list.
    const auto server = [](const QString &command, const QString &content) {
        return QStringLiteral("{\"domain\":\"server\",\"command\":\"%1\",\"content\":%2}").arg(command, content);
    };
    // Builds an auth-domain body whose content carries userId and the right value as strings.
    const auto auth = [](const QString &command, const QString &user, const QString &right) {
        return QStringLiteral("{\"domain\":\"auth\",\"command\":\"%1\",\"content\":{\"userId\":\"%2\",\"auth\":\"%3\"}}")
            .arg(command, user, right);
    };
    QTest::newRow("own entry starts synchronising") << server("enterRoom", "{\"userId\":\"20001\"}") << QList<int>{1};
    QTest::newRow("type-A student entered") << server("enterRoom", "{\"userId\":\"30001\"}") << QList<int>{3};
    QTest::newRow("type-B student entered") << server("enterRoom", "{\"userId\":\"30002\"}") << QList<int>{};
    QTest::newRow("synchronisation complete")
        << server("synchronize", "{\"state\":\"complete\",\"commands\":[]}") << QList<int>{2};
    // onlineState raises a code only when the list holds someone besides self; self alone gives
    // nothing.
    QTest::newRow("online state of two") << server("onlineState", "[\"20001\",\"30001\"]") << QList<int>{14};
    QTest::newRow("online state alone") << server("onlineState", "[\"20001\"]") << QList<int>{};
    QTest::newRow("enter failed") << server("enterFailed", "{}") << QList<int>{0};
    QTest::newRow("media changed") << server("changeAudio", "{\"supplier\":\"2\",\"videoType\":\"0\"}") << QList<int>{61};
    QTest::newRow("kicked out") << server("kickOut", "{}") << QList<int>{88};
    QTest::newRow("page request") << auth("gotoPageRequest", "30001", "") << QList<int>{8};
    QTest::newRow("leave request") << auth("exitRequest", "30001", "") << QList<int>{10};
    QTest::newRow("finish request") << auth("finishReq", "30001", "") << QList<int>{50};
    QTest::newRow("enter request") << auth("enterRoomRequest", "30001", "") << QList<int>{11};
    // Answers to auth enterRoom only count when they name 20001: the same granted answer about
    // 30001 raises nothing.
    QTest::newRow("entry granted") << auth("enterRoom", "20001", "1") << QList<int>{66};
    QTest::newRow("entry refused") << auth("enterRoom", "20001", "0") << QList<int>{67};
    QTest::newRow("entry of another user") << auth("enterRoom", "30001", "1") << QList<int>{};
    QTest::newRow("leave granted") << auth("exit", "20001", "1") << QList<int>{63};
    QTest::newRow("leave refused") << auth("exit", "20001", "0") << QList<int>{64};
    // With ishideapp "1", an extra code comes before the device-state code; with "0" only the
    // device-state code follows.
    QTest::newRow("hidden application")
        << QStringLiteral("{\"domain\":\"control\",\"command\":\"settinginfo\",\"content\":{\"userId\":\"30001\","
                          "\"infos\":{\"camera\":\"0\",\"microphone\":\"1\",\"ishideapp\":\"1\"}}}")
        << QList<int>{52, 68};
    QTest::newRow("device states")
        << QStringLiteral("{\"domain\":\"control\",\"command\":\"settinginfo\",\"content\":{\"userId\":\"30001\","
                          "\"infos\":{\"camera\":\"0\",\"microphone\":\"1\",\"ishideapp\":\"0\"}}}")
        << QList<int>{68};
}

void TstSocketHandlerDispatch::eventCodes()
{
    QFETCH(QString, body);
    QFETCH(QList<int>, expected);
    // Created right before feed, so it records only this row's emissions.
    QSignalSpy spy(m_handler.get(), &SocketHandler::sigEnterOrSync);
    feed(body);
    QCOMPARE(codes(spy), expected);
}

// The code depends on both rights: "1" gives 70 whatever came before; "0" gives 72 only when the
// stored right was "1", and otherwise 71; any other value, such as "x", gives 71.
void TstSocketHandlerDispatch::pageRightCodes_data()
{
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("code");
    QTest::newRow("had it, withdrawn") << "1" << "0" << 72;
    QTest::newRow("had it, granted") << "1" << "1" << 70;
    QTest::newRow("had it, other") << "1" << "x" << 71;
    QTest::newRow("had none, granted") << "0" << "1" << 70;
    QTest::newRow("had none, withdrawn") << "0" << "0" << 71;
}

void TstSocketHandlerDispatch::pageRightCodes()
{
    QFETCH(QString, previous);
    QFETCH(QString, right);
    // Seeds the stored right that the handler compares against before it overwrites it.
    m_params->m_userPagePermissions = previous;
    QSignalSpy spy(m_handler.get(), &SocketHandler::sigEnterOrSync);
    feed(QStringLiteral("{\"domain\":\"auth\",\"command\":\"gotoPage\",\"content\":{\"userId\":\"20001\",\"auth\":\"%1\"}}")
             .arg(right));
    // value(0) yields 0 when nothing was emitted, so a missing code fails the comparison instead
    // of reading past the list.
    QTEST(codes(spy).value(0), "code");
    // The new right is stored verbatim, even the unrecognised "x".
    QCOMPARE(m_params->m_userPagePermissions, right);
}

// One control grant for 30001 must give one sigAuthtrail carrying a userId-to-right map, and must
// also record the right per user and as the last brush state.
void TstSocketHandlerDispatch::brushPermissions()
{
    QSignalSpy spy(m_handler.get(), &SocketHandler::sigAuthtrail);
    feed(QStringLiteral("{\"domain\":\"auth\",\"command\":\"control\",\"content\":{\"userId\":\"30001\",\"auth\":\"1\"}}"));
    QCOMPARE(spy.count(), 1);
    const auto map = spy.at(0).at(0).value<QMap<QString, QString>>();
    QCOMPARE(map.value(QStringLiteral("30001")), QStringLiteral("1"));
    QCOMPARE(m_params->m_brushPermissions.value(QStringLiteral("30001")), QStringLiteral("1"));
    QCOMPARE(m_params->m_lastBrushState, QStringLiteral("1"));
}

void TstSocketHandlerDispatch::controlSignals()
{
    QSignalSpy pointer(m_handler.get(), &SocketHandler::sigPointerPosition);
    QSignalSpy zoom(m_handler.get(), &SocketHandler::sigZoomInOut);
    QSignalSpy offset(m_handler.get(), &SocketHandler::sigOffsetY);
    QSignalSpy answer(m_handler.get(), &SocketHandler::sigIsOpenAnswer);
    QSignalSpy correct(m_handler.get(), &SocketHandler::sigIsOpenCorrect);
    QSignalSpy face(m_handler.get(), &SocketHandler::sigSendHttpUrl);
    QSignalSpy end(m_handler.get(), &SocketHandler::sigStudentEndClass);

    // Coordinates arrive as strings and must come out as doubles, X first and then Y.
    feed(QStringLiteral("{\"domain\":\"control\",\"command\":\"cursor\",\"content\":{\"X\":\"0.25\",\"Y\":\"0.5\"}}"));
    QCOMPARE(pointer.count(), 1);
    QCOMPARE(pointer.at(0).at(0).toDouble(), 0.25);
    QCOMPARE(pointer.at(0).at(1).toDouble(), 0.5);

    // One zoomInOut raises both sigZoomInOut, with offsetY as its second argument, and a separate
    // sigOffsetY carrying the same value.
    feed(QStringLiteral("{\"domain\":\"control\",\"command\":\"zoomInOut\",\"content\":{\"offsetX\":\"0\",\"offsetY\":\"1.5\",\"zoomRate\":\"1\"}}"));
    QCOMPARE(zoom.count(), 1);
    QCOMPARE(zoom.at(0).at(1).toDouble(), 1.5);
    QCOMPARE(offset.at(0).at(0).toDouble(), 1.5);

    // Matched by containment: "closeAnswerParsing" must not read as "open".
    feed(QStringLiteral("{\"domain\":\"control\",\"command\":\"closeAnswerParsing\",\"content\":{\"questionId\":\"q1\",\"childQuestionId\":\"c1\"}}"));
    feed(QStringLiteral("{\"domain\":\"control\",\"command\":\"openAnswerParsing\",\"content\":{\"questionId\":\"q1\",\"childQuestionId\":\"c1\"}}"));
    QCOMPARE(answer.count(), 2);
    QCOMPARE(answer.at(0).at(0).toBool(), false);
    QCOMPARE(answer.at(1).at(0).toBool(), true);
    // The third argument carries childQuestionId.
    QCOMPARE(answer.at(1).at(2).toString(), QStringLiteral("c1"));

    // openCorrect and closeCorrect must map to true and false, in that order.
    feed(QStringLiteral("{\"domain\":\"control\",\"command\":\"openCorrect\",\"content\":{}}"));
    feed(QStringLiteral("{\"domain\":\"control\",\"command\":\"closeCorrect\",\"content\":{}}"));
    QCOMPARE(correct.count(), 2);
    QCOMPARE(correct.at(0).at(0).toBool(), true);
    QCOMPARE(correct.at(1).at(0).toBool(), false);

    // An empty magicface content emits nothing, so only the second feed is counted.
    feed(QStringLiteral("{\"domain\":\"control\",\"command\":\"magicface\",\"content\":\"\"}"));
    feed(QStringLiteral("{\"domain\":\"control\",\"command\":\"magicface\",\"content\":\"smile.gif\"}"));
    QCOMPARE(face.count(), 1);
    QCOMPARE(face.at(0).at(0).toString(), QStringLiteral("smile.gif"));

    // finishClass both signals the end and marks the lesson finished in the parameters.
    feed(QStringLiteral("{\"domain\":\"control\",\"command\":\"finishClass\",\"content\":{}}"));
    QCOMPARE(end.count(), 1);
    QVERIFY(m_params->m_lessonFinished);
}

void TstSocketHandlerDispatch::nonFiniteRemoteValuesGoNoFurther_data()
{
    // Covers NaN, negative infinity, a word that is no number, and "1e999", which overflows a
    // double to infinity; each must be refused.
    QTest::addColumn<QString>("body");
    QTest::newRow("cursor nan") << QStringLiteral("{\"domain\":\"control\",\"command\":\"cursor\",\"content\":{\"X\":\"nan\",\"Y\":\"0.5\"}}");
    QTest::newRow("cursor inf") << QStringLiteral("{\"domain\":\"control\",\"command\":\"cursor\",\"content\":{\"X\":\"0.5\",\"Y\":\"-inf\"}}");
    QTest::newRow("cursor text") << QStringLiteral("{\"domain\":\"control\",\"command\":\"cursor\",\"content\":{\"X\":\"left\",\"Y\":\"0.5\"}}");
    QTest::newRow("zoom nan") << QStringLiteral("{\"domain\":\"control\",\"command\":\"zoomInOut\",\"content\":{\"offsetX\":\"0\",\"offsetY\":\"nan\",\"zoomRate\":\"1\"}}");
    QTest::newRow("zoom huge") << QStringLiteral("{\"domain\":\"control\",\"command\":\"zoomInOut\",\"content\":{\"offsetX\":\"0\",\"offsetY\":\"1e999\",\"zoomRate\":\"1\"}}");
}

void TstSocketHandlerDispatch::nonFiniteRemoteValuesGoNoFurther()
{
    // Such values end up in pixel conversions, where they are undefined.
    QFETCH(QString, body);
    QSignalSpy pointer(m_handler.get(), &SocketHandler::sigPointerPosition);
    QSignalSpy zoom(m_handler.get(), &SocketHandler::sigZoomInOut);
    QSignalSpy offset(m_handler.get(), &SocketHandler::sigOffsetY);
    // Read first, so a refused zoom can also be shown to leave the documents' stored offset
    // untouched.
    const double offsetBefore = m_handler->documents().offsetY();
    feed(body);
    // The sum is zero only if none of the three signals fired.
    QCOMPARE(pointer.count() + zoom.count() + offset.count(), 0);
    QCOMPARE(m_handler->documents().offsetY(), offsetBefore);
}

void TstSocketHandlerDispatch::serverOrders()
{
    QSignalSpy way(m_handler.get(), &SocketHandler::sigChangedWay);
    QSignalSpy page(m_handler.get(), &SocketHandler::sigChangedPage);
    QSignalSpy timer(m_handler.get(), &SocketHandler::sigCurrentLessonTimer);
    QSignalSpy exits(m_handler.get(), &SocketHandler::sigExitRoomIds);
    QSignalSpy drops(m_handler.get(), &SocketHandler::sigDroppedRoomIds);

    // changeCmd with cmd "supplier" passes its data to sigChangedWay, while cmd "page" raises
    // sigChangedPage; totalTime arrives as the string "754" and must come out as the int 754.
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"changeCmd\",\"content\":{\"cmd\":\"supplier\",\"data\":\"2\"}}"));
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"changeCmd\",\"content\":{\"cmd\":\"page\"}}"));
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"totalTime\",\"content\":{\"time\":\"754\"}}"));
    QCOMPARE(way.count(), 1);
    QCOMPARE(way.at(0).at(0).toString(), QStringLiteral("2"));
    QCOMPARE(page.count(), 1);
    QCOMPARE(timer.at(0).at(0).toInt(), 754);

    // Marks the class started and self online first, so that exitRoom for 20001 can be seen
    // clearing both.
    m_params->m_isStartClass = true;
    m_data->setUserOnline(QStringLiteral("20001"));
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"exitRoom\",\"content\":{\"userId\":\"20001\"}}"));
    QCOMPARE(exits.at(0).at(0).toString(), QStringLiteral("20001"));
    QVERIFY(!m_params->m_isStartClass);
    QVERIFY(!m_data->isUserOnline(QStringLiteral("20001")));
    // disconnect reports the named user through sigDroppedRoomIds.
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"disconnect\",\"content\":{\"userId\":\"30001\"}}"));
    QCOMPARE(drops.at(0).at(0).toString(), QStringLiteral("30001"));
}

void TstSocketHandlerDispatch::serverMoveWithoutAddressIsIgnored_data()
{
    // Each row breaks the move in one way: no data address, no port, a non-numeric port, or port
    // 70000, which is above the 65535 limit for a port.
    QTest::addColumn<QString>("content");
    QTest::newRow("no address") << QStringLiteral("{\"cmd\":\"server\",\"port\":\"7000\"}");
    QTest::newRow("no port") << QStringLiteral("{\"cmd\":\"server\",\"data\":\"127.0.0.9\"}");
    QTest::newRow("port not a number") << QStringLiteral("{\"cmd\":\"server\",\"data\":\"127.0.0.9\",\"port\":\"x\"}");
    QTest::newRow("port out of range") << QStringLiteral("{\"cmd\":\"server\",\"data\":\"127.0.0.9\",\"port\":70000}");
}

void TstSocketHandlerDispatch::serverMoveWithoutAddressIsIgnored()
{
    // A move order without a usable address must not wipe the one in use.
    QFETCH(QString, content);
    // A known address and port are set first, so any overwrite shows in the comparisons below.
    m_data->m_address = QStringLiteral("127.0.0.1");
    m_data->m_port = 5122;
    // The handler must print a debug line starting with this text; QTest fails the test if the
    // expected message never appears.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^SocketHandler::parseMsg: changeCmd server")));
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"changeCmd\",\"content\":%1}").arg(content));
    QCOMPARE(m_data->m_address, QStringLiteral("127.0.0.1"));
    QCOMPARE(m_data->m_port, 5122);
    // The enter flag must read "N" afterwards.
    QCOMPARE(m_params->m_enterFlag, QStringLiteral("N"));
}

void TstSocketHandlerDispatch::deletePageKeepsCoursewarePages()
{
    // Courseware pages cannot be deleted: code 12 and the page stays; a
    // blank page goes (locally only, the class has not started).
    QSignalSpy spy(m_handler.get(), &SocketHandler::sigEnterOrSync);
    // Adds a courseware entry with two urls; the board goes from its one starting page to 1 + 2 =
    // 3 pages.
    m_handler->sendCommand(QStringLiteral("{\"domain\":\"draw\",\"command\":\"courware\",\"content\":"
                                          "{\"docId\":\"d1\",\"urls\":[\"u1\",\"u2\"],\"pageIndex\":\"1\"}}"),
                           true, true);
    QCOMPARE(m_handler->documents().pageCount(), 3);
    // Index 2 holds courseware, so deletion is refused with code 12 and the count stays 3.
    m_handler->goPage(2);
    m_handler->deletePage();
    QCOMPARE(codes(spy), QList<int>{12});
    QCOMPARE(m_handler->documents().pageCount(), 3);
    // Index 0 is the starting page; it is removed without a new code, leaving 2 pages.
    m_handler->goPage(0);
    m_handler->deletePage();
    QCOMPARE(codes(spy), QList<int>{12});
    QCOMPARE(m_handler->documents().pageCount(), 2);
    QVERIFY(m_handler->pendingCommands().isEmpty());
}

void TstSocketHandlerDispatch::onlineStateNotesWhoIsThere()
{
    // Listing 20001 and 30001 sets both the teacher and the type-A online flags.
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"onlineState\",\"content\":[\"20001\",\"30001\"]}"));
    QVERIFY(m_params->m_teacherOnline);
    QVERIFY(m_params->m_astudentOnline);
    // A later answer without the type-A student says he is gone.
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"onlineState\",\"content\":[\"20001\",\"30002\"]}"));
    QVERIFY(m_params->m_teacherOnline);
    QVERIFY(!m_params->m_astudentOnline);
    // After these replies the handler also counts as entered.
    QVERIFY(m_handler->isEntered());
}

void TstSocketHandlerDispatch::deviceInfos_data()
{
    // Status follows the last entry's version: "3.1.0" gives true, and "2.9" and the single-part
    // "4" give false; a one-entry list emits nothing at all.
    QTest::addColumn<QString>("infos");
    QTest::addColumn<int>("signals");
    QTest::addColumn<bool>("status");
    QTest::newRow("new version last") << "[{\"userId\":\"1\",\"appVersion\":\"2.0\"},{\"userId\":\"2\",\"appVersion\":\"3.1.0\"}]" << 1 << true;
    QTest::newRow("old version last") << "[{\"userId\":\"1\",\"appVersion\":\"3.0\"},{\"userId\":\"2\",\"appVersion\":\"2.9\"}]" << 1 << false;
    QTest::newRow("one part only") << "[{\"userId\":\"1\",\"appVersion\":\"3.0\"},{\"userId\":\"2\",\"appVersion\":\"4\"}]" << 1 << false;
    QTest::newRow("a single entry") << "[{\"userId\":\"1\",\"appVersion\":\"3.0\"}]" << 0 << false;
}

void TstSocketHandlerDispatch::deviceInfos()
{
    QFETCH(QString, infos);
    QSignalSpy spy(m_handler.get(), &SocketHandler::sigStudentAppversion);
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"deviceInfos\",\"content\":%1}").arg(infos));
    QTEST(spy.count(), "signals");
    // Status is only checked when a signal came.
    if (spy.count())
        QTEST(spy.at(0).at(0).toBool(), "status");
    // In every row, including the one with no signal, the version for userId 1 is still stored.
    QCOMPARE(m_params->m_appVersions.value(QStringLiteral("1")).isEmpty(), false);
}

void TstSocketHandlerDispatch::playbackResumesAtStart()
{
    // Media was playing from second 30 when the server stamped it at 1000 s;
    // the class starts at 1012 s, so playback resumes at second 42.
    m_handler->readMessage(QStringLiteral("0#{30001:1000000}#{\"domain\":\"control\",\"command\":\"avControl\",\"content\":"
                                          "{\"avType\":\"audio\",\"startTime\":\"30\",\"controlType\":\"play\",\"avUrl\":\"u\"}}"));
    QSignalSpy av(m_handler.get(), &SocketHandler::sigAvUrl);
    QSignalSpy once(m_handler.get(), &SocketHandler::sigOneStartClass);
    // Sender 0 stamps 1012000 ms: 1012000 − 1000000 = 12000 ms, or 12 s, and 30 + 12 = 42, which
    // arrives as a string in the second argument of sigAvUrl.
    m_handler->readMessage(QStringLiteral("0#{0:1012000}#{\"domain\":\"server\",\"command\":\"startClass\",\"content\":{\"totalTime\":\"0\"}}"));
    QCOMPARE(av.count(), 1);
    QCOMPARE(av.at(0).at(1).toString(), QStringLiteral("42"));
    QCOMPARE(once.count(), 1);
    QVERIFY(m_params->m_isStartClass);
    QVERIFY(m_handler->isReady());
    // A second start neither resumes again nor resets the board.
    m_handler->readMessage(QStringLiteral("0#{0:1013000}#{\"domain\":\"server\",\"command\":\"startClass\",\"content\":{\"totalTime\":\"1\"}}"));
    QCOMPARE(av.count(), 1);
    QCOMPARE(once.count(), 1);
}

void TstSocketHandlerDispatch::duplicateAppliedOnce()
{
    // Each applied stroke emits sigDrawLine once.
    QSignalSpy lines(m_handler.get(), &SocketHandler::sigDrawLine);
    const QString stroke = QStringLiteral("{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{\"trail\":[],\"type\":\"pencil\"}}");
    // Same sequence 7 and same body twice: only the first is applied.
    feed(stroke, QStringLiteral("7"));
    feed(stroke, QStringLiteral("7"));
    QCOMPARE(lines.count(), 1);
    // The same number with another body is a new message.
    feed(stroke + QLatin1Char(' '), QStringLiteral("7"));
    QCOMPARE(lines.count(), 2);
    // Unnumbered messages are never taken for duplicates.
    feed(stroke, QStringLiteral("0"));
    feed(stroke, QStringLiteral("0"));
    // Counted as 1 + 1 + 2 = 4 applied strokes.
    QCOMPARE(lines.count(), 4);
    // Each applied stroke is also stored on the current page, so the dropped duplicate was never
    // stored either.
    QCOMPARE(m_handler->documents().currentPage().commands.size(), 4);
}

void TstSocketHandlerDispatch::badBodiesChangeNothing()
{
    QSignalSpy codes(m_handler.get(), &SocketHandler::sigEnterOrSync);
    QSignalSpy pages(m_handler.get(), &SocketHandler::sigDrawPage);
    // The parse-error debug line must appear at least once, or the test fails.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^SocketHandler::parseMsg::error")));
    // Inputs covered: a truncated object, an array at top level, a synchronize reply whose
    // commands are not envelope strings, and text with no envelope at all.
    feed(QStringLiteral("{"));
    feed(QStringLiteral("[1,2]"));
    feed(QStringLiteral("{\"domain\":\"server\",\"command\":\"synchronize\",\"content\":{\"commands\":[5,\"junk\"],\"state\":\"more\"}}"));
    m_handler->readMessage(QStringLiteral("not an envelope"));
    // The board keeps its single empty page and no code or page signal is raised.
    QCOMPARE(m_handler->documents().pageCount(), 1);
    QCOMPARE(m_handler->documents().currentPage().commands.size(), 0);
    QVERIFY(codes.isEmpty());
    QVERIFY(pages.isEmpty());
}

// Texts with escapes or non-ASCII characters take the full reader: a stroke
// stays a stroke (an array of texts inside it is no synchronisation), other
// commands still reach the pages.
void TstSocketHandlerDispatch::escapedTextsReadLikePlainOnes()
{
    QSignalSpy lines(m_handler.get(), &SocketHandler::sigDrawLine);
    QSignalSpy codes(m_handler.get(), &SocketHandler::sigEnterOrSync);
    // Combines an escaped letter, a raw non-ASCII note, and nested commands and state keys shaped
    // like a complete synchronize reply, all inside one stroke.
    const QString stroke = QStringLiteral(
        "{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{\"trail\":[],\"type\":\"pen\\u0063il\",\"note\":\"\u00e9\","
        "\"commands\":[\"1#{30001:1}#{\\\"domain\\\":\\\"page\\\",\\\"command\\\":\\\"insert\\\"}\"],\"state\":\"complete\"}}");
    feed(stroke, QStringLiteral("3"));
    QCOMPARE(lines.count(), 1);
    // The emitted text is the body exactly as received, escapes included.
    QCOMPARE(lines.at(0).at(0).toString(), stroke);
    QCOMPARE(m_handler->documents().pageCount(), 1);
    // One stored command and still one page: the nested insert was not run.
    QCOMPARE(m_handler->documents().currentPage().commands.size(), 1);
    QVERIFY(codes.isEmpty());

    // A page insert whose note is escaped must still add a page, taking the count to 2 without
    // touching the stroke signal.
    feed(QStringLiteral("{\"domain\":\"page\",\"command\":\"insert\",\"content\":{\"note\":\"\\u00e9\"}}"), QStringLiteral("4"));
    QCOMPARE(m_handler->documents().pageCount(), 2);
    QCOMPARE(lines.count(), 1);
}

// Runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TstSocketHandlerDispatch)
#include "tst_sockethandlerdispatch.moc"
