#include "Contacts/InitialContactNoteSync.h"

#include <mutex>
#include <vector>

namespace orvanta {

namespace {

// The engines alive; an engine leaves in its destructor, which waits while
// clearEveryEngine() is raising flags.
std::mutex &enginesMutex()
{
    static auto *mutex = new std::mutex; // never destroyed
    return *mutex;
}

std::vector<InitialContactNoteSync *> &engines()
{
    static auto *list = new std::vector<InitialContactNoteSync *>; // never destroyed
    return *list;
}

} // namespace

InitialContactNoteSync::InitialContactNoteSync(Dependencies dependencies)
    : InitialAPISync(std::move(dependencies))
{
    std::lock_guard lock(enginesMutex());
    engines().push_back(this);
}

InitialContactNoteSync::~InitialContactNoteSync()
{
    std::lock_guard lock(enginesMutex());
    std::erase(engines(), this);
}

void InitialContactNoteSync::clearEveryEngine()
{
    std::lock_guard lock(enginesMutex());
    for (InitialContactNoteSync *engine : engines())
        engine->setCleared(true);
}

} // namespace orvanta
