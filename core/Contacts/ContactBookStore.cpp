/*
 * Runs an import in three stages: an access check, a read on the background pool, and an upload
 * followed by a request that registers the uploaded file. Each run shares one atomic flag among
 * its callbacks; disposing the store's cancelable clears it, which silences that run's later
 * actions. Callbacks hold the store weakly, so work still pending when the store goes away ends
 * without emitting.
 */
#include "Contacts/ContactBookStore.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/APIError.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Store/Cache.h"
#include "Contacts/ContactStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/SystemLog.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvanta {

ContactBookStore::ContactBookStore(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

// Callbacks reach the store through weak_from_this(), which works only for an object owned by a
// shared_ptr; on any other instance they would lock nothing and drop their results.
std::shared_ptr<ContactBookStore> ContactBookStore::create(Dependencies dependencies)
{
    return std::make_shared<ContactBookStore>(std::move(dependencies));
}

void ContactBookStore::setAddressBookSource(std::shared_ptr<AddressBookSource> source)
{
    std::lock_guard lock(m_sourceMutex);
    m_source = std::move(source);
}

std::shared_ptr<AddressBookSource> ContactBookStore::addressBookSource() const
{
    // The copy made under the lock keeps the source alive for its caller even if
    // setAddressBookSource() replaces it a moment later.
    std::lock_guard lock(m_sourceMutex);
    return m_source;
}

std::vector<Contact> ContactBookStore::records(const std::vector<AddressBookPerson> &people)
{
    std::vector<Contact> contacts;
    for (const AddressBookPerson &person : people) {
        for (const QString &email : person.emails) {
            contacts.push_back(Contact::fromAddressBook(
                person.familyName, person.givenName, person.middleName, std::nullopt, email.toLower()));
        }
    }
    return contacts;
}

void ContactBookStore::emitIfAlive(const Alive &alive, const ContactBookStoreAction &action)
{
    if (alive->load())
        emit(action);
}

// The source is null when an upload that is not part of an import ends; the access status then
// stays as it is.
void ContactBookStore::importEnded(const std::shared_ptr<AddressBookSource> &source)
{
    if (source && !source->remembersDecision())
        m_status.store(AccessStatus::needAccess);
}

// With a stored answer, then() runs at once on the calling thread; otherwise it runs on whichever
// thread the source answers.
void ContactBookStore::checkPermissions(
    const std::shared_ptr<AddressBookSource> &source, std::function<void(bool)> then)
{
    switch (m_status.load()) {
    case AccessStatus::granted:
        then(true);
        return;
    case AccessStatus::denied:
        then(false);
        return;
    case AccessStatus::needAccess:
        break;
    }
    if (!source) {
        m_status.store(AccessStatus::denied);
        then(false);
        return;
    }
    // A cancelled import does not withdraw the question; the answer still
    // sets the status.
    std::weak_ptr<ContactBookStore> weak = weak_from_this();
    source->requestAccess([weak, then = std::move(then)](bool granted) {
        // The status is stored before then() runs, because a refusal leads to importEnded(), which
        // may put it back to needAccess; in the other order denied would overwrite that.
        if (const auto self = weak.lock())
            self->m_status.store(granted ? AccessStatus::granted : AccessStatus::denied);
        then(granted);
    });
}

void ContactBookStore::getContacts(const ContactGroup &group)
{
    // Disposing comes before the new flag is registered, so it clears the flags of earlier runs
    // and not the one made below.
    cancelable().dispose();
    const Alive alive = std::make_shared<std::atomic<bool>>(true);
    cancelable().add(Disposable::create([alive] { alive->store(false); }));
    // Taken once, so the source asked for access is also the one read, even if another is set
    // meanwhile.
    const std::shared_ptr<AddressBookSource> source = addressBookSource();
    std::weak_ptr<ContactBookStore> weak = weak_from_this();
    checkPermissions(source, [weak, alive, source, group](bool granted) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (!granted) {
            self->emitIfAlive(alive, ContactBookStoreAction::error(AccessError::denied()));
            self->importEnded(source);
            return;
        }
        Scheduler::concurrent(Scheduler::Priority::background).schedule([weak, alive, source, group] {
            const auto self = weak.lock();
            // The run may have been cancelled while this task waited in the pool; the address book
            // is then not read at all.
            if (!self || !alive->load())
                return;
            const VCardReader::Result read = source->people();
            if (read.error) {
                qCWarning(systemLog).noquote()
                    << "address book import: the address book could not be read:" << *read.error;
                self->emitIfAlive(alive, ContactBookStoreAction::error(APIError::edgeCase(*read.error)));
                self->importEnded(source);
                return;
            }
            // Truncation is only logged: the import goes on with the cards that were read.
            if (read.truncated)
                qCWarning(systemLog).noquote()
                    << "address book import: cards beyond" << VCardReader::maxCards << "left out";
            self->upload(records(read.people), group, alive, true);
        });
    });
}

