#include "History/HistoryPageHandOff.h"

#include <mutex>

namespace orvanta {

namespace {

std::mutex &handOffMutex()
{
    static auto *mutex = new std::mutex; // lives as long as the process
    return *mutex;
}

std::shared_ptr<HistoryPageHandOff> &handOffSlot()
{
    static auto *slot = new std::shared_ptr<HistoryPageHandOff>; // lives as long as the process
    return *slot;
}

} // namespace

void HistoryPageHandOff::install(std::shared_ptr<HistoryPageHandOff> handOff)
{
    std::lock_guard lock(handOffMutex());
    handOffSlot() = std::move(handOff);
}

std::shared_ptr<HistoryPageHandOff> HistoryPageHandOff::installed()
{
    std::lock_guard lock(handOffMutex());
    return handOffSlot();
}

} // namespace orvanta
