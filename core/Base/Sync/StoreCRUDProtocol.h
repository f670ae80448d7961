#pragma once

#include "Observables/Observable.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta {

// The reads and the deletion that a store of Model offers by identifier:
// fetched from the service (several or one), asked of the local store (is
// it stored, how many are), removed from the local store. Each stream yields
// one value and completes, or fails with the service's error.
template<class Model> class StoreCRUDProtocol {
public:
    virtual ~StoreCRUDProtocol() = default;

    virtual Observable<std::vector<Model>> get(const QStringList &ids) = 0;
    virtual Observable<Model> get(const QString &id) = 0;
    virtual Observable<bool> exists(const QString &id) const = 0;
    virtual Observable<qint64> count() const = 0;
    virtual Observable<bool> delete_(const QString &id) = 0;
};

} // namespace orvanta
