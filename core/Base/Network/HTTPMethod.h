#pragma once

#include <QByteArray>

namespace orvanta {

// The methods a request of the service client can use.
enum class HTTPMethod { get, head, post, put, patch, delete_, options };

// The method as it goes on the wire: "GET", "PATCH", "DELETE"...
QByteArray rawValue(HTTPMethod method);

} // namespace orvanta
