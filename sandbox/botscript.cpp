/*
 * Turns a bot script into actions, checking each line's delay, verb and arguments. Each rejected
 * line is dropped and its 1-based number and reason are added to errors. Lines are trimmed,
 * whole-line and trailing comments are cut, and blank lines are skipped. Every kept action records
 * its line number, the words after the verb and the raw text after the verb.
 */
#include "botscript.h"

#include <QRegularExpression>

namespace BotScript {

QList<BotAction> parse(const QString &text, QStringList *errors)
{
    static const QStringList verbs{QStringLiteral("draw"), QStringLiteral("color"), QStringLiteral("goto"),
                                   QStringLiteral("insert"), QStringLiteral("clear"), QStringLiteral("undo"),
                                   QStringLiteral("request-page"), QStringLiteral("send"), QStringLiteral("exit"),
                                   QStringLiteral("await-peer"), QStringLiteral("start-class"), QStringLiteral("brush"),
                                   QStringLiteral("finish-class")};
    // This matches a decimal pair with optional signs. "0.5,.25" and "-1,2" match, but "1.,2" does
    // not, because a digit must follow the point.
    static const QRegularExpression point(QStringLiteral("^-?\\d*\\.?\\d+,-?\\d*\\.?\\d+$"));
    static const QRegularExpression colour(QStringLiteral("^[0-9a-fA-F]{6}$"));
    QList<BotAction> actions;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // Trailing comments, except on "send" lines whose body is taken as it is.
        const int hash = line.indexOf(QLatin1String(" #"));
        // The second whitespace-separated word is the verb, so a send body keeps any " #" it
        // contains.
        if (hash >= 0 && line.section(QRegularExpression(QStringLiteral("\\s+")), 1, 1) != QLatin1String("send"))
            line = line.left(hash).trimmed();
        if (line.isEmpty())
            continue;
        const auto fail = [&](const QString &why) {
            if (errors)
                errors->append(QStringLiteral("line %1: %2").arg(i + 1).arg(why));
        };
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        bool ok = false;
        BotAction action;
        action.line = i + 1;
        // The delay must be a non-negative integer followed by a verb. "abc draw" and "-5 draw"
        // are rejected.
        action.delayMs = words.value(0).toInt(&ok);
        if (!ok || action.delayMs < 0 || words.size() < 2) {
            fail(QStringLiteral("expected \"<delay-ms> <action>\""));
            continue;
        }
        action.verb = words.at(1);
        action.args = words.mid(2);
        const int verbAt = line.indexOf(action.verb);
        // rest keeps the original spacing after the verb, so a send body survives whole, whereas
        // args splits it on whitespace.
        action.rest = line.mid(verbAt + action.verb.size()).trimmed();
        if (!verbs.contains(action.verb)) {
            fail(QStringLiteral("unknown action \"%1\"").arg(action.verb));
            continue;
        }
        // Verbs not checked below, such as insert, clear or exit, are accepted with any arguments.
        if (action.verb == QLatin1String("draw")) {
            bool valid = action.args.size() >= 2;
            for (const auto &a : action.args)
                valid = valid && point.match(a).hasMatch();
            if (!valid) {
                fail(QStringLiteral("draw needs at least two points x,y"));
                continue;
            }
        } else if (action.verb == QLatin1String("color") && !(action.args.size() == 1 && colour.match(action.args.at(0)).hasMatch())) {
            fail(QStringLiteral("color needs six hex digits"));
            continue;
        } else if (action.verb == QLatin1String("goto")) {
            bool number = false;
            // goto accepts any first argument that parses as an integer; further arguments stay in
            // args.
            action.args.value(0).toInt(&number);
            if (!number) {
                fail(QStringLiteral("goto needs a page number"));
                continue;
            }
        } else if (action.verb == QLatin1String("brush")
                   && !(action.args.size() == 1 && (action.args.at(0) == QLatin1String("0") || action.args.at(0) == QLatin1String("1")))) {
            fail(QStringLiteral("brush needs 1 (grant) or 0 (withdraw)"));
            continue;
        } else if (action.verb == QLatin1String("send") && action.rest.isEmpty()) {
            fail(QStringLiteral("send needs a command body"));
            continue;
        }
        actions << action;
    }
    return actions;
}

} // namespace BotScript
