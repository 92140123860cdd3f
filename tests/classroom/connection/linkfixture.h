#pragma once

// Shared set-up of the connection tests that run against the sandbox's
// classroom server on loopback: a launch context for the demo lesson in the
// teacher role and short time limits.

#include "connection/linktimings.h"
#include "connection/sockethandler.h"
#include "sandbox.h"
#include "shell/studentdata.h"
#include "shell/temporaryparameter.h"

#include "blockingrequest.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

struct LinkFixture
{
    QTemporaryDir dir;
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<StudentData> data;
    std::unique_ptr<TemporaryParameter> params;
    std::unique_ptr<SocketHandler> handler;
    LinkTimings timings;
    QString lessonId;
    QString ownId;

    bool start(const Sandbox::Options &options = Sandbox::Options())
    {
        sandbox = std::make_unique<Sandbox>();
        if (!sandbox->start(options))
            return false;
        // One answered request proves the web service's loop runs; stopping
        // it before that point could leave its thread waiting for ever.
        QNetworkAccessManager manager;
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/version/getLatestVersion").arg(sandbox->httpPort()));
        waitForReply(manager.get(QNetworkRequest(url)), 5000);
        lessonId = sandbox->data()->demoLesson().lessonId;
        ownId = sandbox->data()->teacher().teacherId;

        data = std::make_unique<StudentData>(dir.path());
        params = std::make_unique<TemporaryParameter>();
        data->m_address = QStringLiteral("127.0.0.1");
        data->m_port = sandbox->tcpPort();
        data->m_udpPort = sandbox->udpPort();
        data->m_lessonId = lessonId;
        data->m_teacher.id = ownId;
        data->m_selfUser.id = ownId;
        data->m_selfUser.type = QStringLiteral("TEA");
        data->m_userName = QStringLiteral("Teacher");
        data->m_logTime = QStringLiteral("2026-12-12 09:00:00");
        Student student;
        student.id = QStringLiteral("30001");
        student.type = QStringLiteral("A");
        data->m_students << student;

        timings.heartbeatMs = 500;
        timings.reconnectMs = 100;
        timings.firstConnectWaitMs = 1000;
        timings.reconnectWaitMs = 500;
        timings.disconnectWaitMs = 500;
        timings.udpWatchdogMs = 3000;
        timings.pumpMs = 10;
        timings.audioQualityMs = 60000;
        return true;
    }

    void createHandler(bool openLink = true)
    {
        handler = std::make_unique<SocketHandler>(data.get(), params.get(), timings, openLink, true);
    }

    ClassroomServer *server() const { return sandbox->classroom(); }

    // A message text with its "SYSTEM" marker taken out, so that sent texts
    // and the server's record compare whether or not the record keeps it.
    static QString withoutSystemMarker(QString text)
    {
        const int at = text.indexOf(QLatin1String("#SYSTEM{"));
        if (at >= 0)
            text.remove(at + 1, 6);
        return text;
    }

    // Received (client to server) texts of the server's record that match,
    // without the "SYSTEM" marker.
    QStringList incoming(const std::function<bool(const WireEvent &)> &match) const
    {
        QStringList texts;
        for (const WireEvent &e : server()->events())
            if (e.direction == WireEvent::In && match(e))
                texts << withoutSystemMarker(e.text);
        return texts;
    }
    QStringList incomingContaining(const QString &fragment) const
    {
        return incoming([&](const WireEvent &e) { return withoutSystemMarker(e.text).contains(fragment); });
    }

    // Runs until the handler has entered the room (online state received).
    bool waitEntered(int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!handler->isEntered() && timer.elapsed() < timeoutMs)
            QTest::qWait(10);
        return handler->isEntered();
    }

    static QString trail(const QString &tag)
    {
        return QStringLiteral("{\"domain\":\"draw\",\"command\":\"trail\",\"content\":{\"trail\":[{\"x\":\"0.100000\","
                              "\"y\":\"0.200000\"}],\"width\":\"0.000977\",\"color\":\"%1\",\"type\":\"pencil\"}}")
            .arg(tag);
    }
};
