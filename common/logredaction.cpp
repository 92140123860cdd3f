#include "logredaction.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>

namespace LogRedaction {

namespace {

QMutex &secretsMutex()
{
    static QMutex mutex;
    return mutex;
}

QStringList &secrets()
{
    static QStringList list;
    return list;
}

// key, then "=" or ":" (JSON quotes, escaped quotes and blanks allowed
// around them), then the value up to the next delimiter.
const QRegularExpression &secretKeyValue()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(((?:token|password|passwd|pwd|md5pwd|x-auth-token|oldpwd|newpwd)(?:\\?")?\s*[=:]\s*(?:\\?")?)([^"&,;\s\\}\]]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

void addSecret(const QString &value)
{
    if (value.size() < 4)
        return;
    QMutexLocker lock(&secretsMutex());
    if (!secrets().contains(value))
        secrets().append(value);
}

QString redact(const QString &message)
{
    QString text = message;
    text.replace(secretKeyValue(), QStringLiteral("\\1***"));
    QMutexLocker lock(&secretsMutex());
    for (const QString &secret : qAsConst(secrets()))
        text.replace(secret, QStringLiteral("***"));
    return text;
}

} // namespace LogRedaction