void ContactBookStore::upload(const std::vector<Contact> &contacts, const std::optional<ContactGroup> &group)
{
    const Alive alive = std::make_shared<std::atomic<bool>>(true);
    cancelable().add(Disposable::create([alive] { alive->store(false); }));
    upload(contacts, group, alive, false);
}

void ContactBookStore::upload(
    const std::vector<Contact> &contacts, const std::optional<ContactGroup> &group, Alive alive, bool endsImport)
{
    ContactStore &store = *m_dependencies.contacts;
    // Saved first, so that the computed lookups below can take the new records into account.
    store.cache().saveBatch(contacts, false);
    QJsonArray array;
    for (const Contact &contact : contacts) {
        const Contact computed = store.computed(contact.email, false, false);
        // Records that come back without an address are left out. If none remain, an empty array
        // is still uploaded and registered.
        if (!computed.email.isEmpty())
            array.append(computed.json());
    }
    const QByteArray file = QJsonDocument(array).toJson(QJsonDocument::Indented);
    const std::shared_ptr<AddressBookSource> source = endsImport ? addressBookSource() : nullptr;
    std::weak_ptr<ContactBookStore> weak = weak_from_this();
    // Shared end of the upload and the registration request. A failure is logged even for a
    // cancelled run, while the action is emitted only if the run is still alive.
    const auto ended = [weak, alive, source](std::optional<Error> failure) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (failure) {
            qCWarning(systemLog).noquote() << "address book import failed:" << *failure;
            self->emitIfAlive(alive, ContactBookStoreAction::error(*failure));
        } else {
            self->emitIfAlive(alive, ContactBookStoreAction::completed());
        }
        self->importEnded(source);
    };
    const Scheduler queue = Scheduler::serial(Queue::Sync);
    const std::shared_ptr<APIProtocol> api = m_dependencies.api;
    api->upload(file, queue)
        .subscribe(
            [weak, alive, api, group, queue, ended](const APIUpload &event) {
                const auto self = weak.lock();
                if (!self || !alive->load())
                    return;
                // Progress events stop here; any other event is taken as the finished upload and
                // supplies the cloudFile to register. A run cancelled by then registers nothing.
                if (event.kind() == APIUpload::Kind::progress) {
                    self->emitIfAlive(alive, ContactBookStoreAction::progress(event.fraction()));
                    return;
                }
                QJsonObject body { { QStringLiteral("cloudFile"), event.cloudFile() } };
                if (group)
                    body.insert(QStringLiteral("group"), group->id);
                // Success is reported when this request completes, not when the upload does,
                // because the service must first be told of the file.
                api->requestEmpty(HTTPMethod::post, QStringLiteral("v3/contacts/upload"), body, queue)
                    .subscribe([](const Empty &) {}, [ended](const Error &error) { ended(error); },
                        [ended] { ended(std::nullopt); })
                    .addTo(self->cancelable());
            },
            [ended](const Error &error) { ended(error); })
        .addTo(cancelable());
}

} // namespace orvanta
