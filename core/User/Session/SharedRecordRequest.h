#pragma once

#include "Base/Network/APIError.h"
#include "Base/Network/APIProtocol.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Observable.h"
#include "Observables/SingleEmitObservable.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

// requestObject() for the records shared by reference (Account, List, User),
// which cannot be copied into a stream: a new record built from the body's
// JSON object; any other body fails with serverError.
template<class T>
Observable<std::shared_ptr<T>> requestShared(const APIProtocol &api, HTTPMethod method, const QString &url,
    const std::optional<QJsonObject> &parameters = std::nullopt, const Scheduler &queue = Scheduler::main())
{
    return api.request(method, url, parameters, queue).flatMap([](const std::optional<QJsonValue> &value) {
        if (!value || !value->isObject())
            return ImmediateErrorObservable<std::shared_ptr<T>>(APIError::serverError());
        return SingleEmitObservable(std::make_shared<T>(value->toObject()));
    });
}

} // namespace orvanta
