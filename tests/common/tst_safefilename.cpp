/*
 * Tests three SafeFileName functions on values that come from a server. fromServer accepts only a
 * plain name and returns an empty string for anything else. pathInside joins a name to a folder
 * and returns an empty string when the result would leave that folder. isInside decides whether a
 * path lies in a folder after ".." parts are resolved. The accepted rows contain only ASCII
 * letters, digits, '-', '_' and '.', and never start with a dot.
 */
#include "safefilename.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestSafeFileName : public QObject
{
    Q_OBJECT

private slots:
    void serverValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("digits") << "30010101" << "30010101";
        QTest::newRow("name with suffix") << "a-b_c.mp3" << "a-b_c.mp3";
        QTest::newRow("dot inside") << "v1.2" << "v1.2";
        // A dot-only name or a leading dot is rejected, so the name can be neither a directory
        // reference nor a hidden file.
        QTest::newRow("parent") << ".." << "";
        QTest::newRow("current") << "." << "";
        QTest::newRow("leading dot") << ".bashrc" << "";
        QTest::newRow("climbing") << "../../../../victim/owned" << "";
        QTest::newRow("slash") << "a/b" << "";
        QTest::newRow("backslash") << "a\\b" << "";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        // The colon is rejected too, together with both kinds of slash.
        QTest::newRow("drive") << "C:evil" << "";
        QTest::newRow("space") << "a b" << "";
        // Giving the length 3 keeps the embedded NUL; without it the string would end after "a".
        QTest::newRow("nul") << QString::fromLatin1("a\0b", 3) << "";
        QTest::newRow("newline") << "a\nb" << "";
        // Non-ASCII letters are rejected, not only look-alike separators.
        QTest::newRow("non-ASCII") << "课件" << "";
        QTest::newRow("fullwidth solidus") << QString::fromUtf8("a\xef\xbc\x8f" "b") << "";
        QTest::newRow("empty") << "" << "";
        // The limit is inclusive: kMaxLength characters pass and one more is rejected.
        QTest::newRow("too long") << QString(SafeFileName::kMaxLength + 1, QLatin1Char('a')) << "";
        QTest::newRow("longest") << QString(SafeFileName::kMaxLength, QLatin1Char('a'))
                                 << QString(SafeFileName::kMaxLength, QLatin1Char('a'));
    }
    void serverValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, name);
        QCOMPARE(SafeFileName::fromServer(value), name);
    }

    void joinedPathsStayInside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inside");
        QTest::newRow("plain") << "a.mp3" << true;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("climbing") << "../x" << false;
        QTest::newRow("below") << "sub/x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void joinedPathsStayInside()
    {
        QFETCH(QString, name);
        QFETCH(bool, inside);
        QTemporaryDir dir;
        // The folder is given with a trailing slash, yet the expected result below has a single
        // slash before the name.
        const QString path = SafeFileName::pathInside(dir.path() + QStringLiteral("/"), name);
        QCOMPARE(!path.isEmpty(), inside);
        if (inside) {
            QCOMPARE(path, dir.path() + QLatin1Char('/') + name);
            // Every joined path that is returned must also pass isInside.
            QVERIFY(SafeFileName::isInside(dir.path(), path));
        }
    }

    void insideCheck_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("child") << "/home/a/Qiro" << "/home/a/Qiro/202612/1" << true;
        // The folder itself counts as inside, even when it is written with a trailing slash.
        QTest::newRow("itself") << "/home/a/Qiro/" << "/home/a/Qiro" << true;
        // The ".." parts are resolved first, which places this path above the folder.
        QTest::newRow("climbs out") << "/home/a/Qiro" << "/home/a/Qiro/../../x" << false;
        // A shared text prefix is not enough; the folder must end at a path separator.
        QTest::newRow("sibling prefix") << "/home/a/Qiro" << "/home/a/Qiro2/x" << false;
        QTest::newRow("parent") << "/home/a/Qiro" << "/home/a" << false;
    }
    void insideCheck()
    {
        QFETCH(QString, folder);
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QCOMPARE(SafeFileName::isInside(folder, path), inside);
    }
};

QTEST_MAIN(TestSafeFileName)
#include "tst_safefilename.moc"
