#pragma once

#include "webservice.h"

// The endpoint table of the sandbox's web service: one row per API path with
// its signing rule and handler. New endpoints are new rows here.
QList<WebService::Endpoint> standardEndpoints();
