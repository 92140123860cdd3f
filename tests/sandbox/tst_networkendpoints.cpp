/*
 * Drives two HTTP endpoints of a running sandbox through QNetworkAccessManager: the ping-test
 * upload and the quality-report collector at /client. init starts a fresh sandbox without the demo
 * room before each test. cleanup clears any pending collector refusal and then destroys the
 * sandbox. That order is needed because clearing uses the sandbox's web service. Answers are
 * parsed as JSON and judged by their "result" field.
 */
#include "networkendpoints.h"
#include "sandbox.h"

#include "blockingrequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QtTest>

// The sandbox's ping upload and quality-report collector, over HTTP.
class TestNetworkEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_sandbox = std::make_unique<Sandbox>();
        Sandbox::Options options;
        options.seedDemoRoom = false;
        QVERIFY(m_sandbox->start(options));
    }
    void cleanup()
    {
        NetworkEndpoints::clearQosRefusal(m_sandbox->web());
        m_sandbox.reset();
    }

    void pingUploadChecksItsList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::newRow("list") << QByteArray(R"(userType=STU&testList=[{"testIp":"127.0.0.1","pingTime":"3","packetLoss":"0","pingResult":"优"}])")
                              << "success";
        QTest::newRow("not a list") << QByteArray("userType=STU&testList={oops") << "fail";
        // A well-formed empty list still fails when userType is TEA.
        QTest::newRow("teacher") << QByteArray("userType=TEA&testList=[]") << "fail";
    }
    void pingUploadChecksItsList()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        QNetworkRequest request(url(QStringLiteral("/device/uploadPingTest?")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        const BlockingResult answer = waitForReply(m_manager.post(request, body), 10000);
        QVERIFY(answer.ok());
        QCOMPARE(QJsonDocument::fromJson(answer.body).object().value("result").toString(), result);
    }

    void collectorRefusesOnDemandOverHttp()
    {
        // Arms the collector to refuse one camera report. Only the first camera post fails; a
        // network report is unaffected, and text that is not JSON fails. The web service records
        // all four posts to /client.
        QVERIFY(waitForReply(m_manager.post(QNetworkRequest(url(QStringLiteral("/sandbox/qosRefusal?msgType=camera&count=1"))), QByteArray()), 10000).ok());
        QCOMPARE(post(R"({"data":{"msgType":"camera"}})"), QStringLiteral("fail"));
        QCOMPARE(post(R"({"data":{"msgType":"camera"}})"), QStringLiteral("success"));
        QCOMPARE(post(R"({"data":{"msgType":"network"}})"), QStringLiteral("success"));
        QCOMPARE(post("not json"), QStringLiteral("fail"));
        QCOMPARE(m_sandbox->web()->requests(QStringLiteral("/client")).size(), 4);
    }

private:
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://") + m_sandbox->web()->base() + path); }
    // Waits up to 10 s. A reply that is not a JSON object, or has no "result", yields an empty
    // string.
    QString post(const QByteArray &body)
    {
        QNetworkRequest request(url(QStringLiteral("/client")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const BlockingResult answer = waitForReply(m_manager.post(request, body), 10000);
        return QJsonDocument::fromJson(answer.body).object().value("result").toString();
    }

    std::unique_ptr<Sandbox> m_sandbox;
    QNetworkAccessManager m_manager;
};

QTEST_GUILESS_MAIN(TestNetworkEndpoints)
#include "tst_networkendpoints.moc"
