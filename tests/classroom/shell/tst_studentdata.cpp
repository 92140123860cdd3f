/*
 * Tests how StudentData::parse reads launch text made of a lesson JSON document, the separator
 * "###" and a user JSON document. The helpers in the anonymous namespace build both documents, and
 * some tests vary the socket flag, the lesson id, the formatting or the port strings. Each test
 * constructs a fresh StudentData on a temporary directory path, calls parse, then reads its public
 * members. parse also sets the process-wide ProcessGlobals. Malformed input is expected to leave
 * the defaults in place. The last test writes a SettingFile into its own directory before
 * StudentData is constructed there.
 */
#include "shell/processglobals.h"
#include "shell/settingfile.h"
#include "shell/studentdata.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Wraps the lesson data in a success reply under "data". socketFlag and lessonId are passed
// through unchanged, so tests can use a number, a string or an out-of-range double. Of the two
// students, only the first is expected to survive parsing.
QJsonObject lessonDocument(const QJsonValue &socketFlag, const QJsonValue &lessonId)
{
    const QJsonObject teacher{{"headPicture", "http://127.0.0.1/t.png"}, {"realName", QStringLiteral("王老师")},
                              {"teacherId", 1001}, {"mobileNo", "139"}};
    const QJsonArray students{
        QJsonObject{{"id", 2002}, {"headPicture", "http://127.0.0.1/s.png"}, {"realName", QStringLiteral("李小明")}, {"type", "A"}},
        QJsonObject{{"id", 2003}, {"headPicture", ""}, {"realName", "Second"}, {"type", "B"}}};
    // The expected values below come from these strings: 22:38 minus 00:26 gives 22 h 12 min,
    // which is 1332 minutes. "Demo" is the word between the id and the times in title_short.
    const QJsonObject data{{"qqSign", "sig-1"}, {"socketFlag", socketFlag}, {"lessonId", lessonId},
                           {"isMiniClass", 1}, {"startTime", "2026-12-12 00:26:00"},
                           {"endTime", "2026-12-12 22:38:00"}, {"title_short", "299914 Demo 00:26- 22:38"},
                           {"teacher", teacher}, {"student", students}};
    return QJsonObject{{"code", 200}, {"message", "ok"}, {"result", "success"}, {"success", true}, {"data", data}};
}

QJsonObject userDocument()
{
    // Ports are strings, so the port tests can insert text such as "51x". "lat" is left empty to
    // exercise the "0" fallback.
    return QJsonObject{{"address", "127.0.0.1"}, {"port", "5122"}, {"udpPort", "5121"}, {"apiVersion", "2.4"},
                       {"appVersion", "4.01.13.131"}, {"token", "tok"}, {"id", "2002"},
                       {"logTime", "2026-12-12 08:00:00"}, {"userName", "13800000000"}, {"lessonStatus", "0"},
                       {"MD5Pwd", "pwd"}, {"deviceInfo", "dev"}, {"mobileNo", "138"}, {"lessonType", "A"},
                       {"lat", ""}, {"lng", "120.1"}};
}

// Compact and indented forms of the same documents both have to parse, so the parser must not
// depend on line breaks.
QString launchText(const QJsonValue &socketFlag = 1, const QJsonValue &lessonId = 299914, bool indented = false)
{
    const auto format = indented ? QJsonDocument::Indented : QJsonDocument::Compact;
    return QString::fromUtf8(QJsonDocument(lessonDocument(socketFlag, lessonId)).toJson(format)) + QStringLiteral("###")
           + QString::fromUtf8(QJsonDocument(userDocument()).toJson(format));
}

} // namespace

