#pragma once

#include "Base/Network/HTTPMethod.h"

#include <QUrl>

namespace orvanta {

// What error handling knows of a request that was built and sent.
struct SentRequest {
    HTTPMethod method = HTTPMethod::get;
    QUrl url;
};

} // namespace orvanta
