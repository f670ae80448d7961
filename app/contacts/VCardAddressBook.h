#pragma once

#include "Contacts/ContactBookStore.h"

#include <QString>

#include <mutex>

namespace orvanta {

// The address book of an import: a vCard file the user picks. Asking for
// access opens the file dialog ("Import Contacts", on the main thread): a
// chosen file grants, a cancel refuses, and nothing is remembered. people()
// reads that file as untrusted bytes: a regular file only (a link is
// followed to one), at most VCardReader::maxBytes, read once and parsed by
// VCardReader; nothing it names is opened or run.
class VCardAddressBook : public AddressBookSource {
public:
    // Installs an instance as the store's import source.
    static void install(ContactBookStore &contactBookStore);

    void requestAccess(std::function<void(bool granted)> completion) override;
    VCardReader::Result people() override;
    bool remembersDecision() const override { return false; }

    // The file's people, or why it cannot be read.
    static VCardReader::Result readFile(const QString &path);

private:
    std::mutex m_mutex;
    QString m_path;
};

} // namespace orvanta
