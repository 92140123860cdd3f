#include "zqhttpclient.h"

#include "lobbyglobals.h"
#include "platform.h"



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
    QString &base = m_baseUrl[urlType == Environment::StudyBase ? 0 : 1];
    if (!base.isEmpty())
        return base;
    m_selection = Environment::selectRequired(m_environmentFile, urlType);
    LobbyGlobals &globals = LobbyGlobals::instance();
    globals.isStageEnvironment = m_selection.isStageEnvironment;
    globals.isPublicTest = m_selection.isPublicTest;
    globals.environmentTag = m_selection.tag;
    base = m_selection.base;
    return base;
}
