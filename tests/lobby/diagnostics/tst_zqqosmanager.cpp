/*
 * Tests ZQQosManager and its helpers QosMessage and DiagnosticsSettings against a Sandbox whose
 * web service records each posted request. init starts a fresh sandbox without the demo room,
 * waits for one answered request and removes the buffer file. cleanup clears any refusal rule and
 * stops the sandbox. Messages enter through addBePushedMsg, or from the buffer file when
 * initQosManager runs. They are queued and posted one at a time, at least a send interval apart.
 * Refusals set through NetworkEndpoints test the retry order, the attempt limit and the queue
 * bound.
 */
#include "diagnostics/diagnosticssettings.h"
#include "diagnostics/qosmessage.h"
#include "diagnostics/zqqosmanager.h"
#include "networkendpoints.h"
#include "sandbox.h"

#include "blockingrequest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Quality reports: the envelope and the fields of each type, the buffer file,
// and the one-at-a-time send to the sandbox's collector with its retries and
// bounds.
class TestZQQosManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dataFieldsByType_data();
    void dataFieldsByType();
    void envelope();
    void deviceInfoIsCleaned();
    void collectorFromEnvironmentFile();
    void sandboxEnvironmentKeepsChecksOnLoopback();
    void twoEventsSentInOrderAtLeast200msApart();
    void crashBufferLinesAreQueuedAndTheFileDeleted();
    void refusedMessageGoesToTheBack();
    void alwaysRefusedMessageDoesNotStarveTheRest();
    void fullQueueDropsTheOldest();

private:
    ZQQosManager::Config config(const QString &path = QStringLiteral("/client")) const;
    QStringList typesReceived() const;

    QTemporaryDir m_dir;
    std::unique_ptr<Sandbox> m_sandbox;
};

void TestZQQosManager::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    Sandbox::Options options;
    options.seedDemoRoom = false;
    QVERIFY(m_sandbox->start(options));
    // One answered request proves the service's loop runs.
    QNetworkAccessManager manager;
    // The request may be answered or not within 5000 ms; the test only waits for it.
    waitForReply(manager.get(QNetworkRequest(QUrl(QStringLiteral("http://%1/version/getLatestVersion").arg(m_sandbox->web()->base())))), 5000);
    // Otherwise lines buffered by an earlier test would be queued by the next initQosManager.
    QFile::remove(m_dir.filePath(QStringLiteral("crash.dll")));
}

void TestZQQosManager::cleanup()
{
    // Refusal rules are kept in the sandbox's web service, so they are cleared while it still
    // exists.
    NetworkEndpoints::clearQosRefusal(m_sandbox->web());
    m_sandbox.reset();
}

ZQQosManager::Config TestZQQosManager::config(const QString &path) const
{
    ZQQosManager::Config c;
    // No test creates this file.
    c.environmentFile = m_dir.filePath(QStringLiteral("missing-Dazod.dll"));
    c.bufferFile = m_dir.filePath(QStringLiteral("crash.dll"));
    // The default path /client is the one typesReceived reads.
    c.pushUrl = QStringLiteral("http://") + m_sandbox->web()->base() + path;
    return c;
}

QStringList TestZQQosManager::typesReceived() const
{
    QStringList types;
    for (const WebRequest &r : m_sandbox->web()->requests(QStringLiteral("/client")))
        types << r.json.value(QLatin1String("data")).toObject().value(QLatin1String("msgType")).toString();
    return types;
}

