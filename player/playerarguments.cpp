/*
 * Checks the ten arguments the lobby passes to the player and turns them into PlayerArguments, in
 * argument order. Any failed check returns at once through refuse, whose Parsed keeps ok false and
 * carries a message for the user; only a full pass reaches the end and sets ok. Hex arguments get
 * their own character check before decoding, since QByteArray::fromHex skips characters it cannot
 * read instead of failing.
 */
#include "playerarguments.h"

#include "safefilename.h"

#include <QDir>
#include <QFileInfo>

namespace {

const int kArgumentCount = 10;

// Hexadecimal text into its bytes; false when it is not hexadecimal.
bool fromHex(const QString &hex, QByteArray *bytes)
{
    // An odd length cannot make whole bytes, so "abc" is refused; an empty text passes and gives
    // no bytes.
    if (hex.size() % 2 != 0)
        return false;
    for (const QChar c : hex) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    *bytes = QByteArray::fromHex(hex.toLatin1());
    return true;
}

bool isDecimal(const QString &text)
{
    // An empty text and one of more than 19 digits are refused before the digits are checked.
    if (text.isEmpty() || text.size() > 19)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

PlayerArguments::Parsed refuse(const QString &error)
{
    PlayerArguments::Parsed parsed;
    parsed.error = error;
    return parsed;
}

} // namespace

QString PlayerArguments::usage()
{
    return QStringLiteral("player <lessonId> \"\" <title hex> <replay folder hex> <trail>.encrypt STU "
                          "<token> <apiVersion> <appVersion> <login name>");
}

PlayerArguments::Parsed PlayerArguments::parse(const QStringList &args)
{
    // The count is checked first, so every args.at() below is in range.
    if (args.size() != kArgumentCount)
        return refuse(QStringLiteral("expected %1 arguments, got %2").arg(kArgumentCount).arg(args.size()));
    PlayerArguments values;
    values.lessonId = args.at(0);
    if (!isDecimal(values.lessonId))
        return refuse(QStringLiteral("lessonId \"%1\" is not a number").arg(values.lessonId.left(40)));
    QByteArray bytes;
    if (!fromHex(args.at(2), &bytes))
        return refuse(QStringLiteral("the title is not hexadecimal"));
    values.title = QString::fromUtf8(bytes);
    // An empty folder is refused here, because fromHex accepts the empty text.
    if (args.at(3).isEmpty() || !fromHex(args.at(3), &bytes))
        return refuse(QStringLiteral("the replay folder is not hexadecimal"));
    values.folder = QDir::fromNativeSeparators(QString::fromUtf8(bytes));
    // A path whose decoded bytes hold a NUL is refused even if the rest names a folder.
    if (values.folder.isEmpty() || bytes.contains('\0') || !QFileInfo(values.folder).isDir())
        return refuse(QStringLiteral("the replay folder \"%1\" does not exist").arg(values.folder));
    // The slash lets trailPath join folder and name directly: "C:/replay" becomes "C:/replay/",
    // and the trail path becomes "C:/replay/x.encrypt".
    if (!values.folder.endsWith(QLatin1Char('/')))
        values.folder += QLatin1Char('/');
    values.trailFileName = args.at(4);
    // The name must come back non-empty from SafeFileName::fromServer and end with ".encrypt";
    // only then is its presence in the folder checked.
    if (SafeFileName::fromServer(values.trailFileName).isEmpty()
        || !values.trailFileName.endsWith(QLatin1String(".encrypt")))
        return refuse(QStringLiteral("the trail file name \"%1\" is not a \".encrypt\" file name")
                          .arg(values.trailFileName.left(80)));
    if (!QFileInfo(values.trailPath()).isFile())
        return refuse(QStringLiteral("the trail file \"%1\" is missing").arg(values.trailPath()));
    values.userType = args.at(5);
    if (values.userType != QLatin1String("STU"))
        return refuse(QStringLiteral("the user type \"%1\" is not \"STU\"").arg(values.userType.left(40)));
    // The last four arguments are taken as given, with no check.
    values.token = args.at(6);
    values.apiVersion = args.at(7);
    values.appVersion = args.at(8);
    values.loginName = args.at(9);
    Parsed parsed;
    parsed.ok = true;
    parsed.values = values;
    return parsed;
}
