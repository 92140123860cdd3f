#pragma once

#include "webservice.h"

// The classroom's lesson-plan, upload, work-order and homework endpoints of
// the sandbox's web service, answered from the demo data. Appended to the
// standard table.
QList<WebService::Endpoint> classroomEndpoints();

// What the classroom endpoints kept of the requests of one demo world (work
// orders and saved answers), for tests.
namespace ClassroomRecords {
QList<QJsonObject> workOrders(const DemoData *data);
QList<QJsonObject> savedAnswers(const DemoData *data);
} // namespace ClassroomRecords
