#pragma once

#include "Base/Network/APIError.h"
#include "User/List.h"

#include <memory>
#include <optional>

namespace orvanta {

// What ListStore announces, on the thread that publishes it:
//
// | case        | list                          | error     | when                                         |
// |-------------|-------------------------------|-----------|----------------------------------------------|
// | created     | the service's record          | -         | a list was created                           |
// | updated     | the service's record          | -         | a list was saved                             |
// | deleted     | the service's record          | -         | a list was deleted                           |
// | updateError | the local record              | optional  | a rename was refused, or one of its saves failed |
// | deleteError | the local record              | optional  | a removal was refused, or a sublist's deletion failed |
//
// The error is absent when the failure was not an APIError.
class ListStoreAction {
public:
    enum class Case { created, updated, deleted, updateError, deleteError };

    static ListStoreAction created(std::shared_ptr<List> list) { return { Case::created, std::move(list), {} }; }
    static ListStoreAction updated(std::shared_ptr<List> list) { return { Case::updated, std::move(list), {} }; }
    static ListStoreAction deleted(std::shared_ptr<List> list) { return { Case::deleted, std::move(list), {} }; }
    static ListStoreAction updateError(std::shared_ptr<List> list, std::optional<APIError> error)
    {
        return { Case::updateError, std::move(list), std::move(error) };
    }
    static ListStoreAction deleteError(std::shared_ptr<List> list, std::optional<APIError> error)
    {
        return { Case::deleteError, std::move(list), std::move(error) };
    }

    Case kind() const { return m_case; }
    const std::shared_ptr<List> &list() const { return m_list; }
    const std::optional<APIError> &error() const { return m_error; }

private:
    ListStoreAction(Case kind, std::shared_ptr<List> list, std::optional<APIError> error)
        : m_case(kind)
        , m_list(std::move(list))
        , m_error(std::move(error))
    {
    }

    Case m_case;
    std::shared_ptr<List> m_list;
    std::optional<APIError> m_error;
};

} // namespace orvanta
