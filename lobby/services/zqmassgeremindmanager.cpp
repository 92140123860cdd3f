/*
 * Runs the student's reminder service and the hidden environment switch. Reminders are fetched
 * through the shared HTTP client: on request, or by a repeating poll timer that asks for new ones.
 * Successful answers go out as `remindChange` or `remindNewChange`, and reads are reported with
 * `getRemindTag`. The switch reads the current stage from the client, then rewrites a per-user
 * copy of the environment file. It then ends the named child programs through a replaceable hook
 * and leaves the event loop through another. Both hooks are process-wide statics shared by every
 * instance.
 */
#include "zqmassgeremindmanager.h"

#include "environment.h"
#include "lobbyglobals.h"
#include "platform.h"
#include "programfiles.h"
#include "outsideprogram.h"
#include "usernotice.h"
#include "zqhttpclient.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QStringList>
#include <QTimer>

namespace {

ZQMassgeRemindManager::ProgramEnder &programEnder()
{
    // A function-local static, built on first use, so a test's `setProgramEnder` replaces it for
    // every instance and for every later call.
    static ZQMassgeRemindManager::ProgramEnder ender = [](const QString &name) { OutsideProgram::endStarted(name); };
    return ender;
}

ZQMassgeRemindManager::LoopExit &loopExit()
{
    static ZQMassgeRemindManager::LoopExit exit = [](int code) { QCoreApplication::exit(code); };
    return exit;
}

constexpr int kRestartExitCode = 773;

} // namespace

namespace {

// Five minutes, unless QIRO_REMIND_POLL_MS asks for another period (end-to-end tests).
int pollIntervalMs()
{
    // Example: QIRO_REMIND_POLL_MS=2000 gives 2000, while an unset variable, "abc", "0" or "-5"
    // falls back to 300000.
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("QIRO_REMIND_POLL_MS", &ok);
    return ok && fromEnvironment > 0 ? fromEnvironment : 300000;
}

} // namespace

ZQMassgeRemindManager::ZQMassgeRemindManager(QObject *parent)
    : ZQMassgeRemindManager(nullptr, pollIntervalMs(), parent)
{
}

ZQMassgeRemindManager::ZQMassgeRemindManager(ZQHttpClient *client, int pollIntervalMs, QObject *parent)
    : QObject(parent)
    , m_client(client ? client : ZQHttpClient::instance())
    , m_pollTimer(new QTimer(this))
    , m_requestTimer(new QTimer(this))
{
    m_requestTimer->setSingleShot(true);
    m_requestTimer->setInterval(15000);
    // Only the client's timeout is forwarded; `m_pollTimer` drives `onSearchRmind` from
    // construction onward, with no call needed to start polling.
    connect(m_client, &ZQHttpClient::onTimerOut, this, &ZQMassgeRemindManager::requestTimerOut);
    connect(m_pollTimer, &QTimer::timeout, this, &ZQMassgeRemindManager::onSearchRmind);
    m_pollTimer->start(pollIntervalMs);
}

void ZQMassgeRemindManager::setProgramEnder(ProgramEnder ender)
{
    programEnder() = std::move(ender);
}

void ZQMassgeRemindManager::setLoopExit(LoopExit exit)
{
    loopExit() = std::move(exit);
}