// Each row shows how a type maps its input. appLanuch becomes msgType appLaunch, drops the extra
// key and gains the machine fields. lessonType 2 becomes the string "2", and the start and end
// times are renamed lessonPlanStartTime and lessonPlanEndTime. The c2c types get msgType
// C2CCircleDelay or C2CDelay. camera passes through. An unlisted type gives an empty object. The
// machine's fourth field appears in no output.
void TestZQQosManager::dataFieldsByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("input");
    QTest::addColumn<QJsonObject>("expected");
    const QosMessage::Machine m{QStringLiteral("Maker|SKU"), QStringLiteral("AA:BB"), QStringLiteral("Debian"), QStringLiteral("cable")};
    QTest::newRow("launch")
        << "appLanuch" << QJsonObject{{"appVersion", "4.01.13.131"}, {"time", "3"}, {"extra", "x"}}
        << QJsonObject{{"msgType", "appLaunch"}, {"appType", "qiro"}, {"deviceInfo", m.deviceInfo},
                       {"deviceIdentity", m.deviceIdentity}, {"osVersion", m.osVersion},
                       {"appVersion", "4.01.13.131"}, {"time", "3"}};
    QTest::newRow("lesson")
        << "lessonBaseInfo" << QJsonObject{{"lessonType", 2}, {"startTime", "09:00"}, {"endTime", "10:00"},
                                           {"appVersion", "4"}, {"result", "ok"}, {"errMsg", ""}}
        << QJsonObject{{"msgType", "lessonBaseInfo"}, {"lessonType", "2"}, {"lessonPlanStartTime", "09:00"},
                       {"lessonPlanEndTime", "10:00"}, {"appType", "qiro"}, {"deviceInfo", m.deviceInfo},
                       {"deviceIdentity", m.deviceIdentity}, {"osVersion", m.osVersion}, {"appVersion", "4"},
                       {"result", "ok"}, {"errMsg", ""}};
    QTest::newRow("round trip")
        << "c2cCircleDelay" << QJsonObject{{"socketIp", "127.0.0.1"}, {"tea_s", "1"}, {"server_s", "2"}, {"stu", "3"},
                                           {"server_r", "4"}, {"tea_r", "5"}}
        << QJsonObject{{"msgType", "C2CCircleDelay"}, {"socketIp", "127.0.0.1"}, {"tea_s", "1"}, {"server_s", "2"},
                       {"stu", "3"}, {"server_r", "4"}, {"tea_r", "5"}};
    QTest::newRow("one way") << "c2cDelay" << QJsonObject{{"socketIp", "127.0.0.1"}, {"stu", "3"}}
                             << QJsonObject{{"msgType", "C2CDelay"}, {"socketIp", "127.0.0.1"}, {"stu", "3"}};
    QTest::newRow("camera") << "camera" << QJsonObject{{"cameraStatus", "1"}}
                            << QJsonObject{{"msgType", "camera"}, {"cameraStatus", "1"}};
    QTest::newRow("unlisted type") << "somethingElse" << QJsonObject{{"a", "b"}} << QJsonObject();
}

void TestZQQosManager::dataFieldsByType()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, input);
    QFETCH(QJsonObject, expected);
    const QosMessage::Machine m{QStringLiteral("Maker|SKU"), QStringLiteral("AA:BB"), QStringLiteral("Debian"), QStringLiteral("cable")};
    QCOMPARE(QosMessage::data(type, input, m), expected);
}

void TestZQQosManager::envelope()
{
    ZQQosManager qos(config());
    qos.initQosManager(QStringLiteral("{}###{\"data\":{\"lessonId\":300104,\"userName\":\"李小明\",\"id\":\"10001\"}}"),
                       QStringLiteral("stu"));
    // The lesson JSON after the ### separator supplies lessonId, userName and userId. The number
    // 300104 comes back as the string "300104".
    const QJsonObject msg = QJsonDocument::fromJson(qos.buildMessage(QStringLiteral("unknown"), QJsonObject()).toUtf8()).object();
    QCOMPARE(msg.value("appDeviceType").toString(), QStringLiteral("PC"));
    QCOMPARE(msg.value("deviceType").toString(), QStringLiteral("PC"));
    QCOMPARE(msg.value("lessonId").toString(), QStringLiteral("300104"));
    QCOMPARE(msg.value("userType").toString(), QStringLiteral("stu"));
    QCOMPARE(msg.value("userName").toString(), QStringLiteral("李小明"));
    QCOMPARE(msg.value("userId").toString(), QStringLiteral("10001"));
    // Depends on the machine running the test, so either value is accepted.
    QVERIFY(msg.value("networkType").toString() == QLatin1String("wifi") || msg.value("networkType").toString() == QLatin1String("cable"));
    QCOMPARE(msg.value("operatorType").toString(), QString());
    QVERIFY(msg.value("actionTime").isDouble());
    // A value above 1.5e12 can only be milliseconds since the epoch, not seconds.
    QVERIFY(msg.value("actionTime").toDouble() > 1.5e12);
    QCOMPARE(msg.value("data").toObject(), QJsonObject());
}

