#pragma once

// Shared set-up of the lobby tests: the sandbox in-process on ephemeral ports,
// a temporary "program directory" holding the environment file it writes (the
// lobby looks there for "Dazod.dll", "Qutt.dll" and the programs it starts),
// and a temporary home, so that Documents/Qiro/temp is ours.

#include "lobbyglobals.h"
#include "platform.h"
#include "lobbyendpoints.h"
#include "sandbox.h"
#include "services/zqaccountmanager.h"
#include "services/zqhttpclient.h"
#include "standinprogram.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class LobbyFixture
{
public:
    // Call from initTestCase: nothing may have asked for the Documents location before.
    bool setUp(int timeoutMs = 15000)
    {
        if (!m_root.isValid())
            return false;
        qputenv("HOME", home().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home() + QStringLiteral("/.config")).toUtf8());
        qunsetenv("XDG_DOCUMENTS_DIR");
        QDir().mkpath(binDir());
        QDir().mkpath(home());
        Platform::setProgramArgv0(binDir() + QStringLiteral("/lobby"));
        if (!m_sandbox.start())
            return false;
        if (!m_sandbox.writeEnvironment(environmentFile()))
            return false;
        m_client = std::make_unique<ZQHttpClient>(environmentFile(), timeoutMs);
        m_client->getRunUrl(1);
        m_account = std::make_unique<ZQAccountManager>(m_client.get());
        return true;
    }

    // Fresh account values, as in a new process.
    static void resetGlobals()
    {
        LobbyGlobals &g = LobbyGlobals::instance();
        const QString exePath = g.exePath;
        const QString exeName = g.exeName;
        g = LobbyGlobals();
        g.exePath = exePath;
        g.exeName = exeName;
        g.versionCode = versionCodeFor(g.appVersion);
    }

    // The start of a test: fresh account values and no recorded requests.
    void freshStart()
    {
        resetGlobals();
        web()->clearRequests();
    }
    // The start of a test that needs a signed-in account: fresh account
    // values, signed in, and only the requests the test makes recorded.
    bool freshSignIn()
    {
        resetGlobals();
        const bool signedIn = signIn();
        web()->clearRequests();
        return signedIn;
    }

    bool signIn()
    {
        return m_account->login(m_sandbox.data()->account().mobileNo, QStringLiteral("123456"));
    }

    // A stand-in for an outside program: a script that writes its arguments, one per line, beside itself.
    void installProgram(const QString &name)
    {
        QVERIFY(StandInProgram::write(binDir() + QLatin1Char('/') + name));
    }
    void removeProgram(const QString &name)
    {
        QFile::remove(binDir() + QLatin1Char('/') + name);
        QFile::remove(binDir() + QLatin1Char('/') + name + QStringLiteral(".args"));
    }
    QStringList programArguments(const QString &name) const
    {
        return StandInProgram::arguments(binDir() + QLatin1Char('/') + name);
    }

    QString binDir() const { return m_root.filePath(QStringLiteral("bin")); }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString documents() const { return home() + QStringLiteral("/Documents"); }
    QString tempDir() const { return documents() + QStringLiteral("/Qiro/temp/"); }
    QString environmentFile() const { return binDir() + QStringLiteral("/Dazod.dll"); }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Sandbox &sandbox() { return m_sandbox; }
    WebService *web() { return m_sandbox.web(); }
    ZQHttpClient *client() { return m_client.get(); }
    ZQAccountManager *account() { return m_account.get(); }

private:
    QTemporaryDir m_root;
    Sandbox m_sandbox;
    std::unique_ptr<ZQHttpClient> m_client;
    std::unique_ptr<ZQAccountManager> m_account;
};
