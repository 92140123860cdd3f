#include "debuglog.h"
#include "platform.h"
#include "signing.h"

#include <httplib.h>

#include <QFile>
#include <QUrl>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// A loopback HTTP server that answers the log upload and records what arrived.
class UploadServer
{
public:
    // One recorded upload: query is the text after '?' in the request target, and the other three
    // fields come from the request's multipart file parts, left empty when there are none.
    struct Request
    {
        std::string query;
        std::string partName;
        std::string fileName;
        std::string content;
    };

    UploadServer()
    {
        // Runs on the server thread: m_count is atomic so the index is taken without the lock, and
        // the mutex guards only the vector that requests() copies on the test thread.
        m_server.Post(R"(/log/logUpload)", [this](const httplib::Request &req, httplib::Response &res) {
            Request r;
            // The raw query as sent, in the client's order.
            const std::string &target = req.target;
            // Read from the raw target rather than parsed parameters so tests can check parameter
            // order and exact encoding; a target without '?' gives an empty query.
            const auto q = target.find('?');
            r.query = q == std::string::npos ? std::string() : target.substr(q + 1);
            // With several file parts, each overwrites the fields, so only the last part's values
            // remain.
            for (const auto &file : req.files) {
                r.partName = file.second.name;
                r.fileName = file.second.filename;
                r.content = file.second.content;
            }
            // Post-increment gives a zero-based index, counting failed answers as well as
            // successful ones.
            const int index = m_count++;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(r);
            }
            // With failFirst(2), indexes 0 and 1 get the "fail" body and index 2 onward gets
            // "success"; with the default 0 every request succeeds.
            const bool ok = index >= m_failuresBeforeSuccess;
            res.set_content(ok ? R"({"result":"success","message":"ok"})" : R"({"result":"fail","message":"busy"})",
                            "application/json");
        });
        // Port chosen by the OS so tests can run in parallel; settings() builds apiHost from
        // port().
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop(), so it runs on its own thread while the
        // constructor waits below.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() before the loop runs would be lost and join() would hang.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    // Each test owns the server on its stack, so it is stopped and joined when the test function
    // returns, also after a failed QVERIFY returns early.
    ~UploadServer()
    {
        m_server.stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    // Must be called before the upload starts to affect it; atomic because the handler reads it on
    // the server thread.
    void failFirst(int n) { m_failuresBeforeSuccess = n; }
    // Returns a copy taken under the lock, so the test can inspect it while the server keeps
    // running.
    std::vector<Request> requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<int> m_count {0};
    std::atomic<int> m_failuresBeforeSuccess {0};
    std::mutex m_mutex;
    std::vector<Request> m_requests;
};

} // namespace

