#pragma once

#include <QJsonObject>

#include <concepts>

namespace orvanta {

// A value that KeyValueStore keeps as its JSON object: built from one with
// an explicit constructor (which always yields a value) and written back
// with json().
template<class T>
concept KeyValueModel = std::constructible_from<T, const QJsonObject &> && requires(const T &model)
{
    {
        model.json()
        } -> std::convertible_to<QJsonObject>;
};

} // namespace orvanta
