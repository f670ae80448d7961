#pragma once

#include "Base/Sync/InitialAPISync.h"
#include "Contacts/ContactNote.h"

namespace orvanta {

// The initial full sync of contact notes (v1/contactNotes), on the Contact
// queue; each page is stored as it comes.
class InitialContactNoteSync : public InitialAPISync<ContactNote> {
public:
    explicit InitialContactNoteSync(Dependencies dependencies);
    ~InitialContactNoteSync() override;
    InitialContactNoteSync(const InitialContactNoteSync &) = delete;
    InitialContactNoteSync &operator=(const InitialContactNoteSync &) = delete;

    // Raises cleared on every contact-note engine alive; a wipe of the local
    // store calls it.
    static void clearEveryEngine();

    Queue syncQueue() const override { return Queue::Contact; }
    QString resourceName() const override { return QStringLiteral("contactNotes"); }
};

} // namespace orvanta
