#include "Base/Network/HTTPMethod.h"

namespace orvanta {

QByteArray rawValue(HTTPMethod method)
{
    switch (method) {
    case HTTPMethod::get:
        return QByteArrayLiteral("GET");
    case HTTPMethod::head:
        return QByteArrayLiteral("HEAD");
    case HTTPMethod::post:
        return QByteArrayLiteral("POST");
    case HTTPMethod::put:
        return QByteArrayLiteral("PUT");
    case HTTPMethod::patch:
        return QByteArrayLiteral("PATCH");
    case HTTPMethod::delete_:
        return QByteArrayLiteral("DELETE");
    case HTTPMethod::options:
        return QByteArrayLiteral("OPTIONS");
    }
    return QByteArrayLiteral("GET");
}

} // namespace orvanta
