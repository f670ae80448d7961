#pragma once

#include "Base/Store/CacheableModel.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <concepts>
#include <utility>

namespace orvanta {

// A record that a resource sync engine lists and a resource store keeps:
//   id, updatedDate     which record, and when the service last changed it
//                       (listings come newest first by this date);
//   isNew               not yet created on the service;
//   T(json), json()     built from the service's JSON object, never failing,
//                       and the body of create and update requests;
//   and a CacheableModel whose entity has an "id" attribute.
// A model with a bool member needsResolve (a draft with local changes not
// yet resolved with the service) is never removed by a full pass.
template<class T>
concept APIModel = CacheableModel<T> && std::copy_constructible<T> && requires(T model, const QJsonObject &json)
{
    T(json);
    {
        std::as_const(model).json()
        } -> std::convertible_to<QJsonObject>;
    {
        model.id
        } -> std::convertible_to<QString>;
    {
        model.updatedDate
        } -> std::convertible_to<QDateTime>;
    {
        model.isNew
        } -> std::convertible_to<bool>;
};

} // namespace orvanta