class TestDebugLog : public QObject
{
    Q_OBJECT

private slots:
    // Points argv0 into the temporary directory; logPath() is later compared with a file in this
    // same directory.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Platform::setProgramArgv0(m_dir.filePath(QStringLiteral("classroom")));
    }

    void init()
    {
        // Gives names like classroom_2026-12-12.log, the same form LogFormat::fileName produces.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        m_logPath = m_dir.filePath(QStringLiteral("classroom_%1.log").arg(today));
        // Removes any file left by an earlier test so each test starts without a log; removing a
        // missing file just returns false.
        QFile::remove(m_logPath);
    }

    // Checks that the query lists its five parameters in alphabetical key order and that sign is
    // the upper-case MD5 hex of exactly the text before it.
    void uploadQueryIsOrderedAndSigned()
    {
        UploadServer server;
        writeLog("previous run\n");
        DebugLog::instance()->setUploadSettings(settings(server.port()));
        QVERIFY(DebugLog::instance()->doUpgrade_LocalLogInfo_To_Server_Once(m_logPath));

        const auto requests = server.requests();
        QCOMPARE(requests.size(), size_t(1));
        const QString query = QString::fromStdString(requests[0].query);
        // section() splits at the first "&sign=": text is everything before it and sign everything
        // after.
        const QString text = query.section(QStringLiteral("&sign="), 0, 0);
        const QString sign = query.section(QStringLiteral("&sign="), 1);
        const QStringList keys = [&] {
            QStringList k;
            for (const QString &pair : text.split(QLatin1Char('&')))
                k << pair.section(QLatin1Char('='), 0, 0);
            return k;
        }();
        QCOMPARE(keys, (QStringList{"apiVersion", "appVersion", "lessonId", "timestamp", "token"}));
        QVERIFY(text.startsWith(QStringLiteral("apiVersion=2.4&appVersion=4.01.13.131&lessonId=299914_13800000000&timestamp=")));
        QVERIFY(text.endsWith(QStringLiteral("&token=tok")));
        QCOMPARE(sign, Signing::md5HexUpper(text));
        QCOMPARE(requests[0].partName, std::string("multipartFile"));
        // The multipart file is named after the identifying name and carries the previous log
        // unchanged.
        QCOMPARE(requests[0].fileName, std::string("299914_13800000000"));
        QCOMPARE(requests[0].content, std::string("previous run\n"));
    }

    // Names carrying characters that would split a query or a header if sent raw.
    void textLessonIdStaysOneValue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ampersand and equals") << "1&token=evil_x";
        QTest::newRow("fragment") << "1#x_13800000000";
        QTest::newRow("plus and percent") << "1+2%41_u";
        QTest::newRow("quote and line break") << "1\"\r\nX-Evil: 1_u";
    }
    // Each name must come back as one lessonId value after percent-decoding, the query must still
    // hold exactly six pairs, and the signature must match the decoded values.
    void textLessonIdStaysOneValue()
    {
        QFETCH(QString, name);
        UploadServer server;
        writeLog("previous run\n");
        DebugLog::UploadSettings s = settings(server.port());
        s.identifyingName = [name] { return name; };
        DebugLog::instance()->setUploadSettings(s);
        // The return value is not checked; only what reached the server matters here.
        DebugLog::instance()->doUpgrade_LocalLogInfo_To_Server_Once(m_logPath);
        const auto requests = server.requests();
        QCOMPARE(requests.size(), size_t(1));
        const QString query = QString::fromStdString(requests[0].query);
        // Five parameters and the signature, each value as it was signed.
        const QStringList pairs = query.split(QLatin1Char('&'));
        // Sent raw, "1&token=evil_x" would give seven pairs and a second token.
        QCOMPARE(pairs.size(), 6);
        QMap<QString, QString> values;
        Signing::Params signedValues;
        for (const QString &pair : pairs) {
            // section(..., 1) keeps everything after the first '=', then the value is
            // percent-decoded before comparison.
            const QString value = QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toLatin1());
            values.insert(pair.section(QLatin1Char('='), 0, 0), value);
            // The signature itself is left out of the set it signs.
            if (!pair.startsWith(QLatin1String("sign=")))
                signedValues.insert(pair.section(QLatin1Char('='), 0, 0), value);
        }
        QCOMPARE(values.value(QStringLiteral("lessonId")), name);
        QCOMPARE(values.value(QStringLiteral("token")), QStringLiteral("tok"));
        QCOMPARE(values.value(QStringLiteral("sign")), Signing::signature(signedValues));
        // The part's file name is one header value.
        QCOMPARE(QUrl::fromPercentEncoding(QByteArray::fromStdString(requests[0].fileName)), name);
        QCOMPARE(requests[0].content, std::string("previous run\n"));
    }

    void initRetriesOnceThenOpens_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("expectedTries");
        QTest::newRow("first try succeeds") << 0 << 1;
        QTest::newRow("second try succeeds") << 1 << 2;
        QTest::newRow("never more than two tries") << 5 << 2;
    }
    // init() uploads the previous log and retries once after a "fail" answer; the log is opened
    // either way, so five failures still give two requests.
    void initRetriesOnceThenOpens()
    {
        QFETCH(int, failures);
        QFETCH(int, expectedTries);
        UploadServer server;
        server.failFirst(failures);
        writeLog("earlier\n");
        DebugLog::instance()->setUploadSettings(settings(server.port()));
        // With program name "classroom", logPath() must equal the dated file written above.
        DebugLog::instance()->init(QStringLiteral("classroom"));
        QCOMPARE(int(server.requests().size()), expectedTries);
        QCOMPARE(DebugLog::instance()->logPath(), m_logPath);
        QVERIFY(DebugLog::instance()->isOpen());
    }

    // First with no file (init() removed it), then with an empty one: neither sends a request and
    // both calls return false.
    void emptyOrMissingFileIsNotUploaded()
    {
        UploadServer server;
        DebugLog::instance()->setUploadSettings(settings(server.port()));
        QVERIFY(!DebugLog::instance()->doUpgrade_LocalLogInfo_To_Server_Once(m_logPath));
        writeLog("");
        QVERIFY(!DebugLog::instance()->doUpgrade_LocalLogInfo_To_Server_Once(m_logPath));
        QCOMPARE(server.requests().size(), size_t(0));
    }

    void unreachableServiceStillOpensTheLog()
    {
        writeLog("x\n");
        // A short timeout keeps the failing connection quick; init() must still open the log.
        DebugLog::UploadSettings s = settings(1); // nothing listens on port 1
        s.timeoutMs = 300;
        DebugLog::instance()->setUploadSettings(s);
        DebugLog::instance()->init(QStringLiteral("classroom"));
        QVERIFY(DebugLog::instance()->isOpen());
    }

    // Since the upload fails, "first run" stays in the file and new lines are appended after it.
    void handlerWritesFormattedLinesAndAppends()
    {
        writeLog("first run\n");
        DebugLog::UploadSettings s = settings(1);
        s.timeoutMs = 200;
        DebugLog::instance()->setUploadSettings(s);
        // "classroom.exe" maps to the same file as "classroom" because the name is cut at its
        // first dot.
        DebugLog::instance()->init(QStringLiteral("classroom.exe"));

        const QMessageLogContext context("main.cpp", 7, "int main()", "default");
        DebugLog *log = DebugLog::instance();
        log->handleMessage(QtDebugMsg, context, QStringLiteral("Begin to run 课堂"));
        // A warning is expected nowhere in the file, and the blank info message adds no line
        // either, since a written line would carry a timestamp and not be skipped as empty.
        log->handleMessage(QtWarningMsg, context, QStringLiteral("only on stdout"));
        log->handleMessage(QtInfoMsg, context, QStringLiteral("   "));
        log->handleMessage(QtCriticalMsg, context, QStringLiteral("掉线"));

        QFile file(m_logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Three lines: the earlier content, the debug line and the critical line.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QStringLiteral("first run"));
        // Debug lines get a "yyyy-MM-dd hh:mm:ss " prefix before the "file, function, Line: n,
        // Content:" form.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d main.cpp, int main\\(\\), Line: 7, Content: Begin to run 课堂$"))
                    .match(lines.at(1)).hasMatch());
        // Only the end is checked because the line starts with the timestamp.
        QVERIFY(lines.at(2).endsWith(QStringLiteral(" Critical: 掉线  main.cpp  7  int main()")));
    }

private:
    // A failing QVERIFY here returns only from this helper, not from the calling test.
    void writeLog(const QByteArray &content)
    {
        QFile file(m_logPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Base settings for the tests: apiHost has no scheme, identifyingName is a callable the tests
    // may replace, and timeoutMs is 3 s unless a test shortens it.
    DebugLog::UploadSettings settings(int port)
    {
        DebugLog::UploadSettings s;
        s.apiHost = QStringLiteral("127.0.0.1:%1").arg(port);
        s.apiVersion = QStringLiteral("2.4");
        s.appVersion = QStringLiteral("4.01.13.131");
        s.token = QStringLiteral("tok");
        s.identifyingName = [] { return QStringLiteral("299914_13800000000"); };
        s.timeoutMs = 3000;
        return s;
    }

    QTemporaryDir m_dir;
    QString m_logPath;
};

// Runs the tests inside a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestDebugLog)
#include "tst_debuglog.moc"
