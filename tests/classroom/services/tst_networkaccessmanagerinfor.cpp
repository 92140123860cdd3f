/*
 * Checks how the info service signs and sends its requests, and how it turns the answers into
 * signals and into the maps of a shared TemporaryParameter. Signing is tested directly first:
 * parameters are joined in key order, and the uppercase hex MD5 of that text is appended as sign.
 * Each later test makes a NetworkAccessManagerInfor on the fixture's host with m_params, issues
 * one request, and inspects the body and form the local server recorded, the emitted signals and
 * the maps filled. List, media and emoticon answers come later, so those tests wait on a spy,
 * while the work order is reported before the call returns.
 */
#include "servicefixture.h"

#include "services/networkaccessmanagerinfor.h"
#include "shell/temporaryparameter.h"
#include "signing.h"

#include <QCryptographicHash>
#include <QSignalSpy>

namespace {

// The digest in the form the signatures use: uppercase hex of the MD5 over the given bytes.
QString upperMd5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// The parameter text of a urlencoded body without its "&sign=...".
QString unsignedText(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body);
    // lastIndexOf finds the appended signature even if the same letters occur earlier. Without any
    // "&sign=" the index is -1 and left() returns the whole text.
    return text.left(text.lastIndexOf(QStringLiteral("&sign=")));
}

} // namespace

