#include "zqhttpclient.h"

#include "lobbyglobals.h"
#include "platform.h"
#include "usernotice.h"

#include <QDebug>

#include <cstdlib>

ZQHttpClient::ZQHttpClient(const QString &environmentFile, QObject *parent)
    : QObject(parent)
    , m_environmentFile(environmentFile.isEmpty() ? Platform::besideProgram(QLatin1String(Environment::kFileName))
                                                  : environmentFile)
{
}

ZQHttpClient *ZQHttpClient::instance()
{
    static ZQHttpClient *const client = new ZQHttpClient;
    return client;
}

QString ZQHttpClient::getRunUrl(int urlType)
{
    const int slot = urlType == Environment::StudyBase ? 0 : 1;
    if (!m_baseUrl[slot].isEmpty())
        return m_baseUrl[slot];

    qDebug() << "ZQHttpClient::getRunUrl" << m_environmentFile << urlType;
    const Environment::Selection selection = Environment::select(m_environmentFile, urlType);
    if (!selection.fileExists) {
        qDebug() << "ZQHttpClient::getRunUrl file not exist, file: " << m_environmentFile;
        UserNotice::critical(QStringLiteral("学生端"), QStringLiteral("文件: %1, 不存在, 程序将退出.").arg(m_environmentFile));
        std::exit(1);
    }
    m_selection = selection;
    LobbyGlobals &globals = LobbyGlobals::instance();
    globals.isStageEnvironment = selection.isStageEnvironment;
    globals.isPublicTest = selection.isPublicTest;
    globals.environmentTag = selection.tag;

    m_baseUrl[slot] = selection.base;
    qDebug() << "ZQHttpClient::getRunUrl: " << selection.base;
    return selection.base;
}
