#include "controls/ContactPhotoLookups.h"

#include "Base/Dispatch/Dispatch.h"
#include "Contacts/ContactStore.h"

#include <memory>

namespace orvanta {

ContactPhotoLookups::ContactPhotoLookups(Pool pool)
    : m_pool(pool)
{
}

bool ContactPhotoLookups::ask(const QObject *asker, ContactStore &store, const QString &email, Answer answer)
{
    const auto place = m_places.constFind(asker);
    // The same address as an earlier asker of that place (gone since) is not
    // the same request: a place is reused only while its asker lives.
    if (place != m_places.cend() && m_waiting[*place].asker == asker) {
        Request &request = m_waiting[*place];
        request.store = &store;
        request.email = email;
        request.answer = std::move(answer);
        return false;
    }
    if (m_waiting.empty())
        main([this] { send(); });
    m_places.insert(asker, m_waiting.size());
    m_waiting.push_back(Request { asker, &store, email, std::move(answer) });
    return true;
}

void ContactPhotoLookups::send()
{
    auto requests = std::make_shared<std::vector<Request>>();
    // A row gone before its request left takes it along: its store may be
    // gone with it.
    for (Request &request : m_waiting) {
        if (request.asker)
            requests->push_back(std::move(request));
    }
    m_waiting.clear();
    m_places.clear();
    if (requests->empty())
        return;
    // The pool reads only the stores and the addresses, copied out; the
    // askers and their answers pass through to the main thread untouched.
    std::vector<std::pair<ContactStore *, QString>> asked;
    asked.reserve(requests->size());
    for (const Request &request : *requests)
        asked.emplace_back(request.store, request.email);
    m_pool([requests = std::move(requests), asked = std::move(asked)]() mutable {
        std::vector<std::optional<QString>> photos;
        photos.reserve(asked.size());
        for (const auto &[store, email] : asked)
            photos.push_back(store->computed(email, false, false).photoUrl);
        main([requests = std::move(requests), photos = std::move(photos)] {
            for (size_t i = 0; i < requests->size(); ++i) {
                const Request &request = (*requests)[i];
                if (request.asker)
                    request.answer(photos[i]);
            }
        });
    });
}

} // namespace orvanta
