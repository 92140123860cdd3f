/*
 * Drives the picture upload service against a local test server. initTestCase saves a real red 8×6
 * PNG once, under a name with a space, and the tests upload it through the synchronous
 * uploadImage, the asynchronous uploadFileIamge and uploadQuestionImgOSS. Each test then reads the
 * request the server recorded through the shared fixture. The static helpers mimeType and
 * decodedPath are checked on their own. Tests that need a canned or delayed answer build their own
 * ServiceFixture, so the shared one keeps its default answers, and init clears recorded requests
 * so last() and the request count see only the current test's traffic.
 */
#include "servicefixture.h"

#include "blockingrequest.h"
#include "services/loadinformation.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>

class TestLoadInforMation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.start());
        // A real picture whose path needs percent-decoding.
        m_picture = m_fx.dir.filePath(QStringLiteral("my picture.png"));
        // The picture is small but real, so the server can store it and the bytes fetched back can
        // be compared with the file on disk.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(m_picture));
    }
    void init()
    {
        m_fx.applyLaunchContext();
        m_fx.web()->clearRequests();
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mime");
        // The rows fix the rule: a name without a dot falls back to image/jpeg, and with several
        // dots the first suffix decides, so a.gif.png is taken as image/gif.
        QTest::newRow("jpg") << "/tmp/a.jpg" << "image/jpeg";
        QTest::newRow("png") << "/tmp/a.png" << "image/png";
        QTest::newRow("no dot") << "/tmp/picture" << "image/jpeg";
        QTest::newRow("more dots") << "/tmp/a.gif.png" << "image/gif";
    }
    void mimeTypes()
    {
        QFETCH(QString, path);
        QFETCH(QString, mime);
        QCOMPARE(LoadInforMation::mimeType(path), mime);
    }

    void pathsArePercentDecoded()
    {
        QCOMPARE(LoadInforMation::decodedPath(QStringLiteral("/tmp/my%20picture.png")), QStringLiteral("/tmp/my picture.png"));
        // Escapes decode as UTF-8 bytes, so the three escapes of this row become the single
        // character expected.
        QCOMPARE(LoadInforMation::decodedPath(QStringLiteral("/tmp/%E5%9B%BE.png")), QStringLiteral("/tmp/图.png"));
        // Once only: the url of a file named a%2541.png names that file.
        QCOMPARE(LoadInforMation::decodedPath(QStringLiteral("/tmp/a%252541.png")), QStringLiteral("/tmp/a%2541.png"));
    }

    void uploadImageStoresAndServesThePictureBack()
    {
        LoadInforMation loader(m_fx.host(), m_fx.host());
        QSignalSpy done(&loader, &LoadInforMation::sigUploadFileIamge);
        QSignalSpy urls(&loader, &LoadInforMation::sigSendUrlHttp);
        // The path is passed with its space as %20, the form decodedPath undoes. On success the
        // call returns the stored picture's URL and has already emitted both signals, so the spies
        // are read without waiting.
        const QString url = loader.uploadImage(encoded(m_picture));
        QVERIFY(!url.isEmpty());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(urls.at(0).at(0).toString(), url);

        // The server records the multipart request: type=TEA is in the query, and the image part
        // carries the MIME type chosen from the suffix and the decoded local path as its file
        // name.
        const WebRequest r = m_fx.last(QStringLiteral("/file/uploadLessonImg"));
        QCOMPARE(r.verdict, QStringLiteral("ok"));
        QCOMPARE(r.query.value(QStringLiteral("type")), QStringLiteral("TEA"));
        QCOMPARE(r.files.value(QStringLiteral("image")).contentType, QStringLiteral("image/png"));
        QCOMPARE(r.files.value(QStringLiteral("image")).fileName, m_picture);

        QFile original(m_picture);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QNetworkAccessManager manager;
        // Fetching the returned URL with a separate manager shows the server kept the exact bytes;
        // 10000 is the wait limit handed to waitForReply.
        const BlockingResult back = waitForReply(manager.get(QNetworkRequest(QUrl(url))), 10000);
        QCOMPARE(back.body, original.readAll());
    }

    // A quote or line break in the path stays inside the file name.
    void oddFileNamesStayInTheirHeader()
    {
        // The name holds a double quote and a CR LF followed by text shaped like a header line.
        const QString odd = m_fx.dir.filePath(QStringLiteral("a\"b\r\nX-Evil: 1.png"));
        QVERIFY(QFile::copy(m_picture, odd));
        LoadInforMation loader(m_fx.host(), m_fx.host());
        // CR and LF are handed over as %0D and %0A, which decodedPath turns back into the real
        // characters before the upload is built.
        QVERIFY(!loader.uploadImage(QString(odd).replace(QLatin1Char('\r'), QStringLiteral("%0D")).replace(QLatin1Char('\n'), QStringLiteral("%0A"))).isEmpty());
        const WebRequest r = m_fx.last(QStringLiteral("/file/uploadLessonImg"));
        QCOMPARE(r.verdict, QStringLiteral("ok"));
        QVERIFY(r.files.contains(QStringLiteral("image")));
        // The expected name shows the quote sent as %22 and the CR LF dropped, so the text after
        // them stays part of the file name and no x-evil header reaches the server.
        QVERIFY(r.files.value(QStringLiteral("image")).fileName.endsWith(QLatin1String("a%22bX-Evil: 1.png")));
        QVERIFY(!r.headers.contains(QStringLiteral("x-evil")));
    }

    void asynchronousUploadReportsTheAnswer()
    {
        LoadInforMation loader(m_fx.host(), m_fx.host());
        QSignalSpy done(&loader, &LoadInforMation::sigUploadFileIamge);
        QSignalSpy urls(&loader, &LoadInforMation::sigSendUrlHttp);
        // This call returns before the answer arrives, so the test waits up to 10 s. Here
        // sigSendUrlHttp carries the server's raw JSON answer, not a URL. At least one done signal
        // is required, and only the last one must be true.
        loader.uploadFileIamge(encoded(m_picture));
        QVERIFY(urls.wait(10000));
        QVERIFY(done.count() >= 1);
        QCOMPARE(done.last().at(0).toBool(), true);
        const QJsonObject answer = QJsonDocument::fromJson(urls.at(0).at(0).toString().toUtf8()).object();
        QCOMPARE(answer.value(QLatin1String("result")).toString(), QStringLiteral("success"));
    }

    void unreadableFileFails()
    {
        LoadInforMation loader(m_fx.host(), m_fx.host());
        QSignalSpy done(&loader, &LoadInforMation::sigUploadFileIamge);
        // A missing file fails before any network work: the false signal is already there without
        // waiting, and the checks below show the other two uploads return empty and the server saw
        // no request.
        loader.uploadFileIamge(QStringLiteral("/nonexistent/x.png"));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QVERIFY(loader.uploadImage(QStringLiteral("/nonexistent/x.png")).isEmpty());
        QVERIFY(loader.uploadQuestionImgOSS(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                            QStringLiteral("a.png"), QStringLiteral("/nonexistent/x.png")).isEmpty());
        QCOMPARE(m_fx.web()->requests().size(), 0);
    }

    void errorCode203IsSilent()
    {
        LoadInforMation loader(m_fx.host(), m_fx.host());
        QSignalSpy done(&loader, &LoadInforMation::sigUploadFileIamge);
        // ContentNotFoundError, value 203 in QNetworkReply, passes without a signal. Another
        // error, such as a refused connection, emits sigUploadFileIamge(false) once.
        loader.upLoadError(QNetworkReply::ContentNotFoundError);
        QCOMPARE(done.count(), 0);
        loader.upLoadError(QNetworkReply::ConnectionRefusedError);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
    }

    void questionImage()
    {
        LoadInforMation loader(m_fx.host(), m_fx.host());
        // Takes three ids, a remote name and the local path, and returns the stored file's address
        // under httpBase()/uploads/.
        const QString path = loader.uploadQuestionImgOSS(QStringLiteral("5001"), QStringLiteral("6001"), QStringLiteral("2"),
                                                         QStringLiteral("answer.png"), encoded(m_picture));
        QVERIFY(path.startsWith(m_fx.sandbox.data()->httpBase() + QStringLiteral("/uploads/")));
        const WebRequest r = m_fx.last(QStringLiteral("/api/lesson/upload/image"));
        QCOMPARE(r.verdict, QStringLiteral("ok"));
        // The storage key nests the lesson id from StudentData and the three ids in the given
        // order, with the remote name last. The multipart part is named "file" and its file name
        // is also "file".
        QCOMPARE(r.query.value(QStringLiteral("key")),
                 QStringLiteral("lessonPlan/baseImage/%1/5001/6001/question/2/answer.png").arg(StudentData::instance()->m_lessonId));
        QCOMPARE(r.files.value(QStringLiteral("file")).fileName, QStringLiteral("file"));
    }

    void questionImageResults_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        // The result word is matched ignoring case. Any other result, or a body that is not JSON,
        // makes the call return the literal text str_Null rather than an empty string.
        QTest::newRow("Success in any case") << QByteArray(R"({"result":"Success","data":"a/b.png"})") << "a/b.png";
        QTest::newRow("fail") << QByteArray(R"({"result":"fail","data":"a/b.png"})") << "str_Null";
        QTest::newRow("not JSON") << QByteArray("<html>") << "str_Null";
    }
    void questionImageResults()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        // A fixture per row keeps the canned answer out of the shared one.
        ServiceFixture fx;
        QVERIFY(fx.start());
        fx.answer(QStringLiteral("/api/lesson/upload/image"), answer);
        LoadInforMation loader(fx.host(), fx.host());
        QCOMPARE(loader.uploadQuestionImgOSS(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                             QStringLiteral("a.png"), m_picture),
                 result);
    }

    // The synchronous upload looks for the compact text "result":"success".
    void uploadImageAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("url");
        QTest::newRow("compact") << QByteArray(R"({"result":"success","data":{"url":"u1"}})") << "u1";
        // Both rows hold valid JSON, yet neither contains the exact compact text, so the call
        // returns an empty URL and emits false.
        QTest::newRow("blank after colon") << QByteArray(R"({"result": "success","data":{"url":"u2"}})") << "";
        QTest::newRow("upper case") << QByteArray(R"({"result":"SUCCESS","data":{"url":"u3"}})") << "";
    }
    void uploadImageAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, url);
        ServiceFixture fx;
        QVERIFY(fx.start());
        fx.answer(QStringLiteral("/file/uploadLessonImg"), answer);
        LoadInforMation loader(fx.host(), fx.host());
        QSignalSpy done(&loader, &LoadInforMation::sigUploadFileIamge);
        QCOMPARE(loader.uploadImage(m_picture), url);
        QCOMPARE(done.count(), 1);
        // The signal reports success exactly when a URL came back.
        QCOMPARE(done.at(0).at(0).toBool(), !url.isEmpty());
    }

    void timeLimits()
    {
        ServiceFixture fx;
        QVERIFY(fx.start());
        fx.slow(QStringLiteral("/api/lesson/upload/image"), 3000);
        fx.slow(QStringLiteral("/file/uploadLessonImg"), 3000);
        // The two extra constructor arguments, 200 each, are far below the 3000 the server holds
        // both answers back. Both uploads give up: uploadImage returns empty and emits false, and
        // the question upload returns str_Null.
        LoadInforMation loader(fx.host(), fx.host(), 200, 200);
        QSignalSpy done(&loader, &LoadInforMation::sigUploadFileIamge);
        QVERIFY(loader.uploadImage(m_picture).isEmpty());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(loader.uploadQuestionImgOSS(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                             QStringLiteral("a.png"), m_picture),
                 QStringLiteral("str_Null"));
    }

private:
    // Escapes only spaces, which is what the picture's own name needs.
    static QString encoded(const QString &path) { return QString(path).replace(QLatin1Char(' '), QStringLiteral("%20")); }

    // Started once in initTestCase and shared by all tests; its dir also holds the picture.
    ServiceFixture m_fx;
    QString m_picture;
};

QTEST_MAIN(TestLoadInforMation)
#include "tst_loadinformation.moc"