void ZQMassgeRemindManager::fetch(int type, int page, bool onlyNew)
{
    const LobbyGlobals &globals = LobbyGlobals::instance();
    Signing::Params params{{QStringLiteral("type"), QString::number(type)},
                           {QStringLiteral("token"), globals.token},
                           {QStringLiteral("userId"), QString::number(globals.userId.toLongLong())},
                           {QStringLiteral("pageIndex"), QString::number(page)}};
    ZQHttpClient::addSign(params);
    const QByteArray body = m_client->postForm(QStringLiteral("/app/student/remind"), params);
    // An empty reply gets an empty object through `remindChange` even when `onlyNew` is set,
    // because only that signal drives the network hint.
    if (body.isEmpty()) {
        // The screen shows its network hint for an empty object.
        emit remindChange(QJsonObject());
        return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    // The comparison ignores case, so "SUCCESS" or "Success" also count. Any other result emits
    // nothing and is only logged.
    if (answer.value(QLatin1String("result")).toString().toLower() == QLatin1String("success")) {
        const QJsonObject data = answer.value(QLatin1String("data")).toObject();
        if (onlyNew)
            emit remindNewChange(data);
        else
            emit remindChange(data);
        return;
    }
    qDebug().noquote() << (onlyNew ? "ZQMassgeRemindManager::getNewRemind" : "ZQMassgeRemindManager::getRemind")
                       << QString::fromUtf8(body);
}

void ZQMassgeRemindManager::getRemind(int type, int page)
{
    fetch(type, page, false);
}

void ZQMassgeRemindManager::getNewRemind(int type, int page)
{
    fetch(type, page, true);
}

void ZQMassgeRemindManager::onSearchRmind()
{
    getNewRemind(1, 1);
    // Restarting after the fetch makes the next poll one full interval after this one returns, not
    // after it began.
    m_pollTimer->start();
}

QString ZQMassgeRemindManager::remindIds(const QJsonArray &idList)
{
    QStringList ids;
    // Each id goes through QVariant, so 12, 12.0 and "12" all give "12", and an entry that is not
    // a number gives "0".
    for (const QJsonValue &id : idList)
        ids << QString::number(id.toVariant().toLongLong());
    return ids.join(QLatin1Char(','));
}

void ZQMassgeRemindManager::getRemindTag(QJsonArray idList)
{
    const LobbyGlobals &globals = LobbyGlobals::instance();
    Signing::Params params{{QStringLiteral("remindIds"), remindIds(idList)},
                           {QStringLiteral("userId"), globals.userId},
                           {QStringLiteral("token"), globals.token}};
    ZQHttpClient::addSign(params);
    const QByteArray body = m_client->postForm(QStringLiteral("/app/student/remind/tag"), params);
    qDebug().noquote() << "ZQMassgeRemindManager::getRemindTag" << QString::fromUtf8(body);
}

void ZQMassgeRemindManager::getCurrentStage()
{
    m_client->getRunUrl(Environment::ApiBase);
    const int type = m_client->environmentType();
    QString tag = m_client->environmentTag();
    // Example: tag "beta" is sent as "beta-". An empty or blank tag is sent unchanged, so the
    // receiver can prepend it as is.
    if (!tag.trimmed().isEmpty())
        tag += QLatin1Char('-');
    qDebug() << "ZQMassgeRemindManager::getCurrentStage" << type << tag;
    emit sigStageInfo(type, tag);
}

void ZQMassgeRemindManager::updateStage(int netType, QString stageInfo)
{
    qDebug() << "ZQMassgeRemindManager::updateStage" << netType << stageInfo;
    // An installed (read-only) environment file gets a per-user copy that takes the change.
    const QString file = ProgramFiles::writableCopy(m_client->environmentFile());
    // Only net types 0 and 1 are written. Any other value skips the write but still ends the
    // programs and restarts.
    if ((netType == 0 || netType == 1) && !Environment::writeStage(file, netType, stageInfo)) {
        // Restarting now would come back in the old environment: say so and change nothing.
        qDebug() << "ZQMassgeRemindManager::updateStage cannot write" << file;
        UserNotice::critical(UserNotice::productName(), QStringLiteral("配置失败, 文件: %1 无法写入.").arg(file));
        return;
    }
    // The four child programs are ended before the loop exit, through the replaceable hook.
    for (const char *program : {"tutorlive", "classroom", "player", "auditlive"})
        programEnder()(QLatin1String(program));
    UserNotice::information(UserNotice::productName(), QStringLiteral("配置成功, 程序将自动重启."));
    loopExit()(kRestartExitCode);
}

void ZQMassgeRemindManager::onHttpResponse(int requestId, const QString &answer)
{
    Q_UNUSED(requestId)
    Q_UNUSED(answer)
}
