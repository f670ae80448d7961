#pragma once

#include "Base/Runtime/AccessStatus.h"
#include "Base/Runtime/Store.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/VCardReader.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta {

class APIProtocol;
class ContactStore;

// The progress and outcome of an address-book import: progress(fraction of
// the upload), then one error or completed.
class ContactBookStoreAction {
public:
    enum class Case { progress, error, completed };

    static ContactBookStoreAction progress(double fraction) { return ContactBookStoreAction(Case::progress, fraction); }
    static ContactBookStoreAction error(Error error)
    {
        ContactBookStoreAction action(Case::error, 0);
        action.m_error = std::move(error);
        return action;
    }
    static ContactBookStoreAction completed() { return ContactBookStoreAction(Case::completed, 0); }

    Case kind() const { return m_case; }
    double fraction() const { return m_fraction; }
    const std::optional<Error> &error() const { return m_error; }

private:
    ContactBookStoreAction(Case kind, double fraction)
        : m_case(kind)
        , m_fraction(fraction)
    {
    }

    Case m_case;
    double m_fraction = 0;
    std::optional<Error> m_error;
};

// Where the people of an import come from, in place of the platform's
// address book. requestAccess() is called on the main thread and answers
// once, on any thread; people() is called off the main thread after a grant.
class AddressBookSource {
public:
    virtual ~AddressBookSource() = default;
    virtual void requestAccess(std::function<void(bool granted)> completion) = 0;
    virtual VCardReader::Result people() = 0;
    // Whether a decision lasts: when not, status() returns to needAccess as
    // an import ends or is refused, so the next import asks again.
    virtual bool remembersDecision() const = 0;
};

// Imports the address book into the service: each address of each person a
// personal-to-be contact (address lower-cased), saved locally, the computed
// records uploaded as one pretty-printed JSON array, then registered with
// POST "v3/contacts/upload" ("cloudFile", and "group" when given).
//
// getContacts() cancels the import still running (it emits nothing more),
// checks access (refused: error(AccessError::denied) and nothing else), reads
// the source on the background pool and uploads. A source that cannot be
// read (too large, not a vCard) gives error() and nothing is saved.
// upload() alone does not cancel an import but is cancelled by the next
// getContacts(). Actions are emitted on whichever thread produces them.
class ContactBookStore : public Store<ContactBookStoreAction>, public std::enable_shared_from_this<ContactBookStore> {
public:
    struct Dependencies {
        std::shared_ptr<APIProtocol> api;
        ContactStore *contacts = nullptr;

        static Dependencies standard();
    };

    // Made on first use with an API of 35-second requests; never released.
    static ContactBookStore &instance();
    static std::shared_ptr<ContactBookStore> create(Dependencies dependencies);

    AccessStatus status() const { return m_status.load(); }
    void setStatus(AccessStatus status) { m_status.store(status); }
    const std::shared_ptr<APIProtocol> &api() const { return m_dependencies.api; }

    void setAddressBookSource(std::shared_ptr<AddressBookSource> source);
    std::shared_ptr<AddressBookSource> addressBookSource() const;

    void getContacts(const ContactGroup &group);
    void upload(const std::vector<Contact> &contacts, const std::optional<ContactGroup> &group);

    // One record per address of each person with an address, person after
    // person, the addresses lower-cased.
    static std::vector<Contact> records(const std::vector<AddressBookPerson> &people);

    explicit ContactBookStore(Dependencies dependencies);

private:
    using Alive = std::shared_ptr<std::atomic<bool>>;
    void checkPermissions(const std::shared_ptr<AddressBookSource> &source, std::function<void(bool)> then);
    void upload(
        const std::vector<Contact> &contacts, const std::optional<ContactGroup> &group, Alive alive, bool endsImport);
    void emitIfAlive(const Alive &alive, const ContactBookStoreAction &action);
    void importEnded(const std::shared_ptr<AddressBookSource> &source);

    const Dependencies m_dependencies;
    std::atomic<AccessStatus> m_status { AccessStatus::needAccess };
    mutable std::mutex m_sourceMutex;
    std::shared_ptr<AddressBookSource> m_source;
};

} // namespace orvanta
