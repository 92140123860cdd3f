#include "diagnostics/lobbydiagnostics.h"
#include "diagnostics/zqdevicetesting.h"
#include "lobbycontext.h"
#include "lobbyqmltypes.h"
#include "qmlfilescheck.h"
#include "services/zqhttpclient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QtTest>

// Every QML file of the lobby, created with the program's types and context
// properties, gives no QML warning: a warning there is a binding that reads
// something missing, which the screen shows as a blank or a wrong value.
class tst_LobbyQmlFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_collector.install();
        registerLobbyQmlTypes();
        LobbyDiagnostics::registerQmlTypes();
        ZQDeviceTesting::registerQmlType();
        setLobbyContextProperties(m_engine.rootContext(), ZQHttpClient::instance(), QJsonObject(), QJsonArray());
    }

    void loadsWithoutWarning_data() { addResourceQmlFileRows(); }
    void loadsWithoutWarning() { verifyQmlFileLoadsQuietly(m_engine, m_collector); }

private:
    WarningCollector m_collector{WarningCollector::Kind::Qml};
    QQmlApplicationEngine m_engine;
};

QTEST_MAIN(tst_LobbyQmlFiles)
#include "tst_lobbyqmlfiles.moc"
