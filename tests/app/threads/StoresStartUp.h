#pragma once

#include "support/ServiceDouble.h"

namespace orvanta::test {

// What the library's stores fetch on their own once they are made to be
// handed to a screen, answered empty: the history, templates and drafts as
// they start, and the thread lists (any query: a box, the starred) they
// refresh after a local change. None of it is the thread list's or its rows'
// concern; a single thread's fetch still has to be routed by the test.
inline void allowStoresStartUp(ServiceDouble &service)
{
    for (const char *path :
        { "/service/v3/history", "/service/v1/templates", "/service/v1/drafts", "/service/v2/threads" })
        service.allow("GET", path).reply(200, "[]");
}

} // namespace orvanta::test
