#pragma once

#include <QString>

// Receiver of asynchronous answers: the managers keep a table of pending
// request ids and the member function each answer goes to.
class ZQHttpResponseHandler
{
public:
    virtual ~ZQHttpResponseHandler() = default;
    // answer: the body, empty after a network error. Unknown ids are ignored.
    virtual void onHttpResponse(int requestId, const QString &answer) = 0;
};