class TestStudentData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every test passes this directory's path to StudentData, so it must exist.
        QVERIFY(m_dir.isValid());
    }

    void parsesBothDocuments_data()
    {
        QTest::addColumn<bool>("indented");
        QTest::newRow("compact") << false;
        QTest::newRow("indented") << true;
    }
    void parsesBothDocuments()
    {
        QFETCH(bool, indented);
        StudentData data(m_dir.path());
        data.parse(launchText(1, 299914, indented));

        QCOMPARE(data.m_address, QStringLiteral("127.0.0.1"));
        QCOMPARE(data.m_port, 5122);
        QCOMPARE(data.m_udpPort, 5121);
        QCOMPARE(data.m_token, QStringLiteral("tok"));
        QCOMPARE(data.m_userName, QStringLiteral("13800000000"));
        QCOMPARE(data.m_lat, QStringLiteral("0")); // empty becomes "0"
        QCOMPARE(data.m_lng, QStringLiteral("120.1"));
        QCOMPARE(data.m_lessonId, QStringLiteral("299914"));
        QCOMPARE(data.m_qqSign, QStringLiteral("sig-1"));
        QCOMPARE(data.m_startToEndTime, QStringLiteral("00:26 - 22:38"));
        // 22 * 60 + 12 = 1332, the minutes from 00:26 to 22:38 on the same day.
        QCOMPARE(data.m_courseMinutes, 22 * 60 + 12);
        QCOMPARE(data.m_curriculumName, QStringLiteral("Demo"));
        QCOMPARE(data.m_teacher.realName, QStringLiteral("王老师"));
        QCOMPARE(data.m_teacher.id, QStringLiteral("1001"));
        // Going by these expectations, the self user takes the teacher's id and the type "TEA",
        // not the student id "2002" from the user document.
        QCOMPARE(data.m_selfUser.id, QStringLiteral("1001"));
        QCOMPARE(data.m_selfUser.type, QStringLiteral("TEA"));
        // Only the first student of the array is kept.
        QCOMPARE(data.m_students.size(), 1);
        QCOMPARE(data.m_students.first().id, QStringLiteral("2002"));
        QCOMPARE(data.m_students.first().realName, QStringLiteral("李小明"));
        // parse also writes the user document's "id" and "token" into the process-wide
        // ProcessGlobals, not only into the object.
        QCOMPARE(ProcessGlobals::instance().userId, QStringLiteral("2002"));
        QCOMPARE(ProcessGlobals::instance().token, QStringLiteral("tok"));
    }

    void socketFlag_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("tcp");
        QTest::newRow("1 is TCP") << 1 << true;
        QTest::newRow("2 is UDP") << 2 << false;
        // An unrecognised flag leaves m_socketFlag at its default, which is true (TCP).
        QTest::newRow("3 keeps the default") << 3 << true;
    }
    void socketFlag()
    {
        QFETCH(int, flag);
        QFETCH(bool, tcp);
        StudentData data(m_dir.path());
        data.parse(launchText(flag));
        QCOMPARE(data.m_socketFlag, tcp);
    }

    void stringLessonIdBecomesZero()
    {
        StudentData data(m_dir.path());
        data.parse(launchText(1, QStringLiteral("299914")));
        // A lesson id given as JSON text, not as a number, is stored as "0".
        QCOMPARE(data.m_lessonId, QStringLiteral("0"));
    }

    void withoutSeparatorNothingIsParsed()
    {
        // Part 0 is the lesson document; with no user document there is no
        // id, so the lesson document is not read either.
        StudentData data(m_dir.path());
        // Keeps only the text before the first "###", so no user document is present.
        data.parse(launchText().section(QStringLiteral("###"), 0, 0));
        QVERIFY(data.m_lessonId.isEmpty());
        QVERIFY(data.m_address.isEmpty());
        QVERIFY(data.m_students.isEmpty());
    }

    void invalidJsonLeavesDefaults_data()
    {
        QTest::addColumn<QString>("text");
        // Cutting the last three characters breaks the end of the user document.
        QTest::newRow("broken user") << launchText().left(launchText().size() - 3);
        QTest::newRow("garbage") << QStringLiteral("\x01\x02###{{{");
        QTest::newRow("user is an array") << QStringLiteral("{}###[1,2]");
    }
    void invalidJsonLeavesDefaults()
    {
        QFETCH(QString, text);
        StudentData data(m_dir.path());
        data.parse(text);
        QVERIFY(data.m_token.isEmpty());
        // 5120 is the UDP port default when no user document is accepted.
        QCOMPARE(data.m_udpPort, 5120);
        QVERIFY(data.m_socketFlag);
        QVERIFY(data.m_students.isEmpty());
    }

    void portsOutsideTheRangeAreRejected_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("udpPort");
        QTest::addColumn<int>("expectedPort");
        QTest::addColumn<int>("expectedUdpPort");
        QTest::newRow("valid") << "5122" << "5121" << 5122 << 5121;
        // 70000 exceeds 65535. In every invalid case the TCP port falls back to 0 and the UDP port
        // to 5120.
        QTest::newRow("beyond 16 bits") << "70000" << "512102" << 0 << 5120;
        QTest::newRow("negative") << "-5122" << "-1" << 0 << 5120;
        QTest::newRow("zero") << "0" << "0" << 0 << 5120;
        QTest::newRow("not a number") << "51x" << "" << 0 << 5120;
    }
    void portsOutsideTheRangeAreRejected()
    {
        QFETCH(QString, port);
        QFETCH(QString, udpPort);
        QFETCH(int, expectedPort);
        QFETCH(int, expectedUdpPort);
        QJsonObject user = userDocument();
        user.insert("port", port);
        user.insert("udpPort", udpPort);
        StudentData data(m_dir.path());
        data.parse(QString::fromUtf8(QJsonDocument(lessonDocument(1, 299914)).toJson()) + QStringLiteral("###")
                   + QString::fromUtf8(QJsonDocument(user).toJson()));
        QCOMPARE(data.m_port, expectedPort);
        QCOMPARE(data.m_udpPort, expectedUdpPort);
        // The token is still read, so a rejected port does not discard the rest of the user
        // document.
        QCOMPARE(data.m_token, QStringLiteral("tok"));
    }

    void lessonIdsBeyondTheIntegerRangeReadAsZero_data()
    {
        QTest::addColumn<QJsonValue>("lessonId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number") << QJsonValue(299914) << "299914";
        // A fractional id is truncated to 299914.
        QTest::newRow("fraction") << QJsonValue(299914.75) << "299914";
        QTest::newRow("text") << QJsonValue("299914") << "0";
        // Both values lie outside the 64-bit integer range and read as "0".
        QTest::newRow("beyond 64 bits") << QJsonValue(3.3e58) << "0";
        QTest::newRow("below 64 bits") << QJsonValue(-1e19) << "0";
    }
    void lessonIdsBeyondTheIntegerRangeReadAsZero()
    {
        QFETCH(QJsonValue, lessonId);
        QFETCH(QString, expected);
        StudentData data(m_dir.path());
        data.parse(launchText(1, lessonId));
        QCOMPARE(data.m_lessonId, expected);
        // The teacher is still read even when the lesson id becomes "0".
        QCOMPARE(data.m_teacher.id, QStringLiteral("1001"));
    }

    void brokenLessonKeepsUserFields()
    {
        StudentData data(m_dir.path());
        QString text = launchText();
        // Overwrites the start of the lesson document. In contrast to the missing-separator case,
        // a valid user document is still read while the lesson fields stay empty.
        text.replace(0, 10, QStringLiteral("not json  "));
        data.parse(text);
        QCOMPARE(data.m_token, QStringLiteral("tok"));
        QVERIFY(data.m_lessonId.isEmpty());
    }

    void presetAddressWinsOnlyWithMeasurements_data()
    {
        QTest::addColumn<bool>("measured");
        QTest::addColumn<QString>("address");
        QTest::newRow("measured") << true << "127.0.0.9";
        QTest::newRow("no measurements") << false << "127.0.0.1";
    }
    void presetAddressWinsOnlyWithMeasurements()
    {
        QFETCH(bool, measured);
        QFETCH(QString, address);
        // A separate directory, so the settings written here do not reach the other tests that use
        // m_dir.
        QTemporaryDir dir;
        {
            // The inner scope ends this SettingFile's lifetime before StudentData is built on the
            // same directory.
            SettingFile file(dir.path());
            file.setSelectItem(QStringLiteral("ipitem"), QStringLiteral("127.0.0.9"));
            if (measured)
                file.setLost(QStringLiteral("127.0.0.9"), QStringLiteral("0"));
        }
        StudentData data(dir.path());
        data.parse(launchText());
        QCOMPARE(data.m_address, address);
    }

private:
    // Shared by all tests that do not need settings of their own.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestStudentData)
#include "tst_studentdata.moc"
