#pragma once

#include "exercises/zqhttpclient.h"
#include "classroomendpoints.h"
#include "sandbox.h"
#include "shell/studentdata.h"
#include "webservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

// An in-process sandbox, an environment file pointing at it, a classroom HTTP
// client reading that file, and a launch context carrying the demo lesson.
struct ServiceFixture
{
    QTemporaryDir dir;
    Sandbox sandbox;
    QString environmentFile;
    std::unique_ptr<ZQHttpClient> client;

    bool start(int timeoutMs = ZQHttpClient::kRequestTimeoutMs)
    {
        if (!dir.isValid() || !sandbox.start())
            return false;
        environmentFile = dir.filePath(QStringLiteral("Dazod.dll"));
        if (!sandbox.writeEnvironment(environmentFile))
            return false;
        client = std::make_unique<ZQHttpClient>(environmentFile, timeoutMs);
        applyLaunchContext();
        return true;
    }

    // The launch context names this sandbox's demo lesson and token (another
    // fixture may have changed them).
    void applyLaunchContext()
    {
        StudentData *data = StudentData::instance();
        data->m_token = sandbox.data()->account().token;
        data->m_lessonId = sandbox.data()->demoLesson().lessonId;
        data->m_teacher.id = sandbox.data()->teacher().teacherId;
        data->m_apiVersion = QStringLiteral("2.4");
        data->m_appVersion = QStringLiteral("4.01.13.131");
        data->m_deviceInfo = QStringLiteral("Sandbox|Demo");
    }

    QString host() const { return sandbox.web()->base(); }
    WebService *web() const { return sandbox.web(); }

    // The last request of route, once it was recorded.
    WebRequest last(const QString &route) const
    {
        web()->waitForRequests(route, 1, 10000);
        const QList<WebRequest> list = web()->requests(route);
        return list.isEmpty() ? WebRequest() : list.last();
    }

    // Replaces route's answer by a fixed body.
    void answer(const QString &route, const QByteArray &body, SigningRule rule = SigningRule::unsigned_())
    {
        web()->addEndpoint({route, rule, [body](const WebRequest &, WebService &) {
                                return WebAnswer::bytes(body, "application/json;charset=UTF-8");
                            }});
    }

    // Makes route answer only after delayMs.
    void slow(const QString &route, int delayMs, bool prefix = false)
    {
        web()->addEndpoint({route, SigningRule::unsigned_(), [delayMs](const WebRequest &, WebService &) {
                                QThread::msleep(static_cast<unsigned long>(delayMs));
                                return WebAnswer::success();
                            }, prefix});
    }

    // Every recorded request of these routes passed its signature check.
    bool allSigned(QStringList *bad = nullptr) const
    {
        bool ok = true;
        for (const WebRequest &r : web()->requests())
            if (r.verdict != QLatin1String("ok")) {
                ok = false;
                if (bad)
                    *bad << r.route + QLatin1Char(' ') + r.path + QLatin1String(": ") + r.verdict;
            }
        return ok;
    }
};