class TestNetworkAccessManagerInfor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fx.start()); }
    void init()
    {
        m_fx.applyLaunchContext();
        m_fx.web()->clearRequests();
        // A fresh parameter object per test keeps maps and the current page filled by one test out
        // of the next.
        m_params = TemporaryParameter();
    }

    void joinsParametersInKeyOrder()
    {
        // Listed unsorted. paramText sorts by key, so apiVersion comes first and userId last, and
        // it joins the key=value pairs with &.
        const Signing::Params params{{QStringLiteral("type"), QStringLiteral("TEA")},
                                     {QStringLiteral("lessonId"), QStringLiteral("7")},
                                     {QStringLiteral("userId"), QStringLiteral("9")},
                                     {QStringLiteral("apiVersion"), QStringLiteral("2.5")},
                                     {QStringLiteral("appVersion"), QStringLiteral("3")},
                                     {QStringLiteral("token"), QStringLiteral("t")},
                                     {QStringLiteral("timestamp"), QStringLiteral("20240101120000")}};
        const QString joined = QStringLiteral("apiVersion=2.5&appVersion=3&lessonId=7&timestamp=20240101120000&token=t&type=TEA&userId=9");
        QCOMPARE(Signing::paramText(params), joined);
        // signedText appends &sign= and the uppercase MD5 of the joined text taken as Latin-1
        // bytes.
        QCOMPARE(Signing::signedText(params, Signing::TextBytes::Latin1),
                 joined + QStringLiteral("&sign=") + upperMd5(joined.toLatin1()));
    }

    // The lists hash Latin-1 bytes and the work order UTF-8 bytes: they differ
    // as soon as a value is not ASCII.
    void listsHashLatin1AndTheWorkOrderUtf8()
    {
        NetworkAccessManagerInfor infor(m_fx.host(), &m_params);
        // The é makes the list request carry a non-ASCII value, so its Latin-1 and UTF-8 bytes
        // differ. StudentData is a shared singleton, so the value is set back at the end of the
        // test.
        StudentData::instance()->m_deviceInfo = QStringLiteral("Sandbox|Demo é");
        QSignalSpy names(&infor, &NetworkAccessManagerInfor::sigCoursewareNameList);
        infor.getCoursewareNameInfor();
        QVERIFY(names.wait(10000));
        const WebRequest list = m_fx.last(QStringLiteral("/lesson/getStuLessonDocList"));
        QCOMPARE(list.verdict, QStringLiteral("ok"));
        // The list body must end with the hash of its own unsigned text encoded as Latin-1.
        QVERIFY(list.body.endsWith(upperMd5(unsignedText(list.body).toLatin1()).toLatin1()));

        QSignalSpy added(&infor, &NetworkAccessManagerInfor::sigAddWorkOrder);
        infor.addWorkOrder(QStringLiteral("课件问题"), QStringLiteral("紧急"), QStringLiteral("第二页图片不清楚"),
                           QStringLiteral("http://a/1.png@,http://a/2.png"));
        QCOMPARE(added.count(), 1);
        // addWorkOrder emits sigAddWorkOrder before it returns, so the count above is read without
        // waiting.
        const WebRequest order = m_fx.last(QStringLiteral("/tea/workorder/addWorkOrder"));
        QCOMPARE(order.verdict, QStringLiteral("ok"));
        const QString text = unsignedText(order.body);
        QVERIFY(order.body.endsWith(upperMd5(text.toUtf8()).toLatin1()));
        // Guards the test itself: if the text were ASCII the two hashes would match, and the check
        // above could not tell the encodings apart.
        QVERIFY(upperMd5(text.toUtf8()) != upperMd5(text.toLatin1()));
        QCOMPARE(order.form.value(QStringLiteral("imgUrl")), QStringLiteral("http://a/1.png@,http://a/2.png"));
        // Fixed fields travel with every order: system WIN, source QIRO, an empty appIp and the
        // teacher's id as loginUserId. The image list is sent as it stands, and one work order
        // lands in the sandbox records.
        QCOMPARE(order.form.value(QStringLiteral("appSysInfo")), QStringLiteral("WIN"));
        QCOMPARE(order.form.value(QStringLiteral("appSource")), QStringLiteral("QIRO"));
        QCOMPARE(order.form.value(QStringLiteral("appIp")), QString());
        QCOMPARE(order.form.value(QStringLiteral("loginUserId")), m_fx.sandbox.data()->teacher().teacherId);
        QCOMPARE(ClassroomRecords::workOrders(m_fx.sandbox.data()).size(), 1);
        StudentData::instance()->m_deviceInfo = QStringLiteral("Sandbox|Demo");
    }

    // Typed text may hold the characters of the form syntax itself.
    void workOrderTextArrivesUnchanged()
    {
        NetworkAccessManagerInfor infor(m_fx.host(), &m_params);
        QSignalSpy added(&infor, &NetworkAccessManagerInfor::sigAddWorkOrder);
        // The values hold &, = and %, which must be escaped in the body; a bare %41 checks that
        // the percent sign itself is escaped and not passed on as an escape.
        const QString content = QStringLiteral("图 1&2 = 100% + 5%41");
        infor.addWorkOrder(QStringLiteral("a=b"), QStringLiteral("c&d"), content, QString());
        QCOMPARE(added.count(), 1);
        const WebRequest order = m_fx.last(QStringLiteral("/tea/workorder/addWorkOrder"));
        QCOMPARE(order.verdict, QStringLiteral("ok"));
        // The server's form decoding must give back each value exactly.
        QCOMPARE(order.form.value(QStringLiteral("content")), content);
        QCOMPARE(order.form.value(QStringLiteral("questionType")), QStringLiteral("a=b"));
        QCOMPARE(order.form.value(QStringLiteral("urgentType")), QStringLiteral("c&d"));
    }

    void workOrderSuccessRule_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("added");
        // Both result and message must read success, in either case. A fail in either field, or a
        // body that is not JSON, sends no signal.
        QTest::newRow("success/SUCCESS") << QByteArray(R"({"result":"success","message":"SUCCESS"})") << true;
        QTest::newRow("SUCCESS/success") << QByteArray(R"({"result":"SUCCESS","message":"success"})") << true;
        QTest::newRow("message fail") << QByteArray(R"({"result":"success","message":"fail"})") << false;
        QTest::newRow("result fail") << QByteArray(R"({"result":"fail","message":"SUCCESS"})") << false;
        QTest::newRow("not JSON") << QByteArray("oops") << false;
    }
    void workOrderSuccessRule()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, added);
        // A fixture per row keeps the canned answer out of m_fx.
        ServiceFixture fx;
        QVERIFY(fx.start());
        fx.answer(QStringLiteral("/tea/workorder/addWorkOrder"), answer);
        NetworkAccessManagerInfor infor(fx.host(), &m_params);
        QSignalSpy spy(&infor, &NetworkAccessManagerInfor::sigAddWorkOrder);
        infor.addWorkOrder(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString());
        QCOMPARE(spy.count(), added ? 1 : 0);
    }

    void coursewareListFillsTheSharedMaps()
    {
        NetworkAccessManagerInfor infor(m_fx.host(), &m_params);
        QSignalSpy raw(&infor, &NetworkAccessManagerInfor::sigCoursewareName);
        QSignalSpy names(&infor, &NetworkAccessManagerInfor::sigCoursewareNameList);
        infor.getCoursewareNameInfor();
        // sigCoursewareName carries the raw answer once, and sigCoursewareNameList carries the
        // document titles in the sandbox's order.
        QVERIFY(names.wait(10000));
        QCOMPARE(raw.count(), 1);
        const auto docs = m_fx.sandbox.data()->documents();
        const QList<QString> got = qvariant_cast<QList<QString>>(names.at(0).at(0));
        QCOMPARE(got.size(), docs.size());
        QCOMPARE(got.first(), docs.first().title);
        const QStringList children = m_params.m_coursewareMap.value(docs.first().title);
        QCOMPARE(children.size(), docs.first().pageCount);
        // Page ids are docId * 100 plus the page number from 1, so a document 42 would give 4201
        // for its first page. The map keys each title to one id per page.
        QCOMPARE(children.first(), QString::number(docs.first().docId.toLongLong() * 100 + 1));
        QCOMPARE(m_params.m_coursewareDocIds.value(docs.first().title), docs.first().docId);

        // The page logic finds a shown page's document and position.
        QVERIFY(m_params.showCoursewarePage(children.at(1)));
        QCOMPARE(m_params.m_currentDocId, docs.first().docId);
        QCOMPARE(m_params.m_currentCoursewarePage, 2);
        QVERIFY(!m_params.showCoursewarePage(QStringLiteral("404")));
        QCOMPARE(m_params.m_currentCoursewarePage, -1);

        QSignalSpy announce(&infor, &NetworkAccessManagerInfor::sigSendCoursewareNameInfor);
        // Emits the announce command as JSON text before returning, with the command word courware
        // and the document's id. The first url is the viewStuLessonDoc address of the first page
        // id, with the teacher id as userId.
        infor.sendCoursewareNameInfor(docs.first().title);
        const QJsonObject command = QJsonDocument::fromJson(announce.at(0).at(0).toString().toUtf8()).object();
        const QJsonObject content = command.value(QLatin1String("content")).toObject();
        QCOMPARE(command.value(QLatin1String("command")).toString(), QStringLiteral("courware"));
        QCOMPARE(content.value(QLatin1String("docId")).toString(), docs.first().docId);
        QCOMPARE(content.value(QLatin1String("pageIndex")).toString(), QStringLiteral("2"));
        QCOMPARE(content.value(QLatin1String("urls")).toArray().first().toString(),
                 QStringLiteral("http://%1/lesson/viewStuLessonDoc?userId=%2&docId=%3")
                     .arg(m_fx.host(), m_fx.sandbox.data()->teacher().teacherId, children.first()));
    }

    void mediaListFollowsTheShownPage()
    {
        NetworkAccessManagerInfor infor(m_fx.host(), &m_params);
        const auto doc = m_fx.sandbox.data()->documents().first();
        // The media list depends on the current document and page, set here by hand rather than
        // through showCoursewarePage.
        m_params.m_currentDocId = doc.docId;
        m_params.m_currentCoursewarePage = 1;
        QSignalSpy files(&infor, &NetworkAccessManagerInfor::sigSendVideoNameInfor);
        infor.getVideoNameInfor();
        QVERIFY(files.wait(10000));
        const QJsonArray list = files.at(0).at(0).toJsonArray();
        QCOMPARE(list.size(), 3); // lesson, document and page media
        QCOMPARE(list.at(0).toObject().value(QLatin1String("fileName")).toString(), QStringLiteral("课堂音频.wav"));
        // getVideoFileUrlName looks a file name up in the list just received and returns empty for
        // an unknown name.
        QVERIFY(!infor.getVideoFileUrlName(QStringLiteral("课堂音频.wav")).isEmpty());
        QVERIFY(infor.getVideoFileUrlName(QStringLiteral("nothing")).isEmpty());

        m_params.m_currentCoursewarePage = 2; // no page medium there
        // setFileUrlName emits again before it returns, so files.last() is the new list. Page 2
        // has no medium of its own, which leaves two entries.
        infor.setFileUrlName();
        QCOMPARE(files.last().at(0).toJsonArray().size(), 2);
        QCOMPARE(m_fx.last(QStringLiteral("/lesson/getTrailAndVoice")).verdict, QStringLiteral("ok"));
    }

    void emptyMediaAnswerEmitsNothing_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // An empty data array, an empty body and cut-off JSON must all stay silent.
        QTest::newRow("empty data") << QByteArray(R"({"result":"success","data":[]})");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"data\":[");
    }
    void emptyMediaAnswerEmitsNothing()
    {
        QFETCH(QByteArray, answer);
        ServiceFixture fx;
        QVERIFY(fx.start());
        fx.answer(QStringLiteral("/lesson/getTrailAndVoice"), answer);
        NetworkAccessManagerInfor infor(fx.host(), &m_params);
        QSignalSpy raw(&infor, &NetworkAccessManagerInfor::sigVideoName);
        QSignalSpy files(&infor, &NetworkAccessManagerInfor::sigSendVideoNameInfor);
        infor.getVideoNameInfor();
        // The request is awaited first, then 300 ms more give any late signal time to arrive
        // before the counts are read.
        QVERIFY(fx.web()->waitForRequests(QStringLiteral("/lesson/getTrailAndVoice"), 1, 10000));
        QTest::qWait(300);
        QCOMPARE(raw.count(), 0);
        QCOMPARE(files.count(), 0);
    }

    void emoticonGroups()
    {
        NetworkAccessManagerInfor infor(m_fx.host(), &m_params);
        QSignalSpy groups(&infor, &NetworkAccessManagerInfor::sigSenGroundNum);
        // The argument is posted as the raw body, as checked below. The answer splits the
        // emoticons into 2 groups.
        infor.getGifName(QStringLiteral("currentVersion=1"));
        QVERIFY(groups.wait(10000));
        QCOMPARE(groups.at(0).at(0).toInt(), 2);
        const WebRequest r = m_fx.last(QStringLiteral("/version/getEmotion"));
        QCOMPARE(r.body, QByteArray("currentVersion=1"));
        // getGifUrlPath(i) lists group i's URLs under httpBase()/emoticons/. Group 0 has three
        // entries starting at 1 and group 1 starts at 4, so numbering runs on across groups; an
        // index past the last group gives an empty list.
        const QList<QString> first = infor.getGifUrlPath(0);
        QCOMPARE(first.size(), 3);
        QCOMPARE(first.first(), QStringLiteral("%1/emoticons/1").arg(m_fx.sandbox.data()->httpBase()));
        QCOMPARE(infor.getGifUrlPath(1).first(), QStringLiteral("%1/emoticons/4").arg(m_fx.sandbox.data()->httpBase()));
        QVERIFY(infor.getGifUrlPath(2).isEmpty());
        // emoticonUrls is its own list of 12 addresses, the first one ending in _pad.gif.
        QCOMPARE(infor.emoticonUrls().size(), 12);
        QVERIFY(infor.emoticonUrls().first().endsWith(QLatin1String("_pad.gif")));
    }

    void aNewRequestReplacesTheOlderOne()
    {
        NetworkAccessManagerInfor infor(m_fx.host(), &m_params);
        QSignalSpy names(&infor, &NetworkAccessManagerInfor::sigCoursewareNameList);
        // Two calls back to back: the later request takes over, so only one list arrives even
        // after 300 ms more of waiting.
        infor.getCoursewareNameInfor();
        infor.getCoursewareNameInfor();
        QVERIFY(names.wait(10000));
        QTest::qWait(300);
        QCOMPARE(names.count(), 1);
    }

private:
    ServiceFixture m_fx;
    // Passed by pointer to every NetworkAccessManagerInfor; its maps and current page are what the
    // tests read and set.
    TemporaryParameter m_params;
};

QTEST_MAIN(TestNetworkAccessManagerInfor)
#include "tst_networkaccessmanagerinfor.moc"
