/*
 * Checks that ResetIpSettingFile::parseServerList turns a JSON reply into one map per usable
 * server. Ports may be strings or numbers. Entries whose port is out of range, missing or not
 * numeric are dropped, as are entries without an address. A reply that is empty, is not JSON or
 * whose data is not an array gives no entries.
 */
#include "connection/resetipsettingfile.h"

#include <QtTest>

class TestResetIpSettingFile : public QObject
{
    Q_OBJECT

private slots:
    void parsesServerEntries_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ips");
        QTest::newRow("texts and numbers")
            << QByteArray(R"({"data":[{"ip":"127.0.0.1","port":"5122","udpPort":5120},{"ip":"127.0.0.2","port":7,"udpPort":"8"}]})")
            << QStringList{"127.0.0.1", "127.0.0.2"};
        // A port of 70000 does not fit in 16 bits, so that entry is skipped while the next one is
        // kept.
        QTest::newRow("port out of range skipped")
            << QByteArray(R"({"data":[{"ip":"127.0.0.1","port":"70000","udpPort":"5120"},{"ip":"127.0.0.3","port":"1","udpPort":"2"}]})")
            << QStringList{"127.0.0.3"};
        QTest::newRow("missing address or port skipped")
            << QByteArray(R"({"data":[{"port":"1","udpPort":"2"},{"ip":"127.0.0.1","udpPort":"2"},{"ip":"127.0.0.1","port":"x","udpPort":"2"}]})")
            << QStringList();
        QTest::newRow("not an array") << QByteArray(R"({"data":{"ip":"127.0.0.1"}})") << QStringList();
        QTest::newRow("not json") << QByteArray("<html>") << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
    }
    void parsesServerEntries()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ips);
        QStringList parsed;
        // Only the ip of each accepted entry is collected, and entries keep the order of the
        // reply.
        for (const QVariantMap &entry : ResetIpSettingFile::parseServerList(body))
            parsed << entry.value(QStringLiteral("ip")).toString();
        QCOMPARE(parsed, ips);
    }
};

QTEST_GUILESS_MAIN(TestResetIpSettingFile)
#include "tst_resetipsettingfile.moc"