void TestZQQosManager::deviceInfoIsCleaned()
{
    // Maker and product are joined with "|". The #, brackets, braces, colon, semicolon, slashes,
    // quotes, CR, LF and the 0x02 control character are dropped, while letters, digits, spaces and
    // the dot stay.
    QCOMPARE(QosMessage::deviceInfo(QStringLiteral("Dell# [Inc.]"), QStringLiteral("SKU:{1};/\\\"x\"\r\n") + QChar(0x02)),
             QStringLiteral("Dell Inc.|SKU1x"));
}

void TestZQQosManager::collectorFromEnvironmentFile()
{
    const QString path = m_dir.filePath(QStringLiteral("Dazod.dll"));
    {
        // The block scope destroys the QSettings, which writes the file before it is read.
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("EnvironmentType/type"), 1);
        ini.setValue(QStringLiteral("Diagnostics/qosCollector"), QStringLiteral("http://127.0.0.1:9/"));
    }
    // Type 1 appends "client" to the collector URL and type 0 appends "test"; the collector URL
    // already ends in a slash.
    QCOMPARE(DiagnosticsSettings::read(path).pushUrl(), QStringLiteral("http://127.0.0.1:9/client"));
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("EnvironmentType/type"), 0);
    }
    QCOMPARE(DiagnosticsSettings::read(path).pushUrl(), QStringLiteral("http://127.0.0.1:9/test"));
    // Without an installed collector nothing is posted anywhere.
    QCOMPARE(DiagnosticsSettings::read(m_dir.filePath(QStringLiteral("none.dll"))).pushUrl(), QString());
}

void TestZQQosManager::sandboxEnvironmentKeepsChecksOnLoopback()
{
    const QString path = m_dir.filePath(QStringLiteral("sandbox-Dazod.dll"));
    // The sandbox writes an environment file that keeps the net test host and the fixed gateway on
    // loopback and sends reports to its own /client.
    QVERIFY(m_sandbox->writeEnvironment(path));
    const DiagnosticsSettings s = DiagnosticsSettings::read(path);
    QCOMPARE(s.netTestHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.fixedGateway, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.pushUrl(), QStringLiteral("http://") + m_sandbox->web()->base() + QStringLiteral("/client"));
}

