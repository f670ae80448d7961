#pragma once

#include <QUrl>

namespace orvanta {

// What error handling knows of an HTTP answer that arrived: its status and
// the address it came from (after any redirect).
struct ReceivedResponse {
    int statusCode = 0;
    QUrl url;
};

} // namespace orvanta
