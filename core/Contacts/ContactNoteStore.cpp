/*
 * Saves and deletes contact notes under their contact's path instead of the base store's flat
 * collection, which is why both need the contact key kept in the note. Each request's answer
 * passes through a chain that checks it, updates the local store and then reaches the caller. The
 * chains hold the store weakly, so a request still finishes for its caller when the store has
 * gone.
 */
#include "Contacts/ContactNoteStore.h"

#include "Base/Network/API.h"
#include "Base/Store/Predicate.h"
#include "Contacts/ContactDispatcher.h"
#include "SupportingFiles/SystemLog.h"

namespace orvanta {

namespace {

// "v2/contacts/<key>/notes[/<id>]", each value one encoded segment.
QString notesPath(const QString &contactKey, const std::optional<QString> &id = std::nullopt)
{
    // Encoding keeps a slash inside a key or id from splitting it into further path segments.
    QString path = QStringLiteral("v2/contacts/") + API::pathSegment(contactKey) + QStringLiteral("/notes");
    if (id)
        path += QLatin1Char('/') + API::pathSegment(*id);
    return path;
}

APIError missingKey()
{
    return APIError::edgeCase(QStringLiteral("Contact note has no contact"));
}

} // namespace

ContactNoteStore::ContactNoteStore(Dependencies dependencies, ContactDispatcher &dispatcher)
    : MultiStore(std::move(dependencies))
    , m_dispatcher(dispatcher)
{
}

std::shared_ptr<ContactNoteStore> ContactNoteStore::create(Dependencies dependencies, ContactDispatcher &dispatcher)
{
    auto store = std::make_shared<ContactNoteStore>(std::move(dependencies), dispatcher);
    // Notes do not depend on the computed contacts, so every action is ignored.
    dispatcher.subscribe([](const ContactAction &) {}).addTo(store->forever());
    return store;
}

std::vector<ContactNote> ContactNoteStore::fetch(const Contact &contact) const
{
    const QString format = QStringLiteral("contact == %@");
    Predicate predicate = Predicate::format(format, { contact.idHash(std::nullopt) });
    // Both keys go into one query joined by OR, so a note is returned once even if the two keys
    // are equal.
    if (contact.team) {
        predicate = Predicate::orPredicate(
            { predicate, Predicate::format(format, { contact.idHash(ContactType::personal) }) });
    }
    return cache().fetchAll<ContactNote>(Query { .entity = ContactNote::entityName(), .predicate = predicate });
}

Observable<ContactNote> ContactNoteStore::save(const ContactNote &note, const std::optional<Scheduler> &)
{
    // An empty key would name no contact: the path would lose its segment.
    if (note.contact.isEmpty())
        return ImmediateErrorObservable<ContactNote>(missingKey());
    const bool creating = note.id.isEmpty();
    const QString path = creating ? notesPath(note.contact) : notesPath(note.contact, note.id);
    return api()
        ->requestObject<ContactNote>(
            creating ? HTTPMethod::post : HTTPMethod::patch, path, note.json(), Scheduler::main())
        .flatMap([weak = weak_from_this()](const ContactNote &reply) {
            // A note without an id could never be changed or deleted again.
            if (reply.id.isEmpty()) {
                qCWarning(systemLog).noquote() << "Error: the service answered a contact note save without an id";
                return ImmediateErrorObservable<ContactNote>(APIError::serverError());
            }
            // Storing comes before announcing, so a listener that reads the cache on the event
            // sees the result of handleSave. Without the store both steps are skipped and the
            // reply is still delivered.
            if (const auto store = weak.lock()) {
                store->handleSave(reply);
                store->emit(StoreAction::updated(reply));
            }
            return SingleEmitObservable(reply);
        });
}

Observable<Empty> ContactNoteStore::delete_(const QString &id)
{
    // The caller gives only an id, but the path also needs the contact key, which is taken from
    // the stored copy.
    const std::optional<ContactNote> stored = MultiStore::fetch(id);
    if (!stored) {
        // With no request to wait for, this runs on the caller's thread, not the main one.
        handleDelete(id);
        return SingleEmitObservable(Empty {});
    }
    if (stored->contact.isEmpty())
        return ImmediateErrorObservable<Empty>(missingKey());
    // The catch stands before the map on purpose: a not found answer becomes a success and still
    // goes through handleDelete. The other way round, the local note would stay.
    return api()
        ->requestEmpty(HTTPMethod::delete_, notesPath(stored->contact, stored->id), std::nullopt, Scheduler::main())
        .catch_([](const Error &error) {
            // An error of another type gives a null cause and is passed on unchanged.
            if (const APIError *cause = error.as<APIError>(); cause && cause->kind() == APIError::Case::notFound)
                return SingleEmitObservable(Empty {});
            return ImmediateErrorObservable<Empty>(error);
        })
        .map([weak = weak_from_this(), id](const Empty &) {
            if (const auto store = weak.lock())
                store->handleDelete(id);
            return Empty {};
        });
}

} // namespace orvanta
