#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace orvanta {

// What a LazyStore tells its subscribers, always after the local store has
// been written:
//
// | case      | payload           | published by                                     |
// |-----------|-------------------|--------------------------------------------------|
// | single    | record            | the derived stores only                          |
// | batch     | records           | a fetch by identifiers, in the service's order   |
// | updated   | before, after     | a commit applied to a stored record              |
// | deleted   | record            | a deleting commit; the record as it was stored   |
// | completed | Action            | the derived stores only                          |
//
// Delivered synchronously on the thread that made the change: batch on the
// Sync queue, updated and deleted on the caller's (the Commit queue for the
// commit queue).
template<class Model, class Action> class LazyStoreAction {
public:
    enum class Case { single, batch, updated, deleted, completed };

    static LazyStoreAction single(Model model) { return LazyStoreAction(Case::single, std::move(model)); }
    static LazyStoreAction batch(std::vector<Model> models) { return LazyStoreAction(Case::batch, std::move(models)); }
    static LazyStoreAction updated(Model before, Model after)
    {
        return LazyStoreAction(Case::updated, Change { std::move(before), std::move(after) });
    }
    static LazyStoreAction deleted(Model model) { return LazyStoreAction(Case::deleted, std::move(model)); }
    static LazyStoreAction completed(Action action) { return LazyStoreAction(Case::completed, std::move(action)); }

    Case kind() const { return m_case; }

    // The record of single and deleted, the record after the change of
    // updated; absent for the others.
    std::optional<Model> model() const
    {
        if (const Model *model = std::get_if<Model>(&m_payload))
            return *model;
        if (const Change *change = std::get_if<Change>(&m_payload))
            return change->after;
        return std::nullopt;
    }
    // The stored record before the change of updated; absent for the others.
    std::optional<Model> previous() const
    {
        if (const Change *change = std::get_if<Change>(&m_payload))
            return change->before;
        return std::nullopt;
    }
    // The records of batch; empty for the others.
    std::vector<Model> models() const
    {
        if (const auto *models = std::get_if<std::vector<Model>>(&m_payload))
            return *models;
        return {};
    }
    // The derived store's own event of completed; null for the others.
    const Action *action() const { return std::get_if<Action>(&m_payload); }

private:
    struct Change {
        Model before;
        Model after;
    };
    using Payload = std::variant<Model, std::vector<Model>, Change, Action>;

    LazyStoreAction(Case kind, Payload payload)
        : m_case(kind)
        , m_payload(std::move(payload))
    {
    }

    Case m_case;
    Payload m_payload;
};

} // namespace orvanta
