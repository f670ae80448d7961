#pragma once

#include "Observables/CancelableDisposable.h"

#include <QHash>
#include <QString>

#include <mutex>

namespace orvanta {

// One CancelableDisposable per string tag (a record's identifier): add() files
// a subscription under a tag, cancel() ends every subscription filed under it
// since its last cancel. A tag's holder, once made, stays registered and is
// reused; the registry only grows. Letting the object go ends everything it
// holds. Guarded by a lock of its own, so any thread may call.
class TagCancelable {
public:
    TagCancelable() = default;
    TagCancelable(const TagCancelable &) = delete;
    TagCancelable &operator=(const TagCancelable &) = delete;

    void add(const QString &tag, const Disposable &disposable);
    // Does nothing for a tag that was never added.
    void cancel(const QString &tag);

private:
    std::mutex m_mutex;
    QHash<QString, CancelableDisposable> m_cancelables;
};

} // namespace orvanta
