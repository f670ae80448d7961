/*
 * Keeps the handles in a state shared by the bag's copies, whose destructor disposes them in
 * insertion order.
 */
#include "Observables/DisposeBag.h"

#include <mutex>
#include <vector>

namespace orvanta {

class DisposeBag::State {
public:
    ~State()
    {
        // Needs no lock: the last owner is gone, so no insert() can be running.
        for (const Disposable &item : items)
            item.dispose();
    }

    mutable std::mutex mutex;
    std::vector<Disposable> items;
};

DisposeBag::DisposeBag()
    : m_state(std::make_shared<State>())
{
}

void DisposeBag::insert(const Disposable &disposable) const
{
    std::lock_guard lock(m_state->mutex);
    m_state->items.push_back(disposable);
}

int DisposeBag::count() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->items.size());
}

} // namespace orvanta
