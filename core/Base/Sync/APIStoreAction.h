#pragma once

#include <optional>
#include <variant>

namespace orvanta {

// What a resource store (and the contact, group and note stores) tells its
// subscribers, after the local store has been written:
//
// | case      | payload | meaning                                                          |
// |-----------|---------|------------------------------------------------------------------|
// | created   | record  | written where no record of its singleQuery was stored            |
// | updated   | record  | written over a stored record of the same singleQuery             |
// | deleted   | record  | removed locally; the record as it was stored                     |
// | completed | Action  | an event of the derived store's own                              |
// | cleared   |         | every stored record of the store's scope has been removed       |
//
// Delivered synchronously on the thread that applied the change (for the
// resource stores, the engine's queue); list models move to the main thread
// themselves.
template<class T, class Action> class APIStoreAction {
public:
    enum class Case { created, updated, deleted, completed, cleared };

    static APIStoreAction created(T model) { return APIStoreAction(Case::created, std::move(model)); }
    static APIStoreAction updated(T model) { return APIStoreAction(Case::updated, std::move(model)); }
    static APIStoreAction deleted(T model) { return APIStoreAction(Case::deleted, std::move(model)); }
    static APIStoreAction completed(Action action) { return APIStoreAction(Case::completed, std::move(action)); }
    static APIStoreAction cleared() { return APIStoreAction(Case::cleared, std::monostate()); }

    Case kind() const { return m_case; }
    // The record of created, updated and deleted; absent for the others.
    std::optional<T> model() const
    {
        if (const T *model = std::get_if<T>(&m_payload))
            return *model;
        return std::nullopt;
    }
    // The store's own event of completed; null for the others.
    const Action *action() const { return std::get_if<Action>(&m_payload); }

private:
    using Payload = std::variant<std::monostate, T, Action>;
    APIStoreAction(Case kind, Payload payload)
        : m_case(kind)
        , m_payload(std::move(payload))
    {
    }

    Case m_case;
    Payload m_payload;
};

} // namespace orvanta
