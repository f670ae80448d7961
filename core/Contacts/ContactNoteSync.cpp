/*
 * Keeps the shared engine behind a heap pointer, so no static destructor ends it at exit.
 */
#include "Contacts/ContactNoteSync.h"

namespace orvanta {

ContactNoteSync &ContactNoteSync::instance()
{
    static auto *const engine = new std::shared_ptr<ContactNoteSync>(create<ContactNoteSync>()); // never released
    return **engine;
}

} // namespace orvanta
