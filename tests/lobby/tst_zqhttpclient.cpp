/*
 * Checks ZQHttpClient and its helpers. This covers the parameter text and its MD5 signatures, DES
 * encryption of resolver names and the decoding of resolver answers, and redirect following with
 * the same-site rule for the sign-in token. It also covers wait limits and the refusal of nested
 * requests, form posts, and asynchronous calls with their handlers. Most tests run against the
 * fixture's local web service, which records each request with a verdict, so they assert on what
 * the service received as well as on what the client returned. The wait tests use a QTcpServer
 * that accepts connections and never answers.
 */
#include "blockingget.h"
#include "descipher.h"
#include "lobbyfixture.h"
#include "services/lobbycrypto.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include "services/zqhttpresponsehandler.h"

// Records the answers handed to it.
struct RecordingHandler : ZQHttpResponseHandler
{
    // Pairs of request id and answer text, in the order they arrived.
    QList<QPair<int, QString>> answers;
    void onHttpResponse(int requestId, const QString &answer) override { answers.append({requestId, answer}); }
};

class TestZQHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void init() { m_fixture.freshStart(); }

    // paramString joins "key=value" pairs with '&' in QVariantMap key order, without escaping.
    // Keys compare case-sensitively, so "B" sorts before "b"; numbers print in decimal, and an
    // empty map gives an empty text.
    void paramStringInKeyOrder_data()
    {
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("text");
        QTest::newRow("keys sorted") << QVariantMap{{"b", "2"}, {"a", "1"}} << "a=1&b=2";
        QTest::newRow("no escaping") << QVariantMap{{"q", "x&y=z"}, {"a", "中 文"}} << "a=中 文&q=x&y=z";
        QTest::newRow("numbers") << QVariantMap{{"pageIndex", 3}, {"id", 12}} << "id=12&pageIndex=3";
        QTest::newRow("case-sensitive order") << QVariantMap{{"b", "1"}, {"B", "2"}} << "B=2&b=1";
        QTest::newRow("empty") << QVariantMap() << "";
    }
    void paramStringInKeyOrder()
    {
        QFETCH(QVariantMap, params);
        QFETCH(QString, text);
        QCOMPARE(ZQHttpClient::paramString(params), text);
    }

    // The signature is the MD5 hex of the same parameter text with the "sign" key left out. Lower
    // gives lower case and the default gives upper case.
    void signatureOverTheParamText_data()
    {
        QTest::addColumn<Signing::Params>("params");
        QTest::addColumn<QString>("signedText");
        QTest::newRow("two keys") << Signing::Params{{"b", "2"}, {"a", "1"}} << "a=1&b=2";
        QTest::newRow("ampersand and equals unescaped") << Signing::Params{{"r", "a&b=c"}} << "r=a&b=c";
        QTest::newRow("sign itself excluded") << Signing::Params{{"a", "1"}, {"sign", "X"}} << "a=1";
    }
    void signatureOverTheParamText()
    {
        QFETCH(Signing::Params, params);
        QFETCH(QString, signedText);
        const QString lower = ZQHttpClient::md5Hex(signedText);
        QCOMPARE(Signing::signature(params, Signing::Digest::Lower), lower);
        QCOMPARE(Signing::signature(params), lower.toUpper());
        // 32 hex digits, two for each of the 16 digest bytes.
        QCOMPARE(lower.size(), 32);
    }

    void md5HexOfUtf8()
    {
        QCOMPARE(ZQHttpClient::md5Hex(QStringLiteral("123456")), QStringLiteral("e10adc3949ba59abbe56e057f20f883e"));
    }

    void sandboxAcceptsTheSignatures_data()
    {
        // The service checks the case: lower for login and contact person, upper for the rest.
        QTest::addColumn<QString>("route");
        QTest::newRow("login, lower case") << "/user/login";
        QTest::newRow("contact person, lower case") << "/contract/getLinkMan";
        QTest::newRow("leave count, upper case") << "/app/leave/leaveLastCount";
    }
    void sandboxAcceptsTheSignatures()
    {
        QFETCH(QString, route);
        QVERIFY(m_fixture.signIn());
        // One sign-in plus the leave-count call produces requests on all three routes.
        m_fixture.account()->getLeaveLastCount();
        const auto requests = m_fixture.web()->requests(route);
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.last().verdict, QStringLiteral("ok"));
        const QString sign = requests.last().params.value(QStringLiteral("sign"));
        // The sign is compared with its own upper or lower form, so only its case is checked here.
        QCOMPARE(sign, route == QLatin1String("/app/leave/leaveLastCount") ? sign.toUpper() : sign.toLower());
    }

    // Padding always adds 1 to 8 bytes, so the cipher is the next multiple of 8 above the length,
    // at two hex digits per byte. So 16 bytes become 24 (48 digits), 5 become 8 (16), 8 become 16
    // (32), and empty becomes 8 (16).
    void desSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hexDigits");
        QTest::newRow("16 bytes: two blocks and a padding block") << "0123456789abcdef" << 48;
        QTest::newRow("5 bytes") << "hello" << 16;
        QTest::newRow("8 bytes") << "12345678" << 32;
        QTest::newRow("empty") << "" << 16;
    }
    void desSizes()
    {
        QFETCH(QString, text);
        QFETCH(int, hexDigits);
        const QString hex = ZQHttpClient::desEncryptHex(text);
        QCOMPARE(hex.size(), hexDigits);
        QCOMPARE(hex, hex.toLower());
        // Decryption keeps the padding: the text, then its padding bytes.
        const QString plain = ZQHttpClient::desDecryptHex(QByteArray::fromHex(hex.toLatin1()));
        QVERIFY(plain.startsWith(text));
        // For example, "hello" has 5 bytes and gets 3 padding bytes; an 8-byte text gets a full
        // block of 8.
        const int pad = 8 - text.toUtf8().size() % 8;
        QCOMPARE(plain.size(), text.size() + pad);
        // The last character's code equals the padding count, so desDecryptHex returns the padding
        // along with the text.
        QCOMPARE(int(plain.back().unicode()), pad);
    }

    void desKnownAnswers_data()
    {
        // Computed with the openssl command line (des-ecb, PKCS#5 padding) and the look-up key.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("short") << "hello" << "df301d1a3e7cd2a1";
        QTest::newRow("resolver answer") << "127.0.0.1;127.0.0.1,60"
                                         << "1251e05cc049f0f56ffc47bdde7709e7fd9d473f642a70eb";
    }
    void desKnownAnswers()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QCOMPARE(ZQHttpClient::desEncryptHex(text), hex);
        QCOMPARE(LobbyCrypto::resolvedAddress(hex.toLatin1()), text.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(','), 0, 0));
    }

    // The 18-byte text encrypts to 24 bytes. Thirteen bytes hold one whole block, so 8 characters
    // decrypt; seven bytes hold no whole block, so nothing does.
    void desDropsATrailingPartialBlock()
    {
        const QByteArray cipher = QByteArray::fromHex(ZQHttpClient::desEncryptHex(QStringLiteral("1.2.3.4;5.6.7.8,60")).toLatin1());
        QCOMPARE(ZQHttpClient::desDecryptHex(cipher.left(13)).size(), 8);
        QVERIFY(ZQHttpClient::desDecryptHex(cipher.left(7)).isEmpty());
    }

    // Answers are hex DES ciphers. Upper-case hex and a trailing line feed are accepted and
    // padding is removed. Empty, non-hex and odd-length input each give an empty address.
    void resolverAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("address");
        const auto hex = [](const char *plain) { return DesCipher::encryptHex(QString::fromLatin1(plain)).toLatin1(); };
        QTest::newRow("two addresses and ttl") << hex("10.1.2.3;10.1.2.4,60") << "10.1.2.3";
        QTest::newRow("one address and ttl") << hex("10.1.2.3,60") << "10.1.2.3";
        QTest::newRow("address only: padding removed") << hex("10.1.2.3") << "10.1.2.3";
        QTest::newRow("upper-case hex, line feed") << hex("10.9.9.9,1").toUpper() + '\n' << "10.9.9.9";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("not hexadecimal") << QByteArray("<html>error</html>") << "";
        // Fifteen digits cannot form whole bytes.
        QTest::newRow("odd length") << hex("10.1.2.3").left(15) << "";
    }
    void resolverAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, address);
        QCOMPARE(LobbyCrypto::resolvedAddress(answer), address);
    }

    // Sends the DES-hex host name to the fixture's resolver and decodes its answer; the sandbox
    // resolves its host name to the loopback address.
    void desRoundTripThroughTheResolver()
    {
        const QString url = m_fixture.client()->httpDnsBase() + QStringLiteral("/d?dn=%1&id=191&ttl=1")
                                                                    .arg(ZQHttpClient::desEncryptHex(QLatin1String(LobbyEndpoints::kDnsHostName)));
        const QByteArray answer = m_fixture.client()->plainGet(url);
        QVERIFY(!answer.isEmpty());
        QCOMPARE(LobbyCrypto::resolvedAddress(answer), QStringLiteral("127.0.0.1"));
        // A name the resolver does not know gets an empty answer.
        QVERIFY(m_fixture.client()->plainGet(m_fixture.client()->httpDnsBase() + QStringLiteral("/d?dn=")
                                             + ZQHttpClient::desEncryptHex(QStringLiteral("nobody.example"))).isEmpty());
    }

    // /redirect/N answers with N redirects before "arrived", and a redirect's body reads "moved to
    // /redirect/0". queryGet and tokenGet follow one redirect and return the second redirect's
    // body as is. plainGet follows none.
    void redirects_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("hops");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("query GET follows one") << "query" << 1 << QByteArray("arrived");
        QTest::newRow("token GET follows one") << "token" << 1 << QByteArray("arrived");
        QTest::newRow("second 302 is the body") << "query" << 2 << QByteArray("moved to /redirect/0");
        QTest::newRow("plain GET follows none") << "plain" << 1 << QByteArray("moved to /redirect/0");
    }
    void redirects()
    {
        QFETCH(QString, kind);
        QFETCH(int, hops);
        QFETCH(QByteArray, body);
        const QString url = m_fixture.client()->baseUrl() + QStringLiteral("/redirect/%1").arg(hops);
        QByteArray got;
        if (kind == QLatin1String("query"))
            got = m_fixture.client()->queryGet(url);
        else if (kind == QLatin1String("token"))
            got = m_fixture.client()->tokenGet(url);
        else
            got = m_fixture.client()->plainGet(url);
        QCOMPARE(got, body);
    }

    // Scheme and path do not matter. Two host names match when they are equal, when one is the
    // other's parent, or when they share a parent that is more than a bare suffix such as "com".
    // IP addresses must be equal, and an address never matches a name.
    void sameSiteRule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("same");
        QTest::newRow("same host") << "http://api.example.com/a" << "https://api.example.com/b" << true;
        QTest::newRow("sibling under the parent") << "http://api.example.com/a" << "http://cdn.example.com/b" << true;
        QTest::newRow("parent itself") << "http://api.example.com/a" << "http://example.com/b" << true;
        QTest::newRow("child of the host") << "http://example.com/a" << "http://cdn.example.com/b" << true;
        QTest::newRow("other domain") << "http://api.example.com/a" << "http://api.example.net/b" << false;
        QTest::newRow("look-alike suffix") << "http://api.example.com/a" << "http://evilexample.com/b" << false;
        QTest::newRow("public suffix only") << "http://example.com/a" << "http://other.com/b" << false;
        QTest::newRow("other address") << "http://127.0.0.1:80/a" << "http://127.0.0.2:80/b" << false;
        QTest::newRow("address and name") << "http://127.0.0.1/a" << "http://localhost/b" << false;
    }
    void sameSiteRule()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, same);
        QCOMPARE(BlockingGet::sameSite(QUrl(from), QUrl(to)), same);
    }

    // A 302 is still followed, but the sign-in token goes only where the site stays the same.
    void redirectTokenStaysOnTheSite_data()
    {
        QTest::addColumn<QString>("targetHost");
        QTest::addColumn<bool>("tokenSent");
        QTest::newRow("same host") << "127.0.0.1" << true;
        QTest::newRow("another host") << "localhost" << false;
    }
    void redirectTokenStaysOnTheSite()
    {
        QFETCH(QString, targetHost);
        QFETCH(bool, tokenSent);
        QVERIFY(m_fixture.signIn());
        // The target is built with the sandbox's own port, so both rows land on the sandbox and
        // differ only in host name.
        const QByteArray target = QStringLiteral("http://%1:%2/redirect/0").arg(targetHost).arg(m_fixture.web()->port()).toUtf8();
        m_fixture.web()->addEndpoint({QStringLiteral("/hop"), SigningRule::unsigned_(SigningRule::Source::None),
                                      [target](const WebRequest &, WebService &) { return WebAnswer::redirect(target); }});
        m_fixture.web()->clearRequests();
        QCOMPARE(m_fixture.client()->tokenGet(m_fixture.client()->baseUrl() + QStringLiteral("/hop")), QByteArray("arrived"));
        const auto hop = m_fixture.web()->requests(QStringLiteral("/hop"));
        QCOMPARE(hop.size(), 1);
        QCOMPARE(hop.first().header(QStringLiteral("X-AUTH-TOKEN")), LobbyGlobals::instance().token);
        const auto arrived = m_fixture.web()->requests(QStringLiteral("/redirect/"));
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived.first().headers.contains(QStringLiteral("x-auth-token")), tokenSent);
    }

    // Each kind gives up after the wait limit with an empty body, but only the form POST emits
    // onTimerOut.
    void silentServerEndsTheWait_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("signalCount");
        QTest::newRow("form POST signals") << "form" << 1;
        QTest::newRow("JSON GET does not") << "json" << 0;
        QTest::newRow("plain GET does not") << "plain" << 0;
    }
    void silentServerEndsTheWait()
    {
        QFETCH(QString, kind);
        QFETCH(int, signalCount);
        // A server that accepts and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        // The accepted sockets are kept open so the client gets no reply and must end the wait
        // itself; they are deleted at the end.
        connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
        // The second argument is the short wait limit the silent server runs into.
        ZQHttpClient client(m_fixture.environmentFile(), 300);
        QSignalSpy timeOut(&client, &ZQHttpClient::onTimerOut);
        const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort());
        const Signing::Params params{{QStringLiteral("a"), QStringLiteral("1")}};
        QByteArray body;
        if (kind == QLatin1String("form"))
            body = client.postForm(url, params);
        else if (kind == QLatin1String("json"))
            body = client.jsonGet(url, params);
        else
            body = client.plainGet(url);
        QVERIFY(body.isEmpty());
        QCOMPARE(timeOut.count(), signalCount);
        qDeleteAll(held);
    }

    // A request started while another waits (a click or a timer delivered
    // during the wait) is refused at once: the first wait keeps its limit.
    void requestDuringAWaitIsRefused()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
        ZQHttpClient client(m_fixture.environmentFile(), 600);
        // Called before clearRequests, so whatever it sends is not counted among this test's
        // requests.
        client.getRunUrl(1);
        m_fixture.web()->clearRequests();
        QByteArray nested = "unset";
        bool waitingMeanwhile = false;
        // At 100 ms the outer POST is still inside its 600 ms wait, and this timer is delivered by
        // that wait's event loop.
        QTimer::singleShot(100, this, [&] {
            waitingMeanwhile = client.isWaiting();
            nested = client.postForm(QStringLiteral("/version/getLatestVersion"), {{QStringLiteral("a"), QStringLiteral("1")}});
        });
        const QByteArray outer = client.postForm(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()),
                                                 {{QStringLiteral("a"), QStringLiteral("1")}});
        QVERIFY(outer.isEmpty());
        QVERIFY(waitingMeanwhile);
        QVERIFY(nested.isEmpty());
        QVERIFY(!client.isWaiting());
        // The nested request was refused before sending: the service never saw it.
        QCOMPARE(m_fixture.web()->requests(QStringLiteral("/version/getLatestVersion")).size(), 0);
        // Afterwards requests run again.
        QVERIFY(client.postForm(QStringLiteral("/version/getLatestVersion"), {{QStringLiteral("a"), QStringLiteral("1")}}).contains("success"));
        qDeleteAll(held);
    }

    // Each parameter reaches the service as its own form field with its value unchanged.
    void formPostSendsOnePartPerParameter()
    {
        const QByteArray body = m_fixture.client()->postForm(QStringLiteral("/version/getLatestVersion"),
                                                             {{QStringLiteral("appName"), QStringLiteral("stu_pc")},
                                                              {QStringLiteral("versionCode"), QStringLiteral("40113")}});
        QVERIFY(body.contains("success"));
        const auto request = m_fixture.web()->requests(QStringLiteral("/version/getLatestVersion")).last();
        QCOMPARE(request.form.value(QStringLiteral("appName")), QStringLiteral("stu_pc"));
        QCOMPARE(request.form.value(QStringLiteral("versionCode")), QStringLiteral("40113"));
    }

    // getAsync returns at once and the handler later receives the given id with the body. The two
    // answers can arrive in either order, so they are sorted by id before comparing.
    void asyncAnswersReachTheirHandler()
    {
        RecordingHandler handler;
        m_fixture.client()->getAsync(m_fixture.client()->baseUrl() + QStringLiteral("/redirect/0"), &handler, 7);
        m_fixture.client()->getAsync(QStringLiteral("http://127.0.0.1:1/nothing"), &handler, 8);
        QTRY_COMPARE_WITH_TIMEOUT(handler.answers.size(), 2, 20000);
        std::sort(handler.answers.begin(), handler.answers.end());
        QCOMPARE(handler.answers.at(0), qMakePair(7, QStringLiteral("arrived")));
        // A failed request hands over an empty text.
        QCOMPARE(handler.answers.at(1), qMakePair(8, QString()));
    }

    // postSignedAsync returns the QNetworkAccessManager whose finished signal carries the reply.
    // The signed parameters travel in the query with sign last, and the POST body stays empty.
    void asyncSignedPostCarriesTheQuery()
    {
        QVERIFY(m_fixture.signIn());
        Signing::Params params = ZQHttpClient::commonParams();
        params.insert(QStringLiteral("lessonId"), m_fixture.sandbox().data()->demoLesson().lessonId);
        params.insert(QStringLiteral("userId"), LobbyGlobals::instance().userId);
        QNetworkAccessManager *manager = m_fixture.client()->postSignedAsync(QStringLiteral("/lesson/enterClass?"), params);
        QNetworkReply *reply = nullptr;
        connect(manager, &QNetworkAccessManager::finished, this, [&reply](QNetworkReply *r) { reply = r; });
        QTRY_VERIFY_WITH_TIMEOUT(reply != nullptr, 20000);
        QVERIFY(reply->readAll().contains("\"result\":\"success\""));
        // The caller owns both the reply and the manager, so both are scheduled for deletion.
        reply->deleteLater();
        manager->deleteLater();
        const auto request = m_fixture.web()->requests(QStringLiteral("/lesson/enterClass")).last();
        QCOMPARE(request.verdict, QStringLiteral("ok"));
        QCOMPARE(request.method, QStringLiteral("POST"));
        QVERIFY(request.body.isEmpty());
        QVERIFY(request.rawQuery.endsWith(QStringLiteral("&sign=") + request.query.value(QStringLiteral("sign"))));
    }

private:
    LobbyFixture m_fixture;
};

QTEST_MAIN(TestZQHttpClient)
#include "tst_zqhttpclient.moc"
