#pragma once

#include <QJsonObject>

#include <concepts>

namespace orvanta {

// A model built from a JSON object of the service, a construction that cannot
// fail: what requestObject() and requestArray() of the service client yield.
template<class T>
concept APIInitable = std::constructible_from<T, const QJsonObject &>;

} // namespace orvanta
