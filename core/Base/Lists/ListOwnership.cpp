/*
 * Ends the program through qFatal when an inline check in the header fails, with a message that
 * begins with the list's name.
 */
#include "Base/Lists/ListOwnership.h"

namespace orvanta {

// The constructing thread becomes the only one checkThread() accepts. The name is kept as a bare
// pointer, so its text must outlive this object.
ListOwnership::ListOwnership(const char *listName)
    : m_listName(listName)
    , m_thread(std::this_thread::get_id())
{
}

void ListOwnership::wrongThread() const
{
    qFatal("%s: called off the thread that made it", m_listName);
}

void ListOwnership::changedDuringReport() const
{
    qFatal("%s: changed by its delegate from inside a change report", m_listName);
}

void ListOwnership::outOfRange(qint64 position, qint64 count) const
{
    qFatal("%s: position %lld outside the %lld rows", m_listName, static_cast<long long>(position),
        static_cast<long long>(count));
}

} // namespace orvanta
