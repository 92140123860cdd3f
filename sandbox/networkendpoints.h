#pragma once

#include "webservice.h"

class QSettings;

// The sandbox's side of the network checks: the ping results upload, the
// quality-report collector ("/client" and "/test") that stores what it gets
// (as recorded requests), prints it and refuses on demand, and the
// environment values that keep the checks on loopback.
namespace NetworkEndpoints {

// rows with the network endpoints added; a row of the same path is replaced.
QList<WebService::Endpoint> withNetworkEndpoints(QList<WebService::Endpoint> rows);

// "Diagnostics" group of "Dazod.dll": test host and gateway 127.0.0.1 and the
// collector at httpBase ("http://127.0.0.1:<port>").
void writeEnvironment(QSettings &ini, const QString &httpBase);

// The collector answers "fail" to the next count messages (-1: all) of
// msgType (empty: any type). Also reachable over HTTP:
// POST /sandbox/qosRefusal?msgType=appLaunch&count=2 (count 0 clears).
void setQosRefusal(const WebService *service, const QString &msgType, int count);
void clearQosRefusal(const WebService *service);

} // namespace NetworkEndpoints
