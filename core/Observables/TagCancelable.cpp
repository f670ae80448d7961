/*
 * Files subscriptions under string tags and ends them by tag, holding the lock only to find a
 * tag's holder and working on a copied handle after it.
 */
#include "Observables/TagCancelable.h"

namespace orvanta {

void TagCancelable::add(const QString &tag, const Disposable &disposable)
{
    CancelableDisposable holder;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_cancelables.find(tag);
        if (it == m_cancelables.end())
            it = m_cancelables.insert(tag, CancelableDisposable());
        // The copy shares its state with the registered holder, so what is added below is there
        // for cancel().
        holder = it.value();
    }
    holder.add(disposable);
}

void TagCancelable::cancel(const QString &tag)
{
    CancelableDisposable holder;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_cancelables.constFind(tag);
        if (it == m_cancelables.constEnd())
            return;
        holder = it.value();
    }
    // Outside the lock: an ending subscription may file a new one.
    holder.dispose();
}

} // namespace orvanta