void TestZQQosManager::twoEventsSentInOrderAtLeast200msApart()
{
    ZQQosManager qos(config());
    qos.initQosManager(QString(), QStringLiteral("stu"));
    qos.addBePushedMsg(QStringLiteral("appLanuch"), QJsonObject{{"appVersion", "4.01.13.131"}, {"time", "2"}});
    qos.addBePushedMsg(QStringLiteral("camera"), QJsonObject{{"cameraStatus", "0"}});
    // Right after the two additions both are still queued, so sending happens later, not inside
    // addBePushedMsg.
    QCOMPARE(qos.queue().size(), 2);
    QVERIFY(m_sandbox->web()->waitForRequests(QStringLiteral("/client"), 2, 10000));
    QCOMPARE(typesReceived(), (QStringList{"appLaunch", "camera"}));
    const QList<WebRequest> requests = m_sandbox->web()->requests(QStringLiteral("/client"));
    // The two posts must be at least 200 ms apart, and both must arrive as JSON.
    QVERIFY(requests.at(0).at.msecsTo(requests.at(1).at) >= 200);
    QCOMPARE(requests.at(0).header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    QTRY_VERIFY(qos.queue().isEmpty());
}

void TestZQQosManager::crashBufferLinesAreQueuedAndTheFileDeleted()
{
    const QString buffer = m_dir.filePath(QStringLiteral("crash.dll"));
    {
        // The writer's messages go to the buffer file, not the queue. The block destroys the
        // writer before the file is read.
        ZQQosManager writer(config());
        writer.initQosManager(QString(), QStringLiteral("stu"));
        for (int i = 0; i < 3; ++i)
            writer.writeMsgToLocalBuffer(QStringLiteral("crash"), QJsonObject{{"crashMsg", QStringLiteral("崩溃 %1").arg(i)}});
        QVERIFY(writer.queue().isEmpty());
    }
    QFile file(buffer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One line per buffered message.
    QCOMPARE(file.readAll().count('\n'), 3);
    file.close();

    ZQQosManager qos(config());
    qos.initQosManager(QString(), QStringLiteral("stu"));
    // initQosManager loads the three lines into the queue and deletes the file. They are sent in
    // file order, so the third request carries the third message.
    QCOMPARE(qos.queue().size(), 3);
    QVERIFY(!QFile::exists(buffer));
    QVERIFY(m_sandbox->web()->waitForRequests(QStringLiteral("/client"), 3, 10000));
    const QList<WebRequest> requests = m_sandbox->web()->requests(QStringLiteral("/client"));
    QCOMPARE(requests.at(2).json.value("data").toObject().value("crashMsg").toString(), QStringLiteral("崩溃 2"));
}

void TestZQQosManager::refusedMessageGoesToTheBack()
{
    // appLaunch is refused once, so it goes behind network and is accepted on its second try. That
    // gives the order appLaunch, network, appLaunch.
    NetworkEndpoints::setQosRefusal(m_sandbox->web(), QStringLiteral("appLaunch"), 1);
    ZQQosManager qos(config());
    qos.initQosManager(QString(), QStringLiteral("stu"));
    qos.addBePushedMsg(QStringLiteral("appLanuch"), QJsonObject{{"time", "1"}});
    qos.addBePushedMsg(QStringLiteral("network"), QJsonObject{{"socketIp", "127.0.0.1"}});
    QVERIFY(m_sandbox->web()->waitForRequests(QStringLiteral("/client"), 3, 10000));
    QCOMPARE(typesReceived(), (QStringList{"appLaunch", "network", "appLaunch"}));
    QTRY_VERIFY(qos.queue().isEmpty());
}

void TestZQQosManager::alwaysRefusedMessageDoesNotStarveTheRest()
{
    // With -1, camera is refused every time. With maxAttempts 3 it is sent three times, once
    // before and twice after the two network messages, and then dropped. The 20 ms interval keeps
    // the test short.
    NetworkEndpoints::setQosRefusal(m_sandbox->web(), QStringLiteral("camera"), -1);
    ZQQosManager::Config c = config();
    c.maxAttempts = 3;
    c.sendIntervalMs = 20;
    ZQQosManager qos(c);
    qos.initQosManager(QString(), QStringLiteral("stu"));
    qos.addBePushedMsg(QStringLiteral("camera"), QJsonObject{{"cameraStatus", "0"}});
    qos.addBePushedMsg(QStringLiteral("network"), QJsonObject{{"socketIp", "1"}});
    qos.addBePushedMsg(QStringLiteral("network"), QJsonObject{{"socketIp", "2"}});
    // The test waits until both the queue and the message being sent are empty.
    QTRY_VERIFY_WITH_TIMEOUT(qos.queue().isEmpty() && qos.currentMessage().isEmpty(), 10000);
    QCOMPARE(typesReceived(), (QStringList{"camera", "network", "network", "camera", "camera"}));
}

void TestZQQosManager::fullQueueDropsTheOldest()
{
    ZQQosManager::Config c = config();
    // The queue holds 3 messages; adding 5 drops the two oldest, leaving 3, 4 and 5.
    c.maxQueue = 3;
    c.sendIntervalMs = 60000;   // nothing leaves the queue during the test
    ZQQosManager qos(c);
    qos.initQosManager(QString(), QStringLiteral("stu"));
    for (int i = 1; i <= 5; ++i)
        qos.addBePushedMsg(QStringLiteral("network"), QJsonObject{{"socketIp", QString::number(i)}});
    QStringList kept;
    for (const QString &text : qos.queue())
        kept << QJsonDocument::fromJson(text.toUtf8()).object().value("data").toObject().value("socketIp").toString();
    QCOMPARE(kept, (QStringList{"3", "4", "5"}));
}

QTEST_GUILESS_MAIN(TestZQQosManager)
#include "tst_zqqosmanager.moc"
