#include "User/CurrentUserAccounts.h"

#include <mutex>

namespace orvanta {

namespace {

std::mutex &mutex()
{
    static auto *made = new std::mutex; // kept for the life of the process
    return *made;
}

std::optional<QList<CurrentUserAccounts::Entry>> &accounts()
{
    static auto *made = new std::optional<QList<CurrentUserAccounts::Entry>>;
    return *made;
}

} // namespace

std::optional<QList<CurrentUserAccounts::Entry>> CurrentUserAccounts::get()
{
    std::lock_guard lock(mutex());
    return accounts();
}

void CurrentUserAccounts::set(std::optional<QList<Entry>> list)
{
    std::lock_guard lock(mutex());
    accounts() = std::move(list);
}

} // namespace orvanta
